// Decoding speed of the binary record format: 10,000 order-like records of
// 40 fields read through TQMCollection::ReadFromBuf, against a hand-written
// reader of the same bytes in the same run.

#include "UQMCollection.h"
#include "UTextCodec.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Both benchmarks count this many records per pass, and main divides by it for the rates, so the
// data and the figures change together.
constexpr int kRecords = 10000;

// Wire order F01..F40: groups of string, int32, double, int32, double or
// date-time.
class TBenchOrder final : public TQMCollectionItem {
    // StaticProps, defined after the class, supplies the property table for this record.
    VEL_RECORD(TBenchOrder)
public:
    using TQMCollectionItem::TQMCollectionItem;
    // The five-field pattern repeats eight times, which gives 8 strings, 16 ints and 16 doubles.
    // Date-times are plain doubles in memory; only the property table tells them apart.
    QString F01;
    int32_t F02 = 0;
    double F03 = 0;
    int32_t F04 = 0;
    double F05 = 0;
    QString F06;
    int32_t F07 = 0;
    double F08 = 0;
    int32_t F09 = 0;
    double F10 = 0;
    QString F11;
    int32_t F12 = 0;
    double F13 = 0;
    int32_t F14 = 0;
    double F15 = 0;
    QString F16;
    int32_t F17 = 0;
    double F18 = 0;
    int32_t F19 = 0;
    double F20 = 0;
    QString F21;
    int32_t F22 = 0;
    double F23 = 0;
    int32_t F24 = 0;
    double F25 = 0;
    QString F26;
    int32_t F27 = 0;
    double F28 = 0;
    int32_t F29 = 0;
    double F30 = 0;
    QString F31;
    int32_t F32 = 0;
    double F33 = 0;
    int32_t F34 = 0;
    double F35 = 0;
    QString F36;
    int32_t F37 = 0;
    double F38 = 0;
    int32_t F39 = 0;
    double F40 = 0;
};

// The entries must stay in the order and types that THandReader::Order reads: string, int, double,
// int, double per group. Changing a field here means changing the hand-written reader and
// THandOrder as well.
const TPropTable& TBenchOrder::StaticProps()
{
    static const TPropTable t {
        PropField<&TBenchOrder::F01>("F01"),
        PropField<&TBenchOrder::F02>("F02"),
        PropField<&TBenchOrder::F03>("F03"),
        PropField<&TBenchOrder::F04>("F04"),
        PropDateTime<&TBenchOrder::F05>("F05"),
        PropField<&TBenchOrder::F06>("F06"),
        PropField<&TBenchOrder::F07>("F07"),
        PropField<&TBenchOrder::F08>("F08"),
        PropField<&TBenchOrder::F09>("F09"),
        PropField<&TBenchOrder::F10>("F10"),
        PropField<&TBenchOrder::F11>("F11"),
        PropField<&TBenchOrder::F12>("F12"),
        PropField<&TBenchOrder::F13>("F13"),
        PropField<&TBenchOrder::F14>("F14"),
        PropDateTime<&TBenchOrder::F15>("F15"),
        PropField<&TBenchOrder::F16>("F16"),
        PropField<&TBenchOrder::F17>("F17"),
        PropField<&TBenchOrder::F18>("F18"),
        PropField<&TBenchOrder::F19>("F19"),
        PropField<&TBenchOrder::F20>("F20"),
        PropField<&TBenchOrder::F21>("F21"),
        PropField<&TBenchOrder::F22>("F22"),
        PropField<&TBenchOrder::F23>("F23"),
        PropField<&TBenchOrder::F24>("F24"),
        PropDateTime<&TBenchOrder::F25>("F25"),
        PropField<&TBenchOrder::F26>("F26"),
        PropField<&TBenchOrder::F27>("F27"),
        PropField<&TBenchOrder::F28>("F28"),
        PropField<&TBenchOrder::F29>("F29"),
        PropField<&TBenchOrder::F30>("F30"),
        PropField<&TBenchOrder::F31>("F31"),
        PropField<&TBenchOrder::F32>("F32"),
        PropField<&TBenchOrder::F33>("F33"),
        PropField<&TBenchOrder::F34>("F34"),
        PropDateTime<&TBenchOrder::F35>("F35"),
        PropField<&TBenchOrder::F36>("F36"),
        PropField<&TBenchOrder::F37>("F37"),
        PropField<&TBenchOrder::F38>("F38"),
        PropField<&TBenchOrder::F39>("F39"),
        PropField<&TBenchOrder::F40>("F40"),
    };
    return t;
}

