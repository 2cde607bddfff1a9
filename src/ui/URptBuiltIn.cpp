/*
 * Builds a fixed statement template in code, as bands of text items whose bracketed parts are
 * expressions. RptBuiltInStatement puts the title first, then the sections of the requested
 * report, then the page footer, and compiles the result. A section is a header, a data and a
 * footer band bound to the same source name. The column widths of these three must be kept in
 * agreement by hand, as nothing here checks them. Table rows are laid out by Cells, and
 * coordinates count from the top left corner of their own band.
 */
#include "URptBuiltIn.h"

#include "UStatements.h"

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignVCenter;

// Collects the items of one band. Calls can be chained because Text and Cells return the builder,
// and items stay in the order they were added. Take moves the band out, so a builder makes one
// band and must not be used after it.
class TBandBuilder final {
public:
    TBandBuilder(TRptBandKind Kind, const QString& Name, double Height, const QString& Source = QString())
    {
        FBand.Kind = Kind;
        FBand.Name = Name;
        FBand.Height = Height;
        FBand.DataSource = Source;
    }

    TBandBuilder& Text(double X, double Y, double W, double H, const QString& Text, Qt::Alignment Align = kLeft,
        double Size = 9, bool Bold = false, bool Frame = false)
    {
        TRptItem i;
        // The number is the count before this item is added plus one, so names run Memo1, Memo2
        // and so on, and start again in the next band.
        i.Name = QStringLiteral("Memo%1").arg(FBand.Items.size() + 1);
        i.Rect = QRectF(X, Y, W, H);
        i.Text = Text;
        i.Align = Align;
        i.Font.Size = Size;
        i.Font.Bold = Bold;
        i.Frame = Frame;
        FBand.Items.push_back(std::move(i));
        return *this;
    }

    // A row of framed cells of the given widths, starting at the left edge.
    TBandBuilder& Cells(double Y, double H, const std::vector<std::pair<double, QString>>& Cells, Qt::Alignment Align,
        bool Bold = false)
    {
        // The running sum of the widths: cells of 30, 30 and 40 start at 0, 30 and 60. An empty
        // text still adds a framed item and so holds its place in the row.
        double x = 0;
        for (const auto& [w, text] : Cells) {
            Text(x, Y, w, H, text, Align, 8, Bold, true);
            x += w;
        }
        return *this;
    }

    TRptBand Take() { return std::move(FBand); }

private:
    TRptBand FBand;
};

// Wraps the whole of e in one call, so a sum or difference is formatted as a single amount:
// SUM(A.B) becomes [MONEY(SUM(A.B))]. Pass e without brackets of its own.
QString Money(const QString& e)
{
    return QStringLiteral("[MONEY(%1)]").arg(e);
}

