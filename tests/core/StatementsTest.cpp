/*
 * Checks the tables that TStatementBuilder fills for the customer and activity statements. The
 * fixture adds entries to a test account and starts a session; the builder takes open and pending
 * orders from the account references, and funds and history through a recorder that passes queries
 * on to the session. Tests then compare whole columns, so both row order and content count.
 * Entries must be added to the account before the session starts.
 */
#include "StatementSession.h"

#include "ToolsUtils.h"

#include <gtest/gtest.h>

namespace {

// A fixed day number, so no result depends on the clock. The tests ask for kDay - 40 to kDay,
// which takes in the entries SetUp adds at kDay - 15 and kDay - 30.
constexpr double kDay = 46000.0;

// Forwards to the session, keeping the queries and failing those asked to.
class TRecordingQueries final : public TStatementQueries {
public:
    // Keeps only a reference, so the inner queries must outlive the recorder.
    explicit TRecordingQueries(TStatementQueries& Inner) : FInner(Inner) { }
    bool QueryFundSummary(const TCustFund_Query& Q, TCustFundSumms& L) override
    {
        // Copied before the failure check, so a query is on record even when it is made to fail.
        Q.AssignTo(FundQuery);
        // With the flag set the inner query is not called at all, and the caller's list stays as
        // it was.
        return !FailSummary && FInner.QueryFundSummary(Q, L);
    }
    bool QueryFunds(const TCustFund_Query& Q, TCustFunds& L) override
    {
        return !FailFunds && FInner.QueryFunds(Q, L);
    }
    bool QueryHistory(const TCustBill_Query& Q, TCustHistorys& L) override
    {
        Q.AssignTo(HistoryQuery);
        return !FailHistory && FInner.QueryHistory(Q, L);
    }
    TCustFund_Query FundQuery;
    TCustBill_Query HistoryQuery;
    bool FailSummary = false, FailFunds = false, FailHistory = false;

private:
    TStatementQueries& FInner;
};

QStringList Names(const TStatementData& D)
{
    QStringList r;
    for (const TStatementSource& s : D.Sources)
        r << s.Name;
    return r;
}

// Walks the table with its own cursor and leaves it at the end. An unknown field gives an empty
// list, so a misspelt name fails the comparison instead of reading through a null pointer.
QStringList Column(TMemTable* T, const char* Field)
{
    QStringList r;
    TField* f = T->FindField(QLatin1String(Field));
    for (T->First(); f && !T->Eof(); T->Next())
        r << f->AsString();
    return r;
}

class StatementsTest : public ::testing::Test, protected TStatementSession {
protected:
    void SetUp() override
    {
        // A closed order of a product no longer listed, closed before the other.
        auto* h = static_cast<TCustHistoryItem*>(Account.History.Add());
        h->CUSTID = Account.CustId;
        h->OPENBILLID = QStringLiteral("B0900");
        h->SYMBOL = QStringLiteral("XAUUSD");
        h->AMOUNT = 300;
        h->CLOSEDT = kDay - 15;
        // An earlier fund movement at the end of the server's list.
        auto* f = static_cast<TCustFundItem*>(Account.Funds.Add());
        f->FID = 3;
        f->CUSTID = Account.CustId;
        f->SYMBOL = QStringLiteral("USDJPY");
        f->AMOUNT = -1234.5;
        f->DTLOG = kDay - 30;
        // Comes last, so that the session starts with the entries added above already in the
        // account.
        ASSERT_TRUE(Start());
    }

    // Queries belongs to the base class, which is constructed before this member, so the reference
    // is valid here.
    TRecordingQueries Recorder{Queries};
};

} // namespace

TEST_F(StatementsTest, CustomerStatementSourcesInOrder)
{
    TStatementBuilder b(Recorder, AccountRefs());
    const TStatementData d = b.BuildCustomerStatement(kDay - 40, kDay);
    EXPECT_EQ(d.ReportName, QStringLiteral("kvx_RptCustSingle"));
    EXPECT_EQ(Names(d), QStringList({"DBCompany", "DBCustomer", "DBFundSummary", "DBHistoryList", "DBCustBills",
                            "DBCustPendBills"}));
    EXPECT_TRUE(d.FailedSources().isEmpty());
    EXPECT_EQ(Column(d.Table("DBCompany"), "CompId"), QStringList({"root"}));
    EXPECT_EQ(Column(d.Table("DBCustomer"), "CustId"), QStringList({"C1001"}));
    EXPECT_EQ(Column(d.Table("DBCustomer"), "Balance"), QStringList({"10000"}));
    EXPECT_EQ(d.Table("DBFundSummary")->RecordCount(), 1);
}

