/*
 * Collects frame requests per lane and serves them on a single-shot timer aimed at a fixed beat.
 * RequestFrame queues a client once and arms its lane's timer; FlushLane then takes the whole
 * queue and calls each client still in it. The client's FPending flag and its place in the queue
 * change together, which lets clients leave or be destroyed at any point, even during a run.
 */
#include "UFramePacer.h"

#include <QCoreApplication>

#include <algorithm>

TFramePacer* TFramePacer::FInstance = nullptr;

TFrameClient::~TFrameClient()
{
    if (FPending && TFramePacer::FInstance)
        TFramePacer::FInstance->Remove(this);
}

void TFrameClient::RequestFrame()
{
    if (FPending)
        return;
    FPending = true;
    TFramePacer::Instance().Add(this);
}

void TFrameClient::SetFrameLane(int Lane)
{
    // Remove finds the queue through FLane, so a waiting client leaves its old lane before the
    // number changes and is queued again afterwards.
    const bool pending = FPending;
    if (pending)
        TFramePacer::Instance().Remove(this);
    FPending = false;
    FLane = std::clamp(Lane, 0, TFramePacer::kLanes - 1);
    if (pending)
        RequestFrame();
}

TFramePacer& TFramePacer::Instance()
{
    if (!FInstance)
        FInstance = new TFramePacer();
    return *FInstance;
}

TFramePacer::TFramePacer() : QObject(QCoreApplication::instance())
{
    FBeat.start();
    for (int lane = 0; lane < kLanes; ++lane) {
        FTimers[lane].setSingleShot(true);
        FTimers[lane].setTimerType(Qt::PreciseTimer);
        connect(&FTimers[lane], &QTimer::timeout, this, [this, lane] { FlushLane(lane); });
    }
}

TFramePacer::~TFramePacer()
{
    // Clients may outlive the pacer; a cleared flag keeps their destructors from looking for it.
    for (auto& lane : FPending)
        for (TFrameClient* c : lane)
            c->FPending = false;
    FInstance = nullptr;
}

void TFramePacer::Add(TFrameClient* Client)
{
    FPending[Client->FLane].push_back(Client);
    Schedule(Client->FLane);
}

// The lane's next beat: frames of lane L fall L half frames after the
// multiples of kFrameMs.
void TFramePacer::Schedule(int Lane)
{
    // One running timer serves everything queued in the lane, so later requests do not push the
    // frame back.
    if (FTimers[Lane].isActive() || FPending[Lane].empty())
        return;
    const qint64 offset = qint64(Lane) * kFrameMs / kLanes;
    const qint64 now = FBeat.elapsed();
    // For lane 1 the offset is 16: at 40 ms the next beat is 49, a wait of 9 ms. Exactly on a
    // beat, at 49, the result is 82, a full frame later.
    const qint64 next = ((now - offset) / kFrameMs + 1) * kFrameMs + offset;
    FTimers[Lane].start(int(next - now));
}

void TFramePacer::Remove(TFrameClient* Client)
{
    auto& lane = FPending[Client->FLane];
    lane.erase(std::remove(lane.begin(), lane.end(), Client), lane.end());
    // Entries of the running list are nulled rather than erased, so FlushLane's index and size
    // stay valid.
    if (FRunning)
        std::replace(FRunning->begin(), FRunning->end(), Client, static_cast<TFrameClient*>(nullptr));
}

void TFramePacer::Flush()
{
    for (int lane = 0; lane < kLanes; ++lane)
        FlushLane(lane);
}

void TFramePacer::FlushLane(int Lane)
{
    FTimers[Lane].stop();
    ++FFrames;
    // A client may ask for the next frame, or be destroyed, while the
    // frame runs: run a list of our own.
    std::vector<TFrameClient*> due;
    due.swap(FPending[Lane]);
    FRunning = &due;
    for (size_t i = 0; i < due.size(); ++i) {
        if (TFrameClient* c = due[i]) {
            // Cleared before the call so that the client can request its next frame from inside
            // FrameUpdate. The client may also destroy itself there, so it is not touched
            // afterwards.
            c->FPending = false;
            c->FrameUpdate();
        }
    }
    FRunning = nullptr;
    Schedule(Lane);
}
