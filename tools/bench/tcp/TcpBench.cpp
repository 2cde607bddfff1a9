// Frame and request-layer costs: splitting and expanding quote frames against
// bare zlib with one reused inflate state, one large message in small reads against one read, and the
// request round trip against the simulated server on loopback.
#include "UFrameCodec.h"
#include "UFrameInflater.h"
#include "UFrameSplitter.h"
#include "UIPClientTrading.h"
#include "USimServer.h"

#include <QCoreApplication>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <zlib.h>

namespace {

constexpr int QuoteFrames = 100000;
constexpr int TickLen = 45;

// A quote push: 5-byte header, then one to three ticks.
QByteArray QuoteMessage(int i)
{
    QByteArray m(5 + TickLen * (1 + i % 3), '\0');
    qToLittleEndian<quint16>(401, m.data());
    for (qsizetype at = 5; at < m.size(); at += TickLen) {
        std::snprintf(m.data() + at, 9, "SYM%04d", i % 40);
        const double bid = 1.1 + (i % 997) * 1e-5;
        std::memcpy(m.data() + at + 8, &bid, 8);
        const quint32 t = 1700000000u + quint32(i);
        std::memcpy(m.data() + at + 40, &t, 4);
    }
    return m;
}

struct TQuoteStream
{
    QByteArray Stream;         // every frame back to back, as read from the socket
    QList<QByteArray> Bodies;  // the packed bodies alone
    QList<qsizetype> PlainLens;
};

const TQuoteStream& Quotes()
{
    static const TQuoteStream s = [] {
        TQuoteStream q;
        for (int i = 0; i < QuoteFrames; ++i) {
            const QByteArray plain = QuoteMessage(i);
            QByteArray body;
            PackFrameBody(plain, body);
            q.Stream += body + "SendOK";
            q.Bodies.append(body);
            q.PlainLens.append(plain.size());
        }
        return q;
    }();
    return s;
}

// A stream as the socket delivers it: owned arrays of at most Size bytes.
QList<QByteArray> Pieces(const QByteArray& stream, qsizetype size)
{
    QList<QByteArray> reads;
    for (qsizetype at = 0; at < stream.size(); at += size)
        reads.append(stream.mid(at, size));
    return reads;
}

void SplitAndExpandQuotes(benchmark::State& state)
{
    // The socket hands over reads of up to 64 KB.
    static const QList<QByteArray> reads = Pieces(Quotes().Stream, 64 * 1024);
    qsizetype plain = 0;
    for (qsizetype len : Quotes().PlainLens)
        plain += len;
    bool right = true;
    for (auto _ : state) {
        TFrameSplitter splitter;
        TFrameInflater inflater;
        QList<QByteArray> frames;
        qsizetype bytes = 0;
        for (const QByteArray& read : reads) {
            splitter.Feed(read, frames);
            // As the client dispatches: each message expanded, handed on and
            // dropped before the next.
            while (!frames.isEmpty()) {
                QByteArray message = frames.takeFirst();
                right &= inflater.Expand(message, TFrameSplitter::DefaultMaxPending);
                bytes += message.size();
            }
        }
        right &= bytes == plain;
        benchmark::DoNotOptimize(bytes);
    }
    if (!right)
        state.SkipWithError("the frames did not expand to the messages sent");
    state.SetItemsProcessed(state.iterations() * QuoteFrames);
}

// The baseline: bare zlib expanding the same bodies with one inflate state
// reset per message, as a connection does, into one output buffer.
void ZlibReusedStateQuotes(benchmark::State& state)
{
    const TQuoteStream& q = Quotes();
    QByteArray out(4096, Qt::Uninitialized);
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK) {
        state.SkipWithError("inflateInit failed");
        return;
    }
    bool right = true;
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < q.Bodies.size(); ++i) {
            const QByteArray& b = q.Bodies[i];
            inflateReset(&zs);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.constData() + 4));
            zs.avail_in = uInt(b.size() - 4);
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(q.PlainLens[i]);
            right &= inflate(&zs, Z_FINISH) == Z_STREAM_END && qsizetype(zs.total_out) == q.PlainLens[i];
            bytes += qsizetype(zs.total_out);
        }
        benchmark::DoNotOptimize(bytes);
    }
    inflateEnd(&zs);
    if (!right)
        state.SkipWithError("a body did not expand to its length");
    state.SetItemsProcessed(state.iterations() * QuoteFrames);
}