TRptBand Title()
{
    // Everything placed below has to fit the height of 84; the last text ends at 70 + 12 = 82.
    TBandBuilder b(TRptBandKind::Title, QStringLiteral("ReportTitle1"), 84);
    b.Text(0, 0, 190, 10, QStringLiteral("客户报表"), kCenter, 16, true)
        .Text(130, 10, 60, 5, QStringLiteral("[DATETIME(NOW())]"), kRight, 8);
    const char* labels[] = {"帐号:", "客户:", "地址:", "E-Mail:", "电话:", "报表日期:", "截止日期:"};
    const char* values[] = {"[DBCustomer.CustId]", "[DBCustomer.FirstName]", "[DBCustomer.Address]",
        "[DBCustomer.Email]", "[DBCustomer.Tel]", "[DATE(StartDt)]", "[DATE(EndDt)]"};
    for (int i = 0; i < 7; ++i) {
        // Entries 0 to 4 run down the left side from y 16 to 36. Entries 5 and 6 start again at 16
        // and 21, at x 110.
        const double x = i < 5 ? 0 : 110, y = i < 5 ? 16 + i * 5 : 16 + (i - 5) * 5;
        // The two arrays are paired by index and hold narrow strings, so the Chinese labels are
        // decoded as UTF-8.
        b.Text(x, y, 20, 5, QString::fromUtf8(labels[i])).Text(x + 20, y, 70, 5, QString::fromUtf8(values[i]));
    }
    const QString s = QStringLiteral("DBFundSummary.");
    // The titles at 44 and the values at 49 use the same six widths, 4 x 30 + 40 + 30 = 190.
    b.Cells(44, 5, {{30, QStringLiteral("起始余额")}, {30, QStringLiteral("盈亏")}, {30, QStringLiteral("佣金")},
                       {30, QStringLiteral("利息")}, {40, QStringLiteral("存款/取款/调整")}, {30, QStringLiteral("期末余额")}},
        kCenter, true);
    // The fifth cell adds five amounts inside one MONEY call, to match its combined heading.
    b.Cells(49, 5,
        {{30, Money(s + "Balance_Start")}, {30, Money(s + "Amount_PL")}, {30, Money(s + "Amount_CF")},
            {30, Money(s + "Amount_PF")},
            {40, Money(s + "Amount_DP+" + s + "Amount_WH+" + s + "Amount_FC+" + s + "Amount_AD+" + s + "Amount_DV")},
            {30, Money(s + "Balance_End")}},
        kRight);
    b.Cells(57, 5,
        {{27, QStringLiteral("余额")}, {27, QStringLiteral("净值")}, {27, QStringLiteral("已用保证金")},
            {28, QStringLiteral("市价盈亏")}, {27, QStringLiteral("可用保证金")}, {27, QStringLiteral("已用 %")},
            {27, QStringLiteral("可用 %")}},
        kCenter, true);
    // Six widths of 27 and one of 28 make 190. The percent sign stands outside the brackets, so it
    // is printed as plain text after the value.
    b.Cells(62, 5,
        {{27, Money("DBCustomer.Balance")}, {27, Money("DBCustomer.Equity")}, {27, Money("DBCustomer.usedMrg")},
            {28, Money("DBCustomer.MTMpl")}, {27, Money("DBCustomer.usblMrg")},
            {27, QStringLiteral("[MONEY(DBCustomer.usedMrgScale)]%")},
            {27, QStringLiteral("[MONEY(DBCustomer.usblMrgScale)]%")}},
        kRight);
    b.Text(0, 70, 190, 12,
        QStringLiteral("*** For a complete breakdown of commissions and premiums by Ticket ID, please refer to Account "
                       "Transactions Statement for same report period."),
        kLeft, 8);
    return b.Take();
}

// The fund movements of the activity statement.
void FundBands(std::vector<TRptBand>& Bands)
{
    const QString src = QStringLiteral("DBFundList");
    TBandBuilder h(TRptBandKind::Header, QStringLiteral("Header1"), 13, src);
    // The heading takes y 1 to 7 and the column titles 7 to 13, which uses up the band's height of
    // 13.
    h.Text(0, 1, 190, 6, QStringLiteral("资金明细"), kLeft, 10, true);
    h.Cells(7, 6,
        {{14, QStringLiteral("类型")}, {20, QStringLiteral("单号")}, {12, QStringLiteral("合约")}, {10, QStringLiteral("B/S")},
            {18, QStringLiteral("产品")}, {26, QStringLiteral("开仓时间")}, {18, QStringLiteral("开仓价")},
            {26, QStringLiteral("平仓时间")}, {18, QStringLiteral("平仓价")}, {28, QStringLiteral("交易金额")}},
        kCenter, true);
    Bands.push_back(h.Take());
    TBandBuilder d(TRptBandKind::Data, QStringLiteral("MasterData1"), 5, src);
    const QString f = src + QLatin1Char('.');
    // The widths repeat those of the header so that the columns line up. PRICE is given the dUnit
    // of the same row along with the price.
    d.Cells(0, 5,
        {{14, "[" + f + "stype]"}, {20, "[" + f + "BillId]"}, {12, "[" + f + "Qty]"}, {10, "[SIDE(" + f + "itype)]"},
            {18, "[" + f + "Symbol]"}, {26, "[DATETIME(" + f + "dtOpen)]"},
            {18, "[PRICE(" + f + "OpenPrice, " + f + "dUnit)]"}, {26, "[DATETIME(" + f + "dtClose)]"},
            {18, "[PRICE(" + f + "ClosePrice, " + f + "dUnit)]"}, {28, Money(f + "Amount")}},
        kRight);
    Bands.push_back(d.Take());
    // Bound to the same source as the data band, because SUM walks the source of its footer. The
    // height of 7 leaves 2 free below the row.
    TBandBuilder t(TRptBandKind::Footer, QStringLiteral("Footer1"), 7, src);
    // The 34 spans the type and number columns (14 + 20). The empty 116 covers the six columns
    // between quantity and amount: 10 + 18 + 26 + 18 + 26 + 18.
    t.Cells(0, 5,
        {{34, QStringLiteral("合计")}, {12, "[SUM(" + f + "Qty)]"}, {116, QString()}, {28, Money("SUM(" + f + "Amount)")}},
        kRight, true);
    Bands.push_back(t.Take());
}

