#pragma once
// The data side of the two account statements: the queries, the in-memory
// tables the report reads ("DBCompany", "DBCustomer", ...), their order,
// sorting, lots and display names. The data module's ShowCustomerStatement
// and ShowActivityStatement call TStatementBuilder; showing the report is
// left to a TStatementView, which the user interface implements.

#include "UMemTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCompanyItem;
class TCustBill_Query;
class TCustBills;
class TCustFund_Query;
class TCustFunds;
class TCustFundSumms;
class TCustHistorys;
class TCustomerItem;
class TProducts;

// The server queries a statement needs; the session answers them.
class TStatementQueries {
public:
    virtual ~TStatementQueries() = default;
    virtual bool QueryFundSummary(const TCustFund_Query& Query, TCustFundSumms& List) = 0;
    virtual bool QueryFunds(const TCustFund_Query& Query, TCustFunds& List) = 0;
    virtual bool QueryHistory(const TCustBill_Query& Query, TCustHistorys& List) = 0;
};

// Forwards the queries to a session object with methods of the same names.
template <class TSession>
class TSessionStatementQueries final : public TStatementQueries {
public:
    explicit TSessionStatementQueries(TSession& Session) : FSession(Session) { }
    bool QueryFundSummary(const TCustFund_Query& Q, TCustFundSumms& L) override { return FSession.QueryFundSummary(Q, L); }
    bool QueryFunds(const TCustFund_Query& Q, TCustFunds& L) override { return FSession.QueryFunds(Q, L); }
    bool QueryHistory(const TCustBill_Query& Q, TCustHistorys& L) override { return FSession.QueryHistory(Q, L); }

private:
    TSession& FSession;
};

struct TStatementSource {
    QString Name;
    std::unique_ptr<TMemTable> Table;
    // The query behind it failed: the table is empty for that reason.
    bool Failed = false;
};

struct TStatementData {
    QString ReportName;
    double FromDate = 0; // date-time
    double ToDate = 0; // date-time
    std::vector<TStatementSource> Sources;

    TMemTable* Table(const QString& Name) const;
    QStringList FailedSources() const;
};

// Shows a built statement: the preview, or the designer in design mode.
// Returns when that window is closed.
class TStatementView {
public:
    virtual ~TStatementView() = default;
    virtual void ShowStatement(TStatementData& Data, bool DesignMode) = 0;
};

// The account a statement is printed for; nothing is owned.
struct TStatementAccount {
    TCompanyItem* RootCompany = nullptr;
    TCustomerItem* Customer = nullptr;
    TCustBills* OpenBills = nullptr;
    TCustBills* PendBills = nullptr;
    TProducts* Products = nullptr;
};

class TStatementBuilder final {
public:
    static constexpr const char* kCustomerReport = "kvx_RptCustSingle";
    static constexpr const char* kActivityReport = "kvx_RptCustTrade";

    TStatementBuilder(TStatementQueries& Queries, const TStatementAccount& Account);

    TStatementData BuildCustomerStatement(double FromDate, double ToDate);
    TStatementData BuildActivityStatement(double FromDate, double ToDate);

    // Build, show and free the statement's data.
    void ShowCustomerStatement(double FromDate, double ToDate, TStatementView& View, bool DesignMode);
    void ShowActivityStatement(double FromDate, double ToDate, TStatementView& View, bool DesignMode);

    void FillFundQuery(double FromDate, double ToDate, TCustFund_Query& Query) const;
    void FillHistoryQuery(double FromDate, double ToDate, TCustBill_Query& Query) const;

    // The template file of a report: in the program folder, the report name
    // followed by "_cs.dat".
    static QString TemplateFileName(const QString& ProgramDir, const QString& ReportName);

private:
    TStatementSource CompanySource() const;
    TStatementSource CustomerSource() const;
    TStatementSource FundSummarySource(double FromDate, double ToDate);
    TStatementSource FundListSource(double FromDate, double ToDate);
    TStatementSource HistorySource(double FromDate, double ToDate);
    TStatementSource BillSource(const QString& Name, TCustBills* Bills, bool Open);
    void ApplyLotsAndNames(TMemTable& Table, bool Lots, bool SubtractClosed) const;

    TStatementQueries& FQueries;
    TStatementAccount FAccount;
};

// A table with these columns, opened; password columns are left out so a
// secret never reaches a report or its exports.
std::unique_ptr<TMemTable> MakeStatementTable(const TFieldDefs& Defs);
