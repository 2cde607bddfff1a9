#pragma once
// The news list's worker: fetches the feed at once, then every PassesPerFetch
// passes of about PassMs each, and posts each result to the grid. The result
// is posted, never handed over with a wait, so the GUI thread can wait for
// this thread at any time without blocking against it.

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class TQMRSSNewsGrid;

class TMarketGetThread final : public QThread {
    Q_OBJECT
public:
    // Created not running; Start of the grid runs it.
    explicit TMarketGetThread(TQMRSSNewsGrid* Grid);
    // Requests the end, drops a running fetch and waits for the thread.
    ~TMarketGetThread() override;

    // Read by the GUI thread too.
    std::atomic<bool> FirstPass { true };
    TQMRSSNewsGrid* Grid; // not owned

    int PassMs = 1000;
    int PassesPerFetch = 900;

    // Any thread: ends the loop at its next check and cuts the pause short.
    void RequestStop();
    bool StopRequested() const;

protected:
    void run() override;

private:
    void Pass(int& Counter);
    void FetchAndPost();
    void Pause();

    mutable QMutex FLock;
    QWaitCondition FWake;
    bool FStop = false;
};