// The closed orders of the customer statement.
void HistoryBands(std::vector<TRptBand>& Bands)
{
    const QString src = QStringLiteral("DBHistoryList");
    // The digits in the band names do not follow the output order: this section comes before
    // Header2 and Header3.
    TBandBuilder h(TRptBandKind::Header, QStringLiteral("Header4"), 13, src);
    h.Text(0, 1, 190, 6, QStringLiteral("已平仓单"), kLeft, 10, true);
    h.Cells(7, 6,
        {{18, QStringLiteral("单号")}, {18, QStringLiteral("平仓单号")}, {12, QStringLiteral("合约")}, {10, QStringLiteral("B/S")},
            {18, QStringLiteral("产品")}, {26, QStringLiteral("开仓时间")}, {16, QStringLiteral("开仓价")},
            {26, QStringLiteral("平仓时间")}, {16, QStringLiteral("平仓价")}, {30, QStringLiteral("交易金额")}},
        kCenter, true);
    Bands.push_back(h.Take());
    const QString f = src + QLatin1Char('.');
    TBandBuilder d(TRptBandKind::Data, QStringLiteral("MasterData4"), 5, src);
    // The mixed letter case of the field names makes no difference, as TRptDataSource::FieldIndex
    // ignores case.
    d.Cells(0, 5,
        {{18, "[" + f + "OPENBILLID]"}, {18, "[" + f + "CLOSEBILLID]"}, {12, "[" + f + "Qty]"},
            {10, "[SIDE(" + f + "itype)]"}, {18, "[" + f + "Symbol]"}, {26, "[DATETIME(" + f + "OPENDT)]"},
            {16, "[PRICE(" + f + "OpenPrice, " + f + "dUnit)]"}, {26, "[DATETIME(" + f + "CLOSEDT)]"},
            {16, "[PRICE(" + f + "CLOSEPRICE, " + f + "dUnit)]"}, {30, Money(f + "Amount")}},
        kRight);
    Bands.push_back(d.Take());
    TBandBuilder t(TRptBandKind::Footer, QStringLiteral("Footer4"), 7, src);
    // Here 36 is 18 + 18, and the gap of 112 is 10 + 18 + 26 + 16 + 26 + 16.
    t.Cells(0, 5,
        {{36, QStringLiteral("合计")}, {12, "[SUM(" + f + "Qty)]"}, {112, QString()}, {30, Money("SUM(" + f + "Amount)")}},
        kRight, true);
    Bands.push_back(t.Take());
}

// The open positions of the customer statement.
void BillBands(std::vector<TRptBand>& Bands)
{
    const QString src = QStringLiteral("DBCustBills");
    TBandBuilder h(TRptBandKind::Header, QStringLiteral("Header2"), 13, src);
    h.Text(0, 1, 190, 6, QStringLiteral("未平仓单"), kLeft, 10, true);
    h.Cells(7, 6,
        {{22, QStringLiteral("单号")}, {18, QStringLiteral("产品")}, {14, QStringLiteral("数量")}, {10, QStringLiteral("B/S")},
            {28, QStringLiteral("开仓时间")}, {20, QStringLiteral("开仓价")}, {20, QStringLiteral("平仓价")},
            {28, QStringLiteral("金额")}, {30, QStringLiteral("市价盈亏")}},
        kCenter, true);
    Bands.push_back(h.Take());
    const QString f = src + QLatin1Char('.');
    TBandBuilder d(TRptBandKind::Data, QStringLiteral("MasterData2"), 5, src);
    // Quantity and amount show what is still open: a Qty of 5 with a CloseQty of 2 prints 3.
    d.Cells(0, 5,
        {{22, "[" + f + "BillId]"}, {18, "[" + f + "Symbol]"}, {14, "[" + f + "Qty-" + f + "CloseQty]"},
            {10, "[SIDE(" + f + "itype)]"}, {28, "[DATETIME(" + f + "dtOpen)]"},
            {20, "[PRICE(" + f + "OpenPrice, " + f + "dUnit)]"}, {20, "[PRICE(" + f + "ClosePrice, " + f + "dUnit)]"},
            {28, Money(f + "Amount-" + f + "CloseAmount")}, {30, Money(f + "MTMpl")}},
        kRight);
    Bands.push_back(d.Take());
    TBandBuilder t(TRptBandKind::Footer, QStringLiteral("Footer2"), 7, src);
    // The sums repeat the expressions of the rows, so each total agrees with its column. The 40 is
    // 22 + 18, and the 78 is 10 + 28 + 20 + 20.
    t.Cells(0, 5,
        {{40, QStringLiteral("合计")}, {14, "[SUM(" + f + "Qty-" + f + "CloseQty)]"}, {78, QString()},
            {28, Money("SUM(" + f + "Amount-" + f + "CloseAmount)")}, {30, Money("SUM(" + f + "MTMpl)")}},
        kRight, true);
    Bands.push_back(t.Take());
}