// MakeRecords picks from these modulo 8, so the number of entries and that constant belong
// together. The texts are plain ASCII, which keeps THandReader::Str on its Latin-1 path.
const char* const kTexts[] = { "EURUSD", "B20261218000123", "", "GBPUSD", "manual close at market", "MO", "XAUUSD",
    "demo-account-0042" };

// Fills the fields through the property table and serializes the list once. The counter s runs
// over the strings and n over the numbers. In record 3, F01 takes kTexts[3], F02 gets 3 * 1 = 3,
// F03 gets 3 + 1/8 = 3.125 and F04 gets 3 * 3 = 9. The largest int, F39 of the last record, is
// 9999 * 31 = 309969, well inside int32.
QByteArray MakeRecords()
{
    TQMCollection list(TQMItemClass::Of<TBenchOrder>());
    for (int r = 0; r < kRecords; ++r) {
        TQMCollectionItem* item = list.Add();
        int s = 0, n = 0;
        for (const TPropInfo& p : item->Props()) {
            if (p.IsString())
                p.SetStr(*item, QString::fromLatin1(kTexts[(r + s++) % 8]));
            else if (p.IsIntegral())
                p.SetInt(*item, int64_t(r) * (n++ + 1));
            else
                p.SetFloat(*item, r + (n++) / 8.0);
        }
    }
    // Generous scratch space: ints, doubles and string lengths take 64 + 128 + 32 bytes per
    // record, so with the texts the whole list needs about 3 MB of these 16 MiB.
    QByteArray bytes(1 << 24, '\0');
    qsizetype len = 0;
    if (!list.WriteToBuf(bytes.data(), bytes.size(), len))
        std::abort();
    bytes.truncate(len);
    return bytes;
}

// Built on the first call and then shared, so both benchmarks decode identical bytes. Each fetches
// them before its timed loop, which keeps the building out of the figures.
const QByteArray& Records()
{
    static const QByteArray bytes = MakeRecords();
    return bytes;
}

// ---- the hand-written reader --------------------------------------------------

struct THandOrder {
    // Sized for eight groups of one string, two ints and two doubles; Order fills the arrays
    // without a bounds check of their own.
    QString S[8];
    int32_t I[16];
    double D[16];
};

// A cursor over borrowed bytes, which must outlive the reader. Each read checks the remaining
// length before it advances and returns false when the bytes run out; a failed Str or Order may
// already have consumed part of its input.
class THandReader {
public:
    THandReader(const char* p, qsizetype n) : FP(p), FEnd(p + n) { }
    bool AtEnd() const { return FP >= FEnd; }