TEST_F(StatementsTest, PasswordsNeverReachTheTables)
{
    TStatementBuilder b(Recorder, AccountRefs());
    const TStatementData d = b.BuildCustomerStatement(kDay - 40, kDay);
    // Looks at each cell as well as the column names, because a hash could also turn up under a
    // harmless heading.
    for (const TStatementSource& s : d.Sources) {
        EXPECT_EQ(s.Table->FindField(QStringLiteral("password")), nullptr) << s.Name.toStdString();
        for (int i = 0; i < s.Table->FieldCount(); ++i)
            for (const QString& v : Column(s.Table.get(), s.Table->Fields(i)->FieldName().toLatin1().constData())) {
                EXPECT_FALSE(v.contains(QLatin1String(kLoginHash)));
                EXPECT_FALSE(v.contains(QStringLiteral("root company secret")));
            }
    }
    // Shows that the customer table does have its columns, so the checks above did not pass merely
    // for lack of them.
    EXPECT_NE(d.Table("DBCustomer")->FindField(QStringLiteral("FirstName")), nullptr);
}

TEST_F(StatementsTest, QueriesCarryTheCustomerAndRange)
{
    TStatementBuilder b(Recorder, AccountRefs());
    b.BuildCustomerStatement(kDay - 40, kDay);
    const TCustFund_Query& f = Recorder.FundQuery;
    EXPECT_EQ(f.CustId, QStringLiteral("C1001"));
    EXPECT_EQ(f.CompId, QStringLiteral("D01"));
    EXPECT_EQ(f.SubCust, 1);
    // The fund query carries the customer's own type, whereas the history query below carries -1.
    EXPECT_EQ(f.CustiType, Customer.itype);
    EXPECT_EQ(f.stype, QString());
    EXPECT_EQ(f.dtStart, kDay - 40);
    EXPECT_EQ(f.dtEnd, kDay);
    const TCustBill_Query& h = Recorder.HistoryQuery;
    EXPECT_EQ(h.CustId, QStringLiteral("C1001"));
    EXPECT_EQ(h.CompId, QStringLiteral("D01"));
    EXPECT_EQ(h.CustiType, -1);
    EXPECT_EQ(h.subCust, 1);
    EXPECT_EQ(h.BillState, -1);
    EXPECT_EQ(h.dtStart, kDay - 40);
    EXPECT_EQ(h.dtEnd, kDay);
}

TEST_F(StatementsTest, HistorySortedWithLotsThenDisplayNames)
{
    TStatementBuilder b(Recorder, AccountRefs());
    const TStatementData d = b.BuildCustomerStatement(kDay - 40, kDay);
    TMemTable* t = d.Table("DBHistoryList");
    // Sorted by close time: the unlisted product's order closed first; it
    // keeps its code and has no lots. Lots come from the code, not the name.
    EXPECT_EQ(Column(t, "OPENBILLID"), QStringList({"B0900", "B1001"}));
    // Lots have to be worked out before the codes are replaced by display names, since products
    // are looked up by code.
    EXPECT_EQ(Column(t, "Symbol"), QStringList({"XAUUSD", "EUR/USD"}));
    EXPECT_EQ(Column(t, "TradeNum"), QStringList({"0", "1"}));
}

