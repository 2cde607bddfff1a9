// A large statement end to end: 10,000 closed orders and 5,000 fund
// movements built into tables, prepared into pages and exported to CSV and
// HTML, against the baseline of writing the same tables to CSV directly.
#include "UCompanys.h"
#include "UCustBills.h"
#include "UCustFunds.h"
#include "UCustHistorys.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "URptBuiltIn.h"
#include "URptDataSource.h"
#include "URptEngine.h"
#include "URptExport.h"
#include "UStatements.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kHistoryRows = 10000;
constexpr int kFundRows = 5000;
// End of the statement period. Rows are dated at most 9.6 before it, so they all fall inside the
// 30 that BuildData asks for.
constexpr double kDay = 46000.0;

// Stands in for the server: it ignores the query arguments and fills the list at once with
// generated rows that are the same on every call.
class TBigQueries final : public TStatementQueries {
public:
    bool QueryFundSummary(const TCustFund_Query&, TCustFundSumms& L) override
    {
        static_cast<TCustFundSummItem*>(L.Add())->Balance_Start = 10000;
        return true;
    }
    bool QueryFunds(const TCustFund_Query&, TCustFunds& L) override
    {
        for (int i = 0; i < kFundRows; ++i) {
            auto* f = static_cast<TCustFundItem*>(L.Add());
            f->FID = i;
            f->BILLID = QStringLiteral("B%1").arg(i);
            f->SYMBOL = i % 2 ? QStringLiteral("EURUSD") : QStringLiteral("USDJPY");
            // Runs through -3 to 3 times 123.45, so deposits, withdrawals and zero amounts all
            // occur, between -370.35 and 370.35.
            f->AMOUNT = (i % 7 - 3) * 123.45;
            f->DTLOG = kDay - (i % 97) * 0.1;
        }
        return true;
    }
    bool QueryHistory(const TCustBill_Query&, TCustHistorys& L) override
    {
        for (int i = 0; i < kHistoryRows; ++i) {
            auto* h = static_cast<TCustHistoryItem*>(L.Add());
            h->OPENBILLID = QStringLiteral("H%1").arg(i);
            h->SYMBOL = i % 2 ? QStringLiteral("EURUSD") : QStringLiteral("USDJPY");
            h->AMOUNT = 100000 * (1 + i % 5);
            // The close price moves twice as fast as the open price: row 0 has 1.1 for both, row
            // 9999 has 1.109999 and 1.119998.
            h->OPENPRICE = 1.1 + i * 1e-6;
            h->CLOSEPRICE = 1.1 + i * 2e-6;
            h->CLOSEDT = kDay - (i % 89) * 0.1;
            // Set independently of the prices and amount, cycling from -52.5 to 52.5.
            h->MTMPL = (i % 11 - 5) * 10.5;
        }
        return true;
    }
};

// Owns everything the statement builder refers to. Refs hands out pointers into this object, so it
// must outlive any builder made from them.
struct TAccount {
    TAccount()
    {
        Customer.CustId = QStringLiteral("C1001");
        Root.CName = QStringLiteral("Bench Dealing");
        for (const char* s : {"EURUSD", "USDJPY"}) {
            auto* p = static_cast<TProductItem*>(Products.Add());
            p->Symbol = QString::fromLatin1(s);
            // Puts a slash after the third letter: EURUSD becomes EUR/USD.
            p->sName = p->Symbol.left(3) + QLatin1Char('/') + p->Symbol.mid(3);
            p->DAmount = 100000;
        }
    }
    TStatementAccount Refs()
    {
        return {&Root, &Customer, &OpenBills, &PendBills, &Products};
    }
    TCompanyItem Root;
    TCustomerItem Customer;
    // Nothing here adds to either bill list; the volume comes from the history and fund rows.
    TCustBills OpenBills{false};
    TCustBills PendBills{true};
    TProducts Products;
};

