/*
 * Gathers what an account statement shows into a list of named in-memory tables and hands it to a
 * view. Each source method builds an empty table from the column definitions of its list class,
 * fills it from the account or from a server query, and wraps it with its name. Rows with symbols
 * then pass through ApplyLotsAndNames, which computes lots and swaps codes for display names. A
 * failed query does not stop the build: its table stays empty and is flagged, and FailedSources
 * reports it.
 */
#include "UStatements.h"

#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "USysDebugLog.h"

#include <QDir>

namespace {

TStatementSource Source(const char* Name, std::unique_ptr<TMemTable> Table, bool Failed = false)
{
    return TStatementSource{QLatin1String(Name), std::move(Table), Failed};
}

void LogFailed(const char* Name)
{
    DebugLog(QStringLiteral("statement: query for %1 failed; that part stays empty").arg(QLatin1String(Name)));
}

} // namespace

// The match ignores case, and an unknown name gives null. The returned table still belongs to this
// object and goes away with it.
TMemTable* TStatementData::Table(const QString& Name) const
{
    for (const TStatementSource& s : Sources)
        if (s.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return s.Table.get();
    return nullptr;
}

QStringList TStatementData::FailedSources() const
{
    QStringList r;
    for (const TStatementSource& s : Sources)
        if (s.Failed)
            r << s.Name;
    return r;
}

std::unique_ptr<TMemTable> MakeStatementTable(const TFieldDefs& Defs)
{
    auto t = std::make_unique<TMemTable>();
    for (int i = 0; i < Defs.Count(); ++i) {
        const TFieldDef& d = Defs.Items(i);
        if (d.Name.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
            t->AddFieldDef(d.Name, d.DataType, false, d.Size);
    }
    // Opened here so that callers can append rows at once.
    t->Open();
    return t;
}

// The account struct is copied, but the objects it points to are not. They and Queries must
// outlive the builder.
TStatementBuilder::TStatementBuilder(TStatementQueries& Queries, const TStatementAccount& Account)
    : FQueries(Queries), FAccount(Account)
{
}

QString TStatementBuilder::TemplateFileName(const QString& ProgramDir, const QString& ReportName)
{
    // For example, "kvx_RptCustSingle" becomes "kvx_RptCustSingle_cs.dat" inside ProgramDir.
    return QDir(ProgramDir).filePath(ReportName + QStringLiteral("_cs.dat"));
}

void TStatementBuilder::FillFundQuery(double FromDate, double ToDate, TCustFund_Query& q) const
{
    // Without a customer the id fields keep the defaults of the query type, while the dates are
    // still set.
    if (const TCustomerItem* c = FAccount.Customer) {
        q.CustId = c->CustId;
        q.CompId = c->CompId;
        q.CustiType = c->itype;
    }
    q.SubCust = 1;
    q.dtStart = FromDate;
    q.dtEnd = ToDate;
}

void TStatementBuilder::FillHistoryQuery(double FromDate, double ToDate, TCustBill_Query& q) const
{
    if (const TCustomerItem* c = FAccount.Customer) {
        q.CustId = c->CustId;
        q.CompId = c->CompId;
    }
    // Set whether or not there is a customer, unlike FillFundQuery, which takes the type from the
    // customer.
    q.CustiType = -1;
    q.subCust = 1;
    q.BillState = -1; // every closed order
    q.dtStart = FromDate;
    q.dtEnd = ToDate;
}

TStatementSource TStatementBuilder::CompanySource() const
{
    TFieldDefs defs;
    TCompanys::BuildFieldDefs(defs);
    auto t = MakeStatementTable(defs);
    // With no company the table is still delivered, with its columns but no rows, so the source is
    // present in either case. It is not marked as failed, since no query was involved.
    if (FAccount.RootCompany && t->Append()) {
        FAccount.RootCompany->SaveToDataSet(t.get());
        t->Post();
    }
    return Source("DBCompany", std::move(t));
}

TStatementSource TStatementBuilder::CustomerSource() const
{
    TFieldDefs defs;
    TCustomers::BuildFieldDefs(defs);
    auto t = MakeStatementTable(defs);
    if (FAccount.Customer && t->Append()) {
        FAccount.Customer->SaveToDataSet(t.get());
        t->Post();
    }
    return Source("DBCustomer", std::move(t));
}

TStatementSource TStatementBuilder::FundSummarySource(double FromDate, double ToDate)
{
    TFieldDefs defs;
    TCustFundSumms::BuildFieldDefs(defs);
    auto t = MakeStatementTable(defs);
    TCustFund_Query q;
    FillFundQuery(FromDate, ToDate, q);
    TCustFundSumms list;
    // The table was made before the query, so a failure still gives the report a source with the
    // right columns; the flag tells it apart from a period without entries.
    const bool ok = FQueries.QueryFundSummary(q, list);
    if (ok)
        list.SaveToDataSet(t.get());
    else
        LogFailed("DBFundSummary");
    // This table does not go through ApplyLotsAndNames, which rewinds the others, so it is rewound
    // here.
    t->First();
    return Source("DBFundSummary", std::move(t), !ok);
}

TStatementSource TStatementBuilder::FundListSource(double FromDate, double ToDate)
{
    TFieldDefs defs;
    TCustFunds::BuildFieldDefs(defs);
    auto t = MakeStatementTable(defs);
    TCustFund_Query q;
    FillFundQuery(FromDate, ToDate, q);
    TCustFunds list;
    const bool ok = FQueries.QueryFunds(q, list);
    if (ok) {
        list.SaveToDataSet(t.get());
        t->SortOn(QStringLiteral("DTLOG"));
        // Lots are off for the fund list: only the symbol column is rewritten.
        ApplyLotsAndNames(*t, false, false);
    } else {
        LogFailed("DBFundList");
    }
    return Source("DBFundList", std::move(t), !ok);
}

TStatementSource TStatementBuilder::HistorySource(double FromDate, double ToDate)
{
    TFieldDefs defs;
    TCustHistorys::BuildFieldDefs(defs);
    auto t = MakeStatementTable(defs);
    TCustBill_Query q;
    FillHistoryQuery(FromDate, ToDate, q);
    TCustHistorys list;
    const bool ok = FQueries.QueryHistory(q, list);
    if (ok) {
        list.SaveToDataSet(t.get());
        t->SortOn(QStringLiteral("CLOSEDT"));
        // Lots are computed from the full Amount here, with nothing subtracted for a closed part.
        ApplyLotsAndNames(*t, true, false);
    } else {
        LogFailed("DBHistoryList");
    }
    return Source("DBHistoryList", std::move(t), !ok);
}

TStatementSource TStatementBuilder::BillSource(const QString& Name, TCustBills* Bills, bool Open)
{
    TFieldDefs defs;
    TCustBills::BuildFieldDefs(defs);
    auto t = MakeStatementTable(defs);
    // A null list gives an empty table that is not marked as failed, because no query stands
    // behind it.
    if (Bills) {
        Bills->SaveToDataSet(t.get());
        t->SortOn(QStringLiteral("dtOpen"));
        // Open is passed on as SubtractClosed, so open bills show the lots that remain after
        // partial closing, while pending ones show the full amount.
        ApplyLotsAndNames(*t, true, Open);
    }
    return TStatementSource{Name, std::move(t), false};
}

void TStatementBuilder::ApplyLotsAndNames(TMemTable& Table, bool Lots, bool SubtractClosed) const
{
    // The fields are looked up once and then read and write whichever row the table stands on. An
    // absent column gives null, which the loop has to allow for.
    TField* symbol = Table.FindField(QStringLiteral("Symbol"));
    TField* amount = Table.FindField(QStringLiteral("Amount"));
    TField* closed = SubtractClosed ? Table.FindField(QStringLiteral("CloseAmount")) : nullptr;
    TField* lots = Lots ? Table.FindField(QStringLiteral("TradeNum")) : nullptr;
    // Without a symbol column nothing is changed, not even the lots, as they depend on the code.
    if (!symbol)
        return;
    for (Table.First(); !Table.Eof(); Table.Next()) {
        const QString code = symbol->AsString();
        Table.Edit();
        // Lots first: they are looked up by the code, which the display name
        // replaces right after.
        if (lots) {
            // A missing column counts as 0. With Amount 100000 and CloseAmount 40000, an open bill
            // passes 60000 to AmountToLots; without SubtractClosed it would pass 100000.
            const qint64 a = (amount ? amount->AsInteger() : 0) - (closed ? closed->AsInteger() : 0);
            // Without a product list the lots become 0 and the symbol keeps its code.
            const double n = FAccount.Products ? FAccount.Products->AmountToLots(code, int(a)) : 0.0;
            lots->SetAsFloat(n);
        }
        if (FAccount.Products)
            symbol->SetAsString(FAccount.Products->GetSymbolName(code));
        Table.Post();
    }
    // Leaves the table on its first row for whoever reads it next.
    Table.First();
}

TStatementData TStatementBuilder::BuildCustomerStatement(double FromDate, double ToDate)
{
    TStatementData d;
    d.ReportName = QLatin1String(kCustomerReport);
    d.FromDate = FromDate;
    d.ToDate = ToDate;
    d.Sources.push_back(CompanySource());
    d.Sources.push_back(CustomerSource());
    d.Sources.push_back(FundSummarySource(FromDate, ToDate));
    d.Sources.push_back(HistorySource(FromDate, ToDate));
    // The date range limits the two queries above but not the bills, which are taken whole from
    // the account's lists.
    d.Sources.push_back(BillSource(QStringLiteral("DBCustBills"), FAccount.OpenBills, true));
    d.Sources.push_back(BillSource(QStringLiteral("DBCustPendBills"), FAccount.PendBills, false));
    return d;
}

TStatementData TStatementBuilder::BuildActivityStatement(double FromDate, double ToDate)
{
    TStatementData d;
    d.ReportName = QLatin1String(kActivityReport);
    d.FromDate = FromDate;
    d.ToDate = ToDate;
    d.Sources.push_back(CompanySource());
    d.Sources.push_back(CustomerSource());
    d.Sources.push_back(FundSummarySource(FromDate, ToDate));
    // The fund entries take the place of the history and bills of the customer statement.
    d.Sources.push_back(FundListSource(FromDate, ToDate));
    return d;
}

void TStatementBuilder::ShowCustomerStatement(double FromDate, double ToDate, TStatementView& View, bool DesignMode)
{
    // The tables live only until ShowStatement returns, so a view must not keep pointers to them.
    TStatementData d = BuildCustomerStatement(FromDate, ToDate);
    View.ShowStatement(d, DesignMode);
}

void TStatementBuilder::ShowActivityStatement(double FromDate, double ToDate, TStatementView& View, bool DesignMode)
{
    TStatementData d = BuildActivityStatement(FromDate, ToDate);
    View.ShowStatement(d, DesignMode);
}