void LargeMessageInPieces(benchmark::State& state)
{
    const qsizetype piece = state.range(0);
    const qsizetype size = state.range(1) * 1024 * 1024;
    // A large message on the wire is a packed body: bytes that look random.
    const QByteArray message = [size] {
        QByteArray m(size, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : m) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x >> 24);
        }
        return m.replace("SendOK", "SendOk") + "SendOK";
    }();
    const QList<QByteArray> reads = Pieces(message, piece);
    TFrameSplitter splitter; // one per connection, as in the client
    for (auto _ : state) {
        QList<QByteArray> frames;
        for (const QByteArray& read : reads)
            splitter.Feed(read, frames);
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(state.iterations() * message.size());
}

// The server runs on its own thread so the client's wait sees a real peer.
class TServerThread final
{
public:
    TServerThread()
    {
        FServer = new TSimServer;
        FServer->moveToThread(&FThread);
        FThread.start();
        QMetaObject::invokeMethod(
            FServer, [this] { FServer->Listen(TSimServer::svTrade, 0, {QHostAddress(QStringLiteral("127.0.0.1"))}); },
            Qt::BlockingQueuedConnection);
    }
    ~TServerThread()
    {
        QMetaObject::invokeMethod(FServer, [this] { delete FServer; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }
    quint16 Port() const { return FServer->Port(TSimServer::svTrade); }

private:
    QThread FThread;
    TSimServer* FServer;
};

void RequestRoundTrip(benchmark::State& state)
{
    TServerThread server;
    TIPClientTrading client;
    client.RemoteHost = QStringLiteral("127.0.0.1");
    client.RemotePort = server.Port();
    client.Compressed = true;
    client.SetConnected(true);
    if (!client.IsConnected()) {
        state.SkipWithError("no connection to the simulated server");
        return;
    }
    const QByteArray payload(200, 'p');
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        quint16 code = 0;
        QByteArray reply;
        if (!client.SendAndWait(1234, payload, code, reply)) {
            state.SkipWithError("request failed");
            break;
        }
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(dt.count());
        samples.push_back(dt.count() * 1e6);
    }
    if (!samples.empty()) {
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        state.counters["median_us"] = samples[samples.size() / 2];
    }
}

// Repetitions: the summary takes the fastest of each, which filters out the
// noise of a shared machine.
BENCHMARK(SplitAndExpandQuotes)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(ZlibReusedStateQuotes)->Unit(benchmark::kMillisecond)->Repetitions(9);
// A whole 1 MB message in one read, in 1 KB reads, and 4 MB in 1 KB reads.
BENCHMARK(LargeMessageInPieces)
    ->Args({1 << 30, 1})
    ->Args({1024, 1})
    ->Args({1024, 4})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
BENCHMARK(RequestRoundTrip)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Prints the figures against their baselines measured in the same run.
class TSummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                Failed = true;
            if (r.run_type != Run::RT_Iteration)
                continue;
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find("/repeats:"));
            const auto known = Times.find(name);
            if (known == Times.end() || r.GetAdjustedRealTime() < known->second)
                Times[name] = r.GetAdjustedRealTime();
            const auto it = r.counters.find("median_us");
            if (it != r.counters.end())
                MedianUs = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Summary() const
    {
        const double split = Times.at("SplitAndExpandQuotes"), zlib = Times.at("ZlibReusedStateQuotes");
        std::printf("\nsplit+expand / zlib with one reused inflate state: %.2fx (goal <= 1.5x)\n", split / zlib);
        const double one = Times.at("LargeMessageInPieces/1073741824/1");
        const double small = Times.at("LargeMessageInPieces/1024/1"), four = Times.at("LargeMessageInPieces/1024/4");
        std::printf("1 MB message: one read %.1f us, 1 KB reads %.1f us, ratio %.2f (goal: about 1)\n", one, small,
                    small / one);
        std::printf("4 MB in 1 KB reads / 1 MB in 1 KB reads: %.2f (linear: about 4)\n", four / small);
        std::printf("request round trip median: %.1f us (goal < 1000 us)\n", MedianUs);
    }

    std::map<std::string, double> Times;
    double MedianUs = 0;
    bool Failed = false; // a run stopped with an error
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Times.count("SplitAndExpandQuotes") && reporter.Times.count("ZlibReusedStateQuotes") &&
        reporter.Times.count("LargeMessageInPieces/1073741824/1") && reporter.Times.count("LargeMessageInPieces/1024/1") &&
        reporter.Times.count("LargeMessageInPieces/1024/4"))
        reporter.Summary();
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