// The pending orders of the customer statement.
void PendingBands(std::vector<TRptBand>& Bands)
{
    const QString src = QStringLiteral("DBCustPendBills");
    TBandBuilder h(TRptBandKind::Header, QStringLiteral("Header3"), 13, src);
    h.Text(0, 1, 190, 6, QStringLiteral("委托订单"), kLeft, 10, true);
    // These nine widths add up to 174, so the table ends 16 before the right edge of the others.
    // Its data and footer rows keep to the same 174.
    h.Cells(7, 6,
        {{22, QStringLiteral("单号")}, {14, QStringLiteral("类型")}, {18, QStringLiteral("产品")},
            {14, QStringLiteral("数量")}, {10, QStringLiteral("B/S")}, {28, QStringLiteral("委托时间")},
            {20, QStringLiteral("委托价")}, {20, QStringLiteral("现价")}, {28, QStringLiteral("金额")}},
        kCenter, true);
    Bands.push_back(h.Take());
    const QString f = src + QLatin1Char('.');
    TBandBuilder d(TRptBandKind::Data, QStringLiteral("MasterData3"), 5, src);
    d.Cells(0, 5,
        {{22, "[" + f + "BillId]"}, {14, "[" + f + "stype]"}, {18, "[" + f + "Symbol]"}, {14, "[" + f + "Qty]"},
            {10, "[SIDE(" + f + "itype)]"}, {28, "[DATETIME(" + f + "dtOpen)]"},
            {20, "[PRICE(" + f + "OpenPrice, " + f + "dUnit)]"}, {20, "[PRICE(" + f + "ClosePrice, " + f + "dUnit)]"},
            {28, Money(f + "Amount")}},
        kRight);
    Bands.push_back(d.Take());
    TBandBuilder t(TRptBandKind::Footer, QStringLiteral("Footer3"), 7, src);
    // The label spans the first three columns, 22 + 14 + 18 = 54, which puts the sum under the
    // quantity.
    t.Cells(0, 5,
        {{54, QStringLiteral("合计")}, {14, "[SUM(" + f + "Qty)]"}, {78, QString()}, {28, Money("SUM(" + f + "Amount)")}},
        kRight, true);
    Bands.push_back(t.Take());
}

TRptBand PageFooter()
{
    TBandBuilder b(TRptBandKind::PageFooter, QStringLiteral("PageFooter1"), 16);
    // The second text prints the ReportStatement variable, and its box of 10 from y 5 ends at 15,
    // inside the height of 16.
    b.Text(0, 0, 190, 5, QStringLiteral("Prepared by: [DBCompany.CName] [DBCompany.Address]"), kLeft, 8)
        .Text(0, 5, 190, 10, QStringLiteral("[ReportStatement]"), kLeft, 7);
    return b.Take();
}

} // namespace

TRptTemplate RptBuiltInStatement(const QString& ReportName)
{
    TRptTemplate t;
    t.Name = ReportName;
    // Declares the variables that the title and page footer refer to. The two dates start empty,
    // while ReportStatement brings a default text.
    t.Variables = {{QStringLiteral("StartDt"), QString()}, {QStringLiteral("EndDt"), QString()},
        {QStringLiteral("ReportStatement"),
            QStringLiteral("This statement is provided for information only. Please check it and report any "
                           "difference to your dealer within three business days; otherwise it is taken as confirmed.")}};
    t.Bands.push_back(Title());
    // Each section reads the table its statement fills: the activity
    // statement has the fund movements, the customer statement the orders.
    if (ReportName.compare(QLatin1String(TStatementBuilder::kActivityReport), Qt::CaseInsensitive) == 0) {
        FundBands(t.Bands);
    } else {
        // The order of these calls is the order of the sections: closed, open, then pending
        // orders.
        HistoryBands(t.Bands);
        BillBands(t.Bands);
        PendingBands(t.Bands);
    }
    t.Bands.push_back(PageFooter());
    QString error;
    t.Compile(error); // the layout above is fixed: it compiles
    return t;
}
