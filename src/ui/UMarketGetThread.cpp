/*
 * Runs a loop of one pass and one interruptible pause until FStop is set under FLock. The grid
 * does the fetching and posting; this thread only decides when.
 */
#include "UMarketGetThread.h"

#include "UQMRSSNewsGrid.h"
#include "USysDebugLog.h"

#include <exception>

TMarketGetThread::TMarketGetThread(TQMRSSNewsGrid* Grid) : Grid(Grid) { }

TMarketGetThread::~TMarketGetThread()
{
    RequestStop();
    wait();
}

void TMarketGetThread::RequestStop()
{
    {
        QMutexLocker l(&FLock);
        FStop = true;
        FWake.wakeAll();
    }
    // Called after FLock is released, so the abandoned fetch cannot meet a held lock when the
    // worker next checks for a stop.
    if (Grid)
        Grid->Rss->Abandon();
}

bool TMarketGetThread::StopRequested() const
{
    QMutexLocker l(&FLock);
    return FStop;
}

void TMarketGetThread::run()
{
    int counter = 0;
    while (!StopRequested()) {
        Pass(counter);
        Pause();
    }
}

void TMarketGetThread::Pass(int& Counter)
{
    ++Counter;
    if (FirstPass) {
        FetchAndPost();
        FirstPass = false;
    } else if (Counter > PassesPerFetch) {
        // The first pass leaves the counter at 1, so with 900 the second fetch falls on pass 901.
        FetchAndPost();
        Counter = 0;
    }
}

void TMarketGetThread::FetchAndPost()
{
    // Nothing may leave the thread's loop: a bad feed only costs this pass.
    try {
        Grid->FetchFeed();
        // A stop may have arrived during the fetch; its result is then dropped.
        if (!StopRequested())
            Grid->PostFeed();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("news fetch failed: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("news fetch failed"));
    }
}

void TMarketGetThread::Pause()
{
    QMutexLocker l(&FLock);
    // Checked under the lock that RequestStop takes, so a wake-up cannot slip in between check and
    // wait.
    if (!FStop)
        FWake.wait(&FLock, PassMs);
}