TEST_F(StatementsTest, OpenAndPendingOrders)
{
    // Added behind the session's own B2001 but opened earlier, so only sorting can bring it to the
    // top. Its lots are (300000 - 50000) / 100000 = 2.5.
    auto* early = OpenBills.AddBill(QStringLiteral("B3000"));
    early->Symbol = QStringLiteral("USDJPY");
    early->Amount = 300000;
    early->CloseAmount = 50000;
    early->dtOpen = kDay - 5;
    TStatementBuilder b(Recorder, AccountRefs());
    const TStatementData d = b.BuildCustomerStatement(kDay - 40, kDay);
    TMemTable* open = d.Table("DBCustBills");
    EXPECT_EQ(Column(open, "BillId"), QStringList({"B3000", "B2001"})) << "sorted by open time";
    EXPECT_EQ(Column(open, "Symbol"), QStringList({"USD/JPY", "EUR/USD"}));
    EXPECT_EQ(Column(open, "TradeNum"), QStringList({"2.5", "1"})) << "open amount less the closed part";
    TMemTable* pend = d.Table("DBCustPendBills");
    EXPECT_EQ(Column(pend, "Symbol"), QStringList({"USD/JPY"}));
    EXPECT_EQ(Column(pend, "TradeNum"), QStringList({"2"}));
    // Display names belong in the statement's tables only; the account's list must keep the code
    // for later lookups.
    EXPECT_EQ(OpenBills.GetItem(0)->Symbol, QStringLiteral("EURUSD")) << "the live list is not renamed";
}

TEST_F(StatementsTest, ActivityStatementFundsSortedAndNamed)
{
    TStatementBuilder b(Recorder, AccountRefs());
    const TStatementData d = b.BuildActivityStatement(kDay - 40, kDay);
    EXPECT_EQ(d.ReportName, QStringLiteral("kvx_RptCustTrade"));
    EXPECT_EQ(Names(d), QStringList({"DBCompany", "DBCustomer", "DBFundSummary", "DBFundList"}));
    TMemTable* t = d.Table("DBFundList");
    // Fund 3 stands last in the server's list but has the earliest time, so it moves to the front.
    EXPECT_EQ(Column(t, "FId"), QStringList({"3", "1", "2"}));
    // The middle entry has no symbol, and its name stays empty.
    EXPECT_EQ(Column(t, "Symbol"), QStringList({"USD/JPY", "", "EUR/USD"}));
}

TEST_F(StatementsTest, FailedQueriesLeaveMarkedEmptySources)
{
    Recorder.FailSummary = true;
    Recorder.FailHistory = true;
    TStatementBuilder b(Recorder, AccountRefs());
    const TStatementData d = b.BuildCustomerStatement(kDay - 40, kDay);
    // A failed query doesn't stop the build: its source is still there, marked as failed and
    // without rows.
    EXPECT_EQ(d.FailedSources(), QStringList({"DBFundSummary", "DBHistoryList"}));
    EXPECT_TRUE(d.Table("DBHistoryList")->IsEmpty());
    EXPECT_NE(d.Table("DBHistoryList")->FindField(QStringLiteral("TradeNum")), nullptr) << "columns stay";
    // Open orders come from the account and not from a query, so they are unaffected.
    EXPECT_EQ(d.Table("DBCustBills")->RecordCount(), 1);
    // The builder uses the recorder by reference, so the flag takes effect on the same builder.
    // FailSummary is still set, which is why both sources are listed.
    Recorder.FailFunds = true;
    EXPECT_EQ(b.BuildActivityStatement(kDay - 40, kDay).FailedSources(), QStringList({"DBFundSummary", "DBFundList"}));
}

TEST_F(StatementsTest, NoOpenPositionsGivesAnEmptySource)
{
    OpenBills.Clear();
    TStatementAccount a = AccountRefs();
    TStatementBuilder b(Recorder, a);
    const TStatementData d = b.BuildCustomerStatement(kDay - 40, kDay);
    ASSERT_NE(d.Table("DBCustBills"), nullptr);
    EXPECT_TRUE(d.Table("DBCustBills")->IsEmpty());
    // A list without orders still gives an open table with no rows, so a report can tell it from a
    // source that is absent.
    EXPECT_TRUE(d.Table("DBCustBills")->Active());
}

TEST(StatementTemplate, FileName)
{
    // The name is put together from the directory, a slash, the report name and the ending
    // _cs.dat.
    EXPECT_EQ(TStatementBuilder::TemplateFileName(QStringLiteral("/opt/vq"), QStringLiteral("kvx_RptCustSingle")),
        QStringLiteral("/opt/vq/kvx_RptCustSingle_cs.dat"));
}