    bool Int(int32_t& v)
    {
        if (FEnd - FP < 4)
            return false;
        // Strings of any length come before the numbers, so FP may be unaligned; memcpy avoids an
        // unaligned int access.
        std::memcpy(&v, FP, 4);
        v = qFromLittleEndian(v);
        FP += 4;
        return true;
    }
    bool Dbl(double& v)
    {
        if (FEnd - FP < 8)
            return false;
        // The byte order is fixed on the integer bits, and only the finished pattern is copied
        // into the double.
        uint64_t bits;
        std::memcpy(&bits, FP, 8);
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, 8);
        FP += 8;
        return true;
    }
    bool Str(QString& v)
    {
        int32_t n;
        if (!Int(n))
            return false;
        // A zero or negative length yields an empty string and consumes just the four length
        // bytes. This also keeps a negative n away from the pointer arithmetic below.
        if (n <= 0) {
            v.clear();
            return true;
        }
        if (FEnd - FP < n)
            return false;
        // ASCII bytes read the same in Latin-1, so the codec is needed only when a byte of 0x80 or
        // above turns up; the scan stops at the first one.
        bool ascii = true;
        for (int32_t i = 0; i < n && ascii; ++i)
            ascii = static_cast<unsigned char>(FP[i]) < 0x80;
        v = ascii ? QString::fromLatin1(FP, n) : DecodeAnsi(FP, n);
        FP += n;
        return true;
    }
    bool Order(THandOrder& o)
    {
        // i and d run on across the groups: the second group fills S[1], I[2], D[2], I[3] and
        // D[3]. The || chain stops at the first failed read and leaves the rest of the order
        // unfilled.
        int i = 0, d = 0;
        for (int g = 0; g < 8; ++g)
            if (!Str(o.S[g]) || !Int(o.I[i++]) || !Dbl(o.D[d++]) || !Int(o.I[i++]) || !Dbl(o.D[d++]))
                return false;
        return true;
    }

private:
    const char* FP;
    const char* FEnd;
};

// One list serves all iterations, so whatever ReadFromBuf does with the records of the previous
// pass counts towards its time.
void BM_QMCollectionReadFromBuf(benchmark::State& state)
{
    const QByteArray& bytes = Records();
    TQMCollection list(TQMItemClass::Of<TBenchOrder>());
    for (auto _ : state) {
        if (!list.ReadFromBuf(bytes.constData(), bytes.size(), true))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Allocating and deleting every order is part of the timed work.
void BM_HandWrittenReader(benchmark::State& state)
{
    const QByteArray& bytes = Records();
    for (auto _ : state) {
        std::vector<THandOrder*> orders;
        orders.reserve(kRecords);
        THandReader r(bytes.constData(), bytes.size());
        while (!r.AtEnd()) {
            auto* o = new THandOrder;
            // Stored before it is read, so an order that fails halfway is still deleted after the
            // break.
            orders.push_back(o);
            if (!r.Order(*o)) {
                state.SkipWithError("read failed");
                break;
            }
        }
        benchmark::DoNotOptimize(orders.size());
        for (THandOrder* o : orders)
            delete o;
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// main looks the results up by these function names, so a rename has to be repeated there.
BENCHMARK(BM_QMCollectionReadFromBuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenReader)->Unit(benchmark::kMillisecond);

// Keeps each run's CPU time per iteration (steadier than wall time on a
// shared machine) so the ratio can be printed.
class TRatioReporter final : public benchmark::ConsoleReporter {
public:
    // Aggregate rows and failed runs are left out, so a failed benchmark has no entry and main
    // prints no ratio. With repetitions the last one wins.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                FTimes[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // CPU time per iteration by function name, in the unit set at registration, which is
    // milliseconds for both.
    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto qm = reporter.FTimes.find("BM_QMCollectionReadFromBuf");
    const auto hand = reporter.FTimes.find("BM_HandWrittenReader");
    if (qm != reporter.FTimes.end() && hand != reporter.FTimes.end() && hand->second > 0) {
        const double ratio = qm->second / hand->second;
        // The times are in milliseconds, hence the 1e3: 10,000 records in 5 ms come out as
        // 2,000,000 per second.
        std::printf("records per second: list %.0f, hand-written %.0f\n", kRecords / (qm->second / 1e3),
            kRecords / (hand->second / 1e3));
        // The verdict is only printed; the exit code stays 0 even when the ratio is over the goal.
        std::printf("ratio list/hand-written: %.2f (goal <= 3.00) %s\n", ratio, ratio <= 3.0 ? "OK" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
