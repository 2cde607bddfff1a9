// The main window under a live quote stream, painting for real: logged in
// to the simulated server (on its own thread, so its work is not the
// window's) with 200 products, the server pushes 1,000 ticks a second for
// 5 s. Every event the GUI thread handles is timed at the dispatcher
// (QApplication::notify), paints and layouts included; a 5 ms probe timer
// measures how late the event loop serves it. The run with 1,000 open
// orders is compared with the same run without orders, in the same program.
//
// Under an X server (xvfb-run) the window paints through xcb; otherwise the
// offscreen platform paints into its backing store. Either way the paint
// events are counted per widget, so a run that paints nothing shows.

#include "ToolsUtils.h"
#include "UAppDM.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UExplorer.h"
#include "UPriceMath.h"
#include "UProducts.h"
#include "UQMOrderGridS.h"
#include "UQMRateGrid.h"
#include "USimAccount.h"
#include "USimFullAccount.h"
#include "USimServer.h"
#include "USimTradeTable.h"
#include "USoftDistribution.h"
#include "UTickContainer.h"
#include "UTickRec.h"
#include "UTickUpdateObserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kProducts = 200;
constexpr int kOpenBills = 1000;
constexpr int kTicksPerSecond = 1000;
constexpr int kWarmUpMs = 1000;
constexpr int kRunMs = 5000;
// Run divides this by 1,000,000 to get the timer's interval of 5 ms, and subtracts it from each
// measured gap to get the lag.
constexpr qint64 kProbeNs = 5'000'000;

// Times every event the GUI thread dispatches. Only the outermost dispatch
// counts towards busy time: a paint runs inside the update request that
// caused it. Recording is switched on and off on the GUI thread.
class TTimedApp final : public QApplication {
public:
    using QApplication::QApplication;

    bool Recording = false;
    qint64 BusyNs = 0;
    std::map<QEvent::Type, qint64> NsByType;
    std::map<QEvent::Type, int> CountByType;
    // By event kind and the receiver's class.
    std::map<std::pair<QEvent::Type, const char*>, qint64> NsByReceiver;
    struct TPaintFigures {
        int Count = 0;
        qint64 Ns = 0;
        qint64 Pixels = 0; // area painted
    };
    std::unordered_map<QObject*, TPaintFigures> Paints;

    void Reset()
    {
        // Clears the figures only. Recording and the nesting depth stay as they are, so call this
        // between dispatches, as Run does.
        BusyNs = 0;
        NsByType.clear();
        CountByType.clear();
        NsByReceiver.clear();
        Paints.clear();
    }

    bool notify(QObject* Receiver, QEvent* Event) override
    {
        // The server's thread dispatches through here too; only the GUI
        // thread is measured.
        if (!Recording || QThread::currentThread() != thread())
            return QApplication::notify(Receiver, Event);
        const QEvent::Type type = Event->type();
        if (type == QEvent::Paint) {
            // Paints run inside an update request: timed on their own too.
            ++FDepth;
            // The depth is already raised here, so whatever is dispatched from inside this paint
            // counts as nested and is not timed again.
            QElapsedTimer paint;
            paint.start();
            const bool r = QApplication::notify(Receiver, Event);
            TPaintFigures& p = Paints[Receiver];
            ++p.Count;
            p.Ns += paint.nsecsElapsed();
            // The rectangles of a region don't overlap, so their areas add up: 100 x 20 and 50 x
            // 10 give 2,500 pixels. The cast makes the product 64-bit.
            for (const QRect& r : static_cast<QPaintEvent*>(Event)->region())
                p.Pixels += qint64(r.width()) * r.height();
            if (--FDepth == 0) {
                BusyNs += p.Ns;
                NsByType[type] += p.Ns;
                ++CountByType[type];
            }
            return r;
        }
        // An update request arriving at depth 0 is timed and raises the depth to 1. A layout
        // request sent while it runs sees 1 and is only passed on, since its time is already
        // inside the outer measurement.
        if (FDepth++ > 0) {
            const bool r = QApplication::notify(Receiver, Event);
            --FDepth;
            return r;
        }
        // Taken before the dispatch, because handling the event may destroy the receiver. One
        // FClass and one FClock are enough, as only the outermost dispatch reaches this point.
        FClass = Receiver->metaObject()->className();
        FClock.start();
        const bool r = QApplication::notify(Receiver, Event);
        const qint64 dt = FClock.nsecsElapsed();
        --FDepth;
        BusyNs += dt;
        NsByType[type] += dt;
        ++CountByType[type];
        NsByReceiver[{ type, FClass }] += dt;
        return r;
    }

private:
    int FDepth = 0;
    const char* FClass = nullptr;
    QElapsedTimer FClock;
};

