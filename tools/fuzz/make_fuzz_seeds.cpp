// Writes the seed inputs of the fuzz targets into <folder>/<target>/ from
// the program's own records, so the seeds follow the record layouts.
//   make-fuzz-seeds tools/fuzz/seeds
#include "UChartHistoryRequest.h"
#include "UCompanys.h"
#include "UCompParams.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UFrameCodec.h"
#include "UIndicators.h"
#include "UMails.h"
#include "UOrderReceiptRec.h"
#include "UProducts.h"
#include "URptTemplate.h"
#include "USYSParams.h"
#include "USYSResources.h"
#include "USoftDistribution.h"
#include "UTickRec.h"
#include "UUpdateItem.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <cstdio>

namespace {

// Set once in main before the three writers run, and read by Put to build the path of each seed.
QString gRoot;

// Creates the target's folder as needed and replaces a seed of the same name, so a repeated run
// refreshes the set. A failure is reported on stderr and the run goes on with the next seed.
void Put(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = gRoot + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    // The size comparison catches both a write error, which returns -1, and a short write. The ||
    // keeps write from running on a file that did not open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
}

// Turns one record into bytes: the record's writer fills a zeroed 8 KB buffer and reports the used
// length in len, to which the buffer is then cut. The const_cast lets callers pass a record by
// const reference to the writer.
template <class R> QByteArray Rec(const R& rec)
{
    QByteArray b(8192, '\0');
    qsizetype len = 0;
    const_cast<R&>(rec).WriteObjectToBuf(b.data(), b.size(), len);
    b.resize(len);
    return b;
}

// The same scheme as Rec for a whole list, with a larger buffer because it holds several entries.
template <class L> QByteArray List(L& list)
{
    QByteArray b(65536, '\0');
    qsizetype len = 0;
    list.WriteToBuf(b.data(), b.size(), len);
    b.resize(len);
    return b;
}

// Prefixes the payload with one byte that holds the kind, so kind 17 gives the byte 0x11 and then
// the payload. An empty payload leaves a seed of that single byte.
QByteArray Kind(int kind, const QByteArray& payload)
{
    return QByteArray(1, char(kind)) + payload;
}

// Fills one small sample of each record and list, then writes them as the seeds of fuzz_records
// and, packed into frames, of fuzz_frames. The samples share the customer C1001, the company D01
// and the two symbols, so they refer to each other.
void Records()
{
    TCustomerItem customer;
    customer.CustId = QStringLiteral("C1001");
    customer.CompId = QStringLiteral("D01");
    customer.Balance = 10000;
    TCompanyItem company;
    company.CompId = QStringLiteral("D01");
    company.QtyList = QStringLiteral("1;2;5");
    TProducts products;
    for (const char* s : { "EURUSD", "USDJPY" }) {
        auto* p = static_cast<TProductItem*>(products.Add());
        p->Symbol = QLatin1String(s);
        p->DSymbol = QLatin1String(s);
        p->sName = QString::fromUtf8("欧元");
        p->itype = 1;
        p->Digit = 5;
        p->dUnit = 0.0001;
        p->DAmount = 100000;
    }
    TSYSParams params;
    for (const char* id : { "ServerTimeZone", "DisablePendBill" }) {
        auto* p = static_cast<TSYSParamItem*>(params.Add());
        p->ParamId = QLatin1String(id);
        p->ParamValue = QStringLiteral("1");
        p->State = 1;
    }
    // The constructor flag separates the two order lists: false for open orders, true for pending
    // ones. The State values 1 and 2 set below follow the same split.
    TCustBills open(false), pending(true);
    for (int i = 0; i < 2; ++i) {
        TCustBillItem* b = open.AddBill(QStringLiteral("B100%1").arg(i));
        b->CustId = customer.CustId;
        b->Symbol = QStringLiteral("EURUSD");
        b->State = 1;
        b->Qty = 100000;
        b->OpenPrice = 1.1;
        TCustBillItem* q = pending.AddBill(QStringLiteral("B200%1").arg(i));
        q->CustId = customer.CustId;
        q->Symbol = QStringLiteral("USDJPY");
        q->State = 2;
        q->stype = QStringLiteral("ES");
    }
    TCustHistorys history;
    static_cast<TCustHistoryItem*>(history.Add())->OPENBILLID = QStringLiteral("B0999");
    TMails mails;
    static_cast<TMailItem*>(mails.Add())->subject = QString::fromUtf8("通知");
    TOrderReceiptRec receipt;
    receipt.OrderNo = QStringLiteral("B1001");
    receipt.Price = 1.1002;
    receipt.Status = 5001;
    TCompParams compParams;
    auto* cp = static_cast<TCompParamItem*>(compParams.Add());
    cp->CompId = QStringLiteral("D01");
    cp->Symbol = QStringLiteral("EURUSD");
    cp->CanTrade = 1;
    TCustFunds funds;
    static_cast<TCustFundItem*>(funds.Add())->CUSTID = customer.CustId;
    TCustFundSumms summs;
    static_cast<TCustFundSummItem*>(summs.Add())->CustId = customer.CustId;
    // The text list may already hold entries when constructed. It is trimmed from the end, so the
    // first two stay and the seed remains small.
    TSYSResources texts;
    while (texts.Count() > 2)
        texts.Delete(texts.Count() - 1);
    QByteArray ticks;
    for (const char* s : { "EURUSD", "USDJPY", "EURJPY" }) {
        // The braces zero the fields that are not set below, so the encoded bytes are the same on
        // each run.
        TTickRec t {};
        SetTickSymbol(t, QLatin1String(s));
        t.Bid = 1.1;
        t.Ask = 1.1002;
        t.Time = 1700000000;
        char out[TickRecSize];
        EncodeTickRec(t, out);
        // Quotes go back to back with no count or separator. The payload is therefore exactly
        // three times TickRecSize long.
        ticks.append(out, TickRecSize);
    }

    // Kinds as fuzz_records numbers them: the push codes in order, then the
    // lists read on their own, then quotes.
    const QByteArray pushes[] = { {}, Rec(customer), Rec(company), List(products), List(params), List(open),
        List(pending), List(history), receipt.ToBytes(), receipt.ToBytes(), receipt.ToBytes(), receipt.ToBytes(),
        List(history), List(open), List(pending), List(mails), "note" };
    // An entry's position in pushes is its kind, 0 to 16. Inserting or removing one shifts all
    // later kinds, including those after the loop, and breaks the match with fuzz_records.
    int kind = 0;
    for (const QByteArray& p : pushes) {
        // The number is padded to two digits, push-00 to push-16, so the files sort in the order
        // of their kinds.
        Put("fuzz_records", qPrintable(QStringLiteral("push-%1").arg(kind, 2, 10, QLatin1Char('0'))), Kind(kind, p));
        ++kind;
    }
    // The counter stands at 17 here and moves on with each call, so company-params is 17 and
    // quotes is 22. The order of these six lines matters as much as that of the array.
    Put("fuzz_records", "company-params", Kind(kind++, List(compParams)));
    Put("fuzz_records", "funds", Kind(kind++, List(funds)));
    Put("fuzz_records", "fund-summs", Kind(kind++, List(summs)));
    Put("fuzz_records", "bills", Kind(kind++, List(open)));
    Put("fuzz_records", "texts", Kind(kind++, List(texts)));
    Put("fuzz_records", "quotes", Kind(kind++, ticks));

    // The byte stream: two trading messages and a keep-alive, the second cut
    // across the two reads the target makes.
    QByteArray stream;
    // Each body is packed on its own, and the plain text SendOK is appended after the packed bytes
    // as the end mark. The first body carries the product list, the second is just its eight
    // bytes.
    for (const QByteArray& body : { QByteArray::fromHex("000000001a0d") + List(products),
             QByteArray::fromHex("01000000f9070000") }) {
        QByteArray packed;
        PackFrameBody(body, packed);
        stream += packed + "SendOK";
    }
    // The keep-alive is a lone carriage return that is not packed but closed by the same end mark.
    stream += "\rSendOK";
    Put("fuzz_frames", "two-messages", stream);
}

// Writes the seeds of the file and download formats: fuzz_files, fuzz_update_list and
// fuzz_chart_reply. In fuzz_files and fuzz_chart_reply a leading byte of 0 or 1 tells the two
// seeds apart.
void Files()
{
    TSoftDistribution d;
    d.SoftName = QString::fromUtf8("交易系统");
    d.TradeHost = QStringLiteral("127.0.0.1");
    d.TradePort = 4791;
    d.TickPort = 4792;
    d.DataHost = QStringLiteral("127.0.0.1");
    d.DataPort = 4793;
    d.ImgSoftTitleClassName = QStringLiteral("TBitmap");
    QByteArray dst = Rec(d);
    dst += QByteArray(8, '\0'); // two empty pictures
    Put("fuzz_files", "distribution", QByteArray(1, '\0') + dst);
    // The leading byte 1 can stand inside the literal. A leading 0 could not, since it would end
    // the C string at once, which is why the other seeds prepend it with QByteArray(1, '\0').
    Put("fuzz_files", "settings.ini",
        "\1[SvrConfig]\r\nKVX_Host=127.0.0.1\r\nTrade_Port=4791\r\n[Client]\r\nDebug=1\r\n"
        "[userConfig]\r\nLastUser=C1001\r\nLanguage=Simplified\r\n; note\r\n[Tools]\r\nCalculator=/usr/bin/x\r\n");

    TUpdateItems items;
    for (const char* name : { "velquor", "Chart.ind" }) {
        auto* u = static_cast<TUpdateItem*>(items.Add());
        u->FFileName = QLatin1String(name);
        u->FSourcePath = QStringLiteral("\\update\\client");
        u->FDesPath = QStringLiteral("bin");
        u->FFileSize = 1234;
        u->FCheckSum = QStringLiteral("0123456789abcdef0123456789abcdef");
        u->FVersion = QStringLiteral("1.0.0");
    }
    Put("fuzz_update_list", "two-entries", List(items));

    // The bars below are 1800 seconds apart, which is 30 minutes and agrees with the 30 asked for
    // here.
    const TChartHistoryRequest request = TChartHistoryRequest::For(QStringLiteral("EURUSD"), 30, 5, -5);
    QByteArray bars;
    for (int i = 0; i < 2; ++i) {
        // A bar takes 44 bytes: a 4-byte little-endian time, then five doubles at offsets 4, 12,
        // 20, 28 and 36. The values run from 1.1 to 1.104.
        char bar[44] = {};
        qToLittleEndian<quint32>(1700000000u + quint32(i) * 1800, bar);
        for (int k = 0; k < 5; ++k) {
            const double v = 1.1 + 0.001 * k;
            // Copied bytewise because offset 4 is not aligned for a double.
            std::memcpy(bar + 4 + 8 * k, &v, 8);
        }
        bars.append(bar, 44);
    }
    Put("fuzz_chart_reply", "echo-and-bars", QByteArray(1, '\1') + bars);
    // With the leading 0 the request's own bytes come before the bars; the seed with the leading 1
    // holds the bars alone.
    Put("fuzz_chart_reply", "whole-reply", QByteArray(1, '\0') + request.Bytes() + bars);
}

// Writes the seeds of the text formats: indicators, formulas, rich text, news and report layouts.
void Texts()
{
    TIndicators library;
    library.AddIndicator(QStringLiteral("MA"), QStringLiteral("MA1:MA(CLOSE,N1);\r\nMA2:MA(CLOSE,N2);"));
    TIndicator* macd = library.AddIndicator(QStringLiteral("MACD"),
        QStringLiteral("DIFF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIFF,M);\r\nMACD:2*(DIFF-DEA),COLORSTICK;"));
    // The parameter must be added before ToXml is called below, or the library seed would contain
    // no parameter.
    if (TIndicator* ma = library.FindByName(QStringLiteral("MA"))) {
        TIndPara* n = ma->Parameters().AddPara();
        n->SetText(QStringLiteral("N1:=INPUT(1,100,5,5);"));
    }
    Put("fuzz_indicators", "library", QByteArray(1, '\0') + library.ToXml());
    // AddIndicator's result is checked before use, so a refused indicator costs just this one
    // seed. The leading bytes 0, 1 and 2 tell the three indicator seeds apart.
    if (macd)
        Put("fuzz_indicators", "text-form", QByteArray(1, '\1') + macd->GetText().toUtf8());
    Put("fuzz_indicators", "default-list", QByteArray(1, '\2') + "MA\r\nMACD\r\nKDJ\r\n");

    // Formula seeds have no leading byte; the text itself is the input. Together the four cover
    // named results, := assignments, bare expressions, nested calls and drawing functions.
    Put("fuzz_formula", "ma", "M:MA(CLOSE,3);\nD:C-O,COLORRED;\n50;");
    Put("fuzz_formula", "macd", "DIFF:EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:EMA(DIFF,9);\nMACD:2*(DIFF-DEA),COLORSTICK;");
    Put("fuzz_formula", "kdj",
        "N:=9;\nRSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\nJ:3*K-2*D;");
    Put("fuzz_formula", "cross",
        "A:=MA(C,5);B:=MA(C,10);\nDRAWTEXT(CROSS(A,B),L,'UP'),COLORRED;\nSTICKLINE(C>O,C,O,5,0);\nX:IF(C>REF(C,1),1,-1);");

    Put("fuzz_rtf", "agreement",
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs32 \\'d0\\'ad\\'d2\\'e9\\b0\\par\r\n"
        "\\pard\\fs18 line one\\line\\i italic\\i0\\tab\\ul under\\ulnone \\u20013?\\par}\r\n");
    // Covers an ignorable destination, four raw bytes after \bin4 and groups inside groups.
    Put("fuzz_rtf", "nested", "{\\rtf1{\\*\\generator x;}{\\pict\\bin4 abcd}{\\b{\\i deep}}\\'41\\par}");
    // Lacks the rich-text header and ends in bytes that are not valid UTF-8, so it starts the
    // fuzzer on the path for foreign input.
    Put("fuzz_rtf", "plain", "not rich text at all \xc4\xe3\xba\xc3");

    // The first item is complete, with HTML in a CDATA section. The second has an unreadable date
    // and no link.
    Put("fuzz_news", "feed",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>News</title>\n"
        "<item><title>Rates</title><description><![CDATA[<p>The <b>dollar</b> rose.</p>]]></description>"
        "<pubDate>Mon, 10 Mar 2008 09:30:00 +0800</pubDate><link>http://example.com/1</link></item>\n"
        "<item><title>Gold</title><description>up</description><pubDate>bad date</pubDate></item>"
        "</channel></rss>\n");

    // A small layout with every band kind and expression form; the built-in
    // layouts are ten times the size and slow each run down as much.
    TRptTemplate t;
    t.Name = QStringLiteral("kvx_RptCustSingle");
    // The Title band's text uses StartDt and the Summary band's text uses Note, so these names
    // must agree with the table below. StartDt is left empty on purpose of the sample.
    t.Variables = { { QStringLiteral("StartDt"), QString() }, { QStringLiteral("Note"), QString::fromUtf8("备注") } };
    const struct {
        TRptBandKind Kind;
        const char* Source;
        const char* Text;
    } bands[] = {
        { TRptBandKind::Title, "", "[DBCustomer.CustId] [DATETIME(NOW())] [DATE(StartDt)]" },
        { TRptBandKind::PageHeader, "", "Page" },
        { TRptBandKind::Header, "DBCustBills", "[MONEY(SUM(DBCustBills.Amount-DBCustBills.CloseAmount))]" },
        { TRptBandKind::Data, "DBCustBills", "[PRICE(DBCustBills.ClosePrice, DBCustBills.dUnit)] [SIDE(DBCustBills.itype)]" },
        { TRptBandKind::Footer, "DBCustBills", "[ABS(SUM(DBCustBills.MTMpl)*2/3)]" },
        { TRptBandKind::Summary, "", "[MONEY(DBCustomer.Balance)] [Note]" },
        { TRptBandKind::PageFooter, "", "end" },
    };
    // Serves just to make item names distinct, Memo0 to Memo48 in steps of 8. Each item's
    // rectangle starts at 0,0 within its own band.
    double y = 0;
    for (const auto& b : bands) {
        TRptBand band;
        band.Kind = b.Kind;
        band.Name = TRptTemplate::KindName(b.Kind);
        band.Height = 8;
        band.DataSource = QLatin1String(b.Source);
        TRptItem item;
        item.Name = QStringLiteral("Memo%1").arg(int(y));
        item.Rect = QRectF(0, 0, 90, 5);
        item.Text = QString::fromUtf8(b.Text);
        item.Frame = b.Kind == TRptBandKind::Data;
        item.Font.Bold = b.Kind == TRptBandKind::Title;
        item.Align = Qt::AlignRight | Qt::AlignVCenter;
        band.Items.push_back(item);
        t.Bands.push_back(band);
        y += 8;
    }
    QString error;
    // Compiling here shows a mistake in the expressions above when the seeds are made. The layout
    // is saved in either case.
    if (!t.Compile(error))
        std::fprintf(stderr, "report seed: %s\n", qPrintable(error));
    Put("fuzz_report", "layout", t.SaveToXml());
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // With offscreen the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Counted after the application object is made, because Qt takes its own options out of argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds <folder>\n");
        return 2;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);
    Records();
    Files();
    Texts();
    return 0;
}