// The customer statement's built-in layout with the activity statement's
// fund band added, so every table of the data prints.
const TRptTemplate& BenchLayout()
{
    // Built once, on the first call. That call comes from inside a timed loop, so one pass of the
    // first benchmark to use the layout also pays for building it.
    static const TRptTemplate t = [] {
        TRptTemplate l = RptBuiltInStatement(QLatin1String(TStatementBuilder::kCustomerReport));
        // Its first and last bands are dropped, since the customer layout keeps its own: T,x,F and
        // T,y,z,F combine to T,x,y,z,F.
        const TRptTemplate a = RptBuiltInStatement(QLatin1String(TStatementBuilder::kActivityReport));
        // Between the title and the page footer.
        l.Bands.insert(l.Bands.end() - 1, a.Bands.begin() + 1, a.Bands.end() - 1);
        return l;
    }();
    return t;
}

// Builds both statements for the same period and moves the fund table from the activity statement
// into the customer one. The rest of the activity data is discarded, though its cost is still
// measured.
TStatementData BuildData(TAccount& A)
{
    TBigQueries q;
    TStatementBuilder b(q, A.Refs());
    TStatementData d = b.BuildCustomerStatement(kDay - 30, kDay);
    TStatementData act = b.BuildActivityStatement(kDay - 30, kDay);
    // Relies on the fund list being the last source of the activity statement.
    d.Sources.push_back(std::move(act.Sources.back())); // DBFundList
    return d;
}

void SetPeak(benchmark::State& State)
{
    // On Linux ru_maxrss is in kilobytes. It is a high-water mark for the whole process and never
    // falls, so a benchmark also reports the peak of those that ran before it.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    State.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_Statement_BuildTables(benchmark::State& State)
{
    TAccount a;
    for (auto _ : State) {
        TStatementData d = BuildData(a);
        benchmark::DoNotOptimize(d.Sources.size());
    }
    SetPeak(State);
}

void BM_Statement_Prepare(benchmark::State& State)
{
    TAccount a;
    // Built outside the loop, so the timing covers only wrapping the tables as report sources,
    // creating the engine and preparing the pages.
    TStatementData d = BuildData(a);
    size_t pages = 0;
    for (auto _ : State) {
        TRptDataSources s;
        for (TStatementSource& src : d.Sources)
            s.Add(TRptDataSource::FromDataSet(src.Name, *src.Table));
        TRptEngine e(BenchLayout(), s);
        pages = e.Prepare().Pages.size();
    }
    State.counters["pages"] = double(pages);
    SetPeak(State);
}

void BM_Statement_EndToEndCsvHtml(benchmark::State& State)
{
    TAccount a;
    qint64 bytes = 0;
    for (auto _ : State) {
        // Everything is rebuilt in each pass, so the time spans the full path from generated rows
        // to both exports.
        TStatementData d = BuildData(a);
        TRptDataSources s;
        for (TStatementSource& src : d.Sources)
            s.Add(TRptDataSource::FromDataSet(src.Name, *src.Table));
        TRptEngine e(BenchLayout(), s);
        const TRptPrepared r = e.Prepare();
        TRptExport x;
        bytes = x.ToCsv(r).size() + x.ToHtml(r).size();
    }
    State.counters["export_MB"] = double(bytes) / 1e6;
    SetPeak(State);
}

// Baseline: the same tables straight to CSV, no layout and no pages.
void BM_Baseline_TablesToCsv(benchmark::State& State)
{
    TAccount a;
    qint64 bytes = 0;
    for (auto _ : State) {
        TStatementData d = BuildData(a);
        QString out;
        // Walks each table with its own cursor, joins the fields with semicolons and ends every
        // row with CRLF.
        for (TStatementSource& src : d.Sources)
            for (src.Table->First(); !src.Table->Eof(); src.Table->Next()) {
                QStringList f;
                for (int i = 0; i < src.Table->FieldCount(); ++i)
                    f << src.Table->Fields(i)->AsString();
                out += f.join(u';') + QStringLiteral("\r\n");
            }
        // The conversion gives a size in bytes rather than UTF-16 units, and its cost belongs to
        // the baseline.
        bytes = out.toUtf8().size();
    }
    State.counters["export_MB"] = double(bytes) / 1e6;
    SetPeak(State);
}

// Benchmarks run in the order registered here, so the baseline's peak memory is taken before the
// report engine has run.
BENCHMARK(BM_Baseline_TablesToCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statement_BuildTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statement_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statement_EndToEndCsvHtml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