bool WaitFor(const std::function<bool()>& Done, int Ms)
{
    QElapsedTimer t;
    t.start();
    // Events are handled in slices of about 5 ms between checks, so the condition can come true
    // through the GUI thread's own work. Done is asked once more at the end, so a condition met
    // just at the limit still counts.
    while (!Done() && t.elapsed() < Ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return Done();
}

void Idle(int Ms)
{
    // Runs an event loop instead of sleeping, so the window goes on receiving ticks and painting
    // for the whole time.
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The server and its tick stream, on a thread of their own.
class TServerSide final {
public:
    explicit TServerSide(TSimAccount& Account)
    {
        // Symbols and bids are copied, with the same index in both vectors. The feed then moves
        // its own prices and leaves the account's products alone.
        for (int i = 0; i < Account.Products.Count(); ++i) {
            const TProductItem* p = Account.Products.GetItem(i);
            FSymbols.push_back(p->Symbol);
            FBids.push_back(p->Bid);
        }
        Server = new TSimServer;
        TSimTradeTable::Install(*Server, Account);
        Server->moveToThread(&FThread);
        FThread.start();
        // Both ports are opened on the server's thread. The blocking call makes FListening final
        // before the constructor returns, so Listening() needs no lock.
        QMetaObject::invokeMethod(
            Server,
            [this] {
                const QList<QHostAddress> local { QHostAddress(QStringLiteral("127.0.0.1")) };
                FListening = Server->Listen(TSimServer::svTrade, 0, local) && Server->Listen(TSimServer::svQuote, 0, local);
            },
            Qt::BlockingQueuedConnection);
    }
    ~TServerSide()
    {
        // The feed timer goes first, then the server, both on the server's thread while its event
        // loop still runs. Quitting the thread earlier would leave the blocking calls waiting for
        // good.
        Stop();
        QMetaObject::invokeMethod(Server, [this] { delete Server; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }

    bool Listening() const { return FListening; }
    int QuoteLinks()
    {
        int n = 0;
        QMetaObject::invokeMethod(
            Server, [&] { n = int(Server->Links(TSimServer::svQuote).size()); }, Qt::BlockingQueuedConnection);
        return n;
    }

    // One tick per millisecond on average; a late timer sends what is due.
    void Start()
    {
        QMetaObject::invokeMethod(
            Server,
            [this] {
                // Created inside the call so that the timer belongs to the server's thread and
                // fires there. Start must be paired with Stop, which deletes the timer.
                FFeed = new QTimer(Server);
                FFeed->setTimerType(Qt::PreciseTimer);
                FSince.start();
                // FSent restarts with FSince because SendDue compares the two. FSentTotal carries
                // on, so callers of Sent() take differences.
                FSent = 0;
                QObject::connect(FFeed, &QTimer::timeout, Server, [this] { SendDue(); });
                FFeed->start(1);
            },
            Qt::BlockingQueuedConnection);
    }
    void Stop()
    {
        QMetaObject::invokeMethod(
            Server,
            [this] {
                // Run stops the feed and the destructor stops it again. The second call deletes a
                // null pointer, which does nothing.
                delete FFeed;
                FFeed = nullptr;
            },
            Qt::BlockingQueuedConnection);
    }
    int Sent() const { return FSentTotal.load(); }

    TSimServer* Server = nullptr;

private:
    void SendDue()
    {
        // The number due follows from elapsed time, not from how often the timer fired. If 4 ticks
        // are out and the timer next fires at 7 ms, due is 7 and the loop sends 3.
        const qint64 due = FSince.elapsed() * kTicksPerSecond / 1000;
        for (; FSent < due; ++FSent) {
            const int i = int(FRandom.bounded(int(FSymbols.size())));
            // bounded(7) gives 0 to 6, so a bid moves by -3 to +3 steps of 0.00001. The stored bid
            // stays unrounded and only the value sent is rounded.
            FBids[size_t(i)] += (int(FRandom.bounded(7)) - 3) * 0.00001;
            TTickRec t {};
            SetTickSymbol(t, FSymbols[size_t(i)]);
            t.Bid = RoundDecimals(FBids[size_t(i)], 5);
            // Built on the rounded bid, so the spread is the same in each tick: a bid of 1.10003
            // gives an ask of 1.10023.
            t.Ask = RoundDecimals(t.Bid + 0.0002, 5);
            t.High = t.Ask;
            t.Low = t.Bid;
            // Rises by one with each tick sent, so later ticks carry later times even when several
            // leave in the same millisecond.
            t.Time = 1700000000u + quint32(FSentTotal.load());
            t.Direction = int8_t(FRandom.bounded(3)) - 1;
            QByteArray b(TickRecSize, '\0');
            EncodeTickRec(t, b.data());
            Server->PushQuote(401, b);
            ++FSentTotal;
        }
    }

    QThread FThread;
    bool FListening = false;
    std::vector<QString> FSymbols;
    std::vector<double> FBids;
    QTimer* FFeed = nullptr;
    QElapsedTimer FSince;
    qint64 FSent = 0;
    // Atomic because the server's thread counts while the GUI thread reads it through Sent().
    std::atomic<int> FSentTotal { 0 };
    // The fixed seed makes each session draw the same sequence of symbols and price steps, which
    // keeps the two runs comparable.
    QRandomGenerator FRandom { 2024 };
};

// A data module logged in to the server and the main window on it.
struct TSession {
    // Members are destroyed in reverse order: window, data module, server, account, folder. A
    // session whose Start failed is cleaned up this way without Stop, and the account outlives the
    // server that was given a reference to it.
    QTemporaryDir Dir;
    TSimAccount Account;
    std::unique_ptr<TServerSide> Server;
    std::unique_ptr<TAppDM> DM;
    std::unique_ptr<TfrmExplorer> Window;
    int Handled = 0;

    bool Start(int OpenBills)
    {
        TSimFullAccount::Fill(Account, kProducts, OpenBills, 0);
        // Brings the lists down to the wanted size if Fill left more, so the baseline really
        // starts with no open orders. Nothing is added if there are fewer.
        while (Account.OpenBills.Count() > OpenBills)
            Account.OpenBills.Delete(Account.OpenBills.Count() - 1);
        while (Account.PendBills.Count() > 0)
            Account.PendBills.Delete(0);
        Server = std::make_unique<TServerSide>(Account);
        if (!Server->Listening())
            return false;
        // Has to come after the server listens, because the ports it writes are known only then,
        // and before the data module is created on this folder.
        WriteFolder();
        DebugMode = true;
        DM = std::make_unique<TAppDM>(Dir.path());
        QString msg;
        int line = 0, server = 0;
        if (!DM->DataModuleCreate(&msg)
            || !DM->Login(Account.CustId, QStringLiteral("123456"), TAppDM::atPractice, line, server, msg)
            || !DM->LoadAccountData(msg)) {
            std::fprintf(stderr, "bench_mainwin: login failed: %s\n", qPrintable(msg));
            return false;
        }
        Window = std::make_unique<TfrmExplorer>(*DM);
        Window->setWindowState(Qt::WindowNoState);
        Window->resize(1400, 900);
        Window->show();
        // Qt paints a window only once it is exposed, and the native handle may not exist yet, so
        // both are checked.
        if (!WaitFor([&] { return Window->windowHandle() && Window->windowHandle()->isExposed(); }, 5000)) {
            std::fprintf(stderr, "bench_mainwin: the window was never exposed\n");
            return false;
        }
        Window->Timer_IdleTimer();
        // The window's own handler is kept and called after counting, so ticks take their usual
        // path. The wrapper holds a pointer to this session, so the window must not outlive it.
        auto inner = Window->Observer->OnTickUpdate;
        Window->Observer->OnTickUpdate = [this, inner](TTickUpdateObserver* s, const TTickRec* t) {
            ++Handled;
            inner(s, t);
        };
        // Ticks sent before a quote link exists would reach nobody and spoil the comparison of
        // sent and handled.
        return WaitFor([&] { return Server->QuoteLinks() > 0; }, 5000);
    }

    void Stop()
    {
        // The window was built on a reference to the data module, so it goes first. The module
        // then shuts down while the server is still there to talk to. The null check covers a
        // Start that ended before the module was made.
        Window.reset();
        if (DM)
            DM->DataModuleDestroy();
        DM.reset();
        Server.reset();
    }

    void WriteFolder()
    {
        TSoftDistribution d;
        d.SoftName = QStringLiteral("bench");
        d.TradeHost = d.TradeHostB = QStringLiteral("127.0.0.1");
        QByteArray bytes(TSoftDistribution::MaxRecordSize, '\0');
        qsizetype len = 0;
        d.WriteObjectToBuf(bytes.data(), bytes.size(), len);
        QFile f(Dir.path() + QStringLiteral("/Distribution.dst"));
        f.open(QIODevice::WriteOnly);
        f.write(bytes.left(len));
        f.close();
        QFile ini(Dir.path() + QStringLiteral("/CntConfig.ini"));
        ini.open(QIODevice::WriteOnly);
        // The ports the server actually got are filled in here, not in the distribution record.
        // Both files are in the session's temporary folder and vanish with it.
        ini.write(QStringLiteral("[SvrConfig]\nKVX_Host=127.0.0.1\nTrade_Port=%1\nTick_Port=%2\n"
                                 "TickCenter_Host=127.0.0.1\nTickCenter_Port=1\n[Client]\nNewsHost=127.0.0.1:1\n")
                      .arg(Server->Server->Port(TSimServer::svTrade))
                      .arg(Server->Server->Port(TSimServer::svQuote))
                      .toUtf8());
    }
};

struct TFigures {
    int Sent = 0;
    int Handled = 0;
    // In milliseconds, converted from nanoseconds by Percentile.
    double LagP50 = 0, LagP99 = 0, LagMax = 0;
    double Busy = 0; // share of the wall time spent in events
    double Cpu = 0;  // the thread's processor time over the wall time
    std::map<QEvent::Type, qint64> NsByType;
    std::map<QEvent::Type, int> CountByType;
    std::map<std::pair<QEvent::Type, const char*>, qint64> NsByReceiver;
    struct TWidgetPaints {
        int Count = 0;
        qint64 Ns = 0, Pixels = 0;
        // Compares by time alone, so Print can sort pairs of figures and name with the costliest
        // widget first.
        bool operator<(const TWidgetPaints& o) const { return Ns < o.Ns; }
    };
    std::map<QString, TWidgetPaints> Paints; // by widget
    int PaintsTotal = 0;
};

double ThreadCpuSeconds()
{
    timespec t {};
    // This clock counts the calling thread only, which leaves the server's work out. Both readings
    // for a difference must come from the GUI thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // With 1,000 samples, 0.99 picks index 990. A p of 1.0 would give index 1,000, one past the
    // end, so it is clamped to 999, the maximum.
    return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1e6;
}

// The widget a paint went to, by the design name of it or its owner.
QString NameOf(QObject* o)
{
    // Walks up to the nearest object with a name that doesn't start with qt_. An unnamed QWidget
    // inside RateGrid becomes "RateGrid (QWidget)", which still starts with the name PaintsOf
    // looks for.
    for (QObject* p = o; p; p = p->parent()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return p->objectName() + (p == o ? QString() : QStringLiteral(" (") + o->metaObject()->className() + ')');
    }
    return QString::fromLatin1(o->metaObject()->className());
}

TFigures Run(TTimedApp& App, TSession& S)
{
    TFigures f;
    S.Server->Start();
    Idle(kWarmUpMs);
    std::vector<qint64> lag;
    // Room for 5000 / 5 + 100 = 1,100 samples, so the vector need not grow while the lag is being
    // measured.
    lag.reserve(size_t(kRunMs / 5 + 100));
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Each gap is measured from the previous firing: one of 7.2 ms gives a lag of 2.2 ms. A
        // firing that comes early, as after a late one, counts as 0.
        lag.push_back(std::max<qint64>(0, since.nsecsElapsed() - kProbeNs));
        since.restart();
    });
    // Both counters already include the warm-up, so the run's figures are differences from these
    // values.
    const int sent0 = S.Server->Sent(), handled0 = S.Handled;
    App.Reset();
    App.Recording = true;
    const double cpu0 = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    since.start();
    probe.start(int(kProbeNs / 1'000'000));
    Idle(kRunMs);
    probe.stop();
    App.Recording = false;
    const qint64 wallNs = wall.nsecsElapsed();
    // Processor seconds become nanoseconds before the division: 1.5 s used during a 5 s run gives
    // 0.3.
    f.Cpu = (ThreadCpuSeconds() - cpu0) * 1e9 / double(wallNs);
    // The feed stops before its counter is read, so Sent is final. Ticks still on their way to the
    // window at this moment are missing from Handled, and CheckShown leaves room for them.
    S.Server->Stop();
    f.Sent = S.Server->Sent() - sent0;
    f.Handled = S.Handled - handled0;
    f.LagP50 = Percentile(lag, 0.5);
    f.LagP99 = Percentile(lag, 0.99);
    f.LagMax = Percentile(lag, 1.0);
    f.Busy = double(App.BusyNs) / double(wallNs);
    f.NsByType = App.NsByType;
    f.CountByType = App.CountByType;
    f.NsByReceiver = App.NsByReceiver;
    for (const auto& [o, p] : App.Paints) {
        // Several objects can resolve to the same name, so their figures are added up. The lookup
        // reads the live objects and must happen while the window still exists.
        TFigures::TWidgetPaints& w = f.Paints[NameOf(o)];
        w.Count += p.Count;
        w.Ns += p.Ns;
        w.Pixels += p.Pixels;
        f.PaintsTotal += p.Count;
    }
    Idle(300); // what is still due reaches the screen
    return f;
}

const char* TypeName(QEvent::Type t)
{
    switch (t) {
    case QEvent::UpdateRequest: return "update request (paints)";
    case QEvent::Paint: return "paint";
    case QEvent::LayoutRequest: return "layout request";
    case QEvent::Timer: return "timer";
    case QEvent::SockAct: return "socket";
    case QEvent::MetaCall: return "queued call";
    case QEvent::Expose: return "expose";
    // Null tells Print to show the event's number instead.
    default: return nullptr;
    }
}

void Print(const char* Title, const TFigures& F)
{
    std::printf("%s: %d ticks sent, %d reached the window\n", Title, F.Sent, F.Handled);
    std::printf("  probe timer lag   p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", F.LagP50, F.LagP99, F.LagMax);
    std::printf("  GUI thread busy   %5.1f %% of the time in events (%.1f %% processor time)\n", F.Busy * 100,
        F.Cpu * 100);
    std::vector<std::pair<qint64, QEvent::Type>> kinds;
    for (const auto& [t, ns] : F.NsByType)
        kinds.emplace_back(ns, t);
    // Sorting through reverse iterators puts the largest time first, as the time is the first half
    // of each pair.
    std::sort(kinds.rbegin(), kinds.rend());
    for (size_t i = 0; i < kinds.size() && i < 6; ++i) {
        const QEvent::Type t = kinds[i].second;
        const char* name = TypeName(t);
        // The temporary string behind qPrintable lives until the end of the printf statement, so
        // the pointer stays valid for the call.
        std::printf("    %-26s %7.1f ms in %6d events\n", name ? name : qPrintable(QStringLiteral("event %1").arg(int(t))),
            double(kinds[i].first) / 1e6, F.CountByType.at(t));
    }
    std::vector<std::pair<qint64, std::pair<QEvent::Type, const char*>>> receivers;
    for (const auto& [k, ns] : F.NsByReceiver)
        receivers.emplace_back(ns, k);
    std::sort(receivers.rbegin(), receivers.rend());
    std::printf("  by receiver:\n");
    for (size_t i = 0; i < receivers.size() && i < 6; ++i) {
        const char* name = TypeName(receivers[i].second.first);
        std::printf("    %-26s %-24s %7.1f ms\n",
            name ? name : qPrintable(QStringLiteral("event %1").arg(int(receivers[i].second.first))),
            receivers[i].second.second, double(receivers[i].first) / 1e6);
    }
    // Scaled from the run's length: 300 paints in 5,000 ms print as 60 per second.
    std::printf("  paints: %d (%.0f per second)\n", F.PaintsTotal, F.PaintsTotal * 1000.0 / kRunMs);
    std::vector<std::pair<TFigures::TWidgetPaints, QString>> widgets;
    for (const auto& [name, p] : F.Paints)
        widgets.emplace_back(p, name);
    std::sort(widgets.rbegin(), widgets.rend());
    for (size_t i = 0; i < widgets.size() && i < 6; ++i) {
        const TFigures::TWidgetPaints& w = widgets[i].first;
        std::printf("    %-28s %5d paints %7.1f ms, %5.0f us and %6.0f pixels each\n", qPrintable(widgets[i].second),
            w.Count, double(w.Ns) / 1e6, double(w.Ns) / 1e3 / qMax(1, w.Count), double(w.Pixels) / qMax(1, w.Count));
    }
}

int PaintsOf(const TFigures& F, const QString& Prefix)
{
    int n = 0;
    // The prefix match takes in the named widget and the children that NameOf labels with its
    // name.
    for (const auto& [name, p] : F.Paints)
        if (name.startsWith(Prefix))
            n += p.Count;
    return n;
}

// What the window shows matches the data it was given.
bool CheckShown(TSession& S, const TFigures& F)
{
    bool ok = true;
    // Reports and carries on, so one run can show several mismatches at once.
    auto fail = [&](const QString& what) {
        std::fprintf(stderr, "bench_mainwin: %s\n", qPrintable(what));
        ok = false;
    };
    TfrmExplorer& w = *S.Window;
    // Up to a tenth may be missing. With 5,003 ticks sent the integer limit is 4,502, and 4,501
    // handled ticks fail.
    if (F.Handled < F.Sent * 9 / 10)
        fail(QStringLiteral("only %1 of %2 ticks reached the window").arg(F.Handled).arg(F.Sent));
    if (w.lblCustInfo->text() != w.StatusLineText())
        fail(QStringLiteral("the status line does not show the account's figures"));
    for (int r = 0; r < w.RateGrid->DataRowCount(); ++r) {
        const TProductItem* p = S.DM->Products->ItemBySymbol(w.RateGrid->Rows()[size_t(r)].Symbol);
        // Rows without a known product or with an empty bid cell are passed over. The others must
        // equal the module's current bid, formatted with the product's own digits.
        if (p && !w.RateGrid->GetDataCell(TQMRateGrid::colBid, r).isEmpty()
            && w.RateGrid->GetDataCell(TQMRateGrid::colBid, r) != FormatPrice(p->Bid, p->Digit, false))
            fail(QStringLiteral("board row %1 shows a stale bid").arg(r));
    }
    TCustBills& bills = *S.DM->OpenBills;
    // Row r is held against bill r, so this relies on the grid showing the bills in list order.
    // The loop ends at the first mismatch to avoid a message for each order.
    for (int r = 0; r < w.OrderGrid->DataRowCount() && r < bills.Count(); ++r) {
        if (w.OrderGrid->GetDataCell(TQMOrderGridS::colProfit, r) != FormatAmount(bills.GetItem(r)->MTMpl, 2, false)) {
            fail(QStringLiteral("order row %1 shows a stale profit").arg(r));
            break;
        }
    }
    if (PaintsOf(F, QStringLiteral("RateGrid")) == 0)
        fail(QStringLiteral("the quote board was never painted"));
    // Paints of the order grid and the status line are demanded only when there are orders. The
    // quote board is checked in both runs, since ticks arrive in both.
    if (bills.Count() > 0 && PaintsOf(F, QStringLiteral("OrderGrid")) == 0)
        fail(QStringLiteral("the order grid was never painted"));
    if (bills.Count() > 0 && PaintsOf(F, QStringLiteral("lblCustInfo")) == 0)
        fail(QStringLiteral("the status line was never painted"));
    return ok;
}

bool Measure(TTimedApp& App, int OpenBills, const char* Title, TFigures& Out)
{
    // Each measurement gets its own server, account, folder and window, so nothing carries over
    // from the baseline to the loaded run.
    TSession s;
    if (!s.Start(OpenBills)) {
        std::fprintf(stderr, "bench_mainwin: the window did not start\n");
        return false;
    }
    Out = Run(App, s);
    Print(Title, Out);
    // Needs the window and the data module alive, so it comes before Stop.
    const bool ok = CheckShown(s, Out);
    s.Stop();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. A platform chosen by the caller is left in place.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApp app(argc, argv);
    SetFormatLocale(QLocale::c());
    std::printf("platform %s, %d products, %d ticks/s for %d ms\n", qPrintable(QGuiApplication::platformName()),
        kProducts, kTicksPerSecond, kRunMs);
    TFigures base, load;
    bool ok = Measure(app, 0, "no open orders (baseline)", base);
    // Measure stands to the left of && so that the loaded run takes place even when the baseline
    // failed.
    ok = Measure(app, kOpenBills, "1,000 open orders", load) && ok;
    if (!ok)
        return 1;
    // Missing a goal only prints OVER. The exit code is 1 when a session did not start or
    // CheckShown found a mismatch.
    std::printf("1,000 open orders: probe lag p99 %.2f ms (goal < 2 ms) %s, GUI busy %.1f %% (goal < 30 %%) %s; "
                "baseline busy %.1f %%\n",
        load.LagP99, load.LagP99 < 2 ? "OK" : "OVER", load.Busy * 100, load.Busy < 0.30 ? "OK" : "OVER",
        base.Busy * 100);
    return 0;
}
