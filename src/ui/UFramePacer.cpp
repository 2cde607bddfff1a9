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

TFramePacer& TFramePacer::Instance()
{
    if (!FInstance)
        FInstance = new TFramePacer();
    return *FInstance;
}

TFramePacer::TFramePacer() : QObject(QCoreApplication::instance())
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TFramePacer::Flush);
}

TFramePacer::~TFramePacer()
{
    for (TFrameClient* c : FPending)
        c->FPending = false;
    FInstance = nullptr;
}

void TFramePacer::Add(TFrameClient* Client)
{
    FPending.push_back(Client);
    if (FTimer.isActive())
        return;
    // A change after a quiet spell shows at once; within a frame it waits
    // for the frame's end.
    const qint64 since = FSinceFrame.isValid() ? FSinceFrame.elapsed() : kFrameMs;
    FTimer.start(int(std::max<qint64>(0, kFrameMs - since)));
}

void TFramePacer::Remove(TFrameClient* Client)
{
    FPending.erase(std::remove(FPending.begin(), FPending.end(), Client), FPending.end());
    if (FRunning)
        std::replace(FRunning->begin(), FRunning->end(), Client, static_cast<TFrameClient*>(nullptr));
}

void TFramePacer::Flush()
{
    FTimer.stop();
    FSinceFrame.start();
    ++FFrames;
    // A client may ask for the next frame, or be destroyed, while the
    // frame runs: run a list of our own.
    std::vector<TFrameClient*> due;
    due.swap(FPending);
    FRunning = &due;
    for (size_t i = 0; i < due.size(); ++i) {
        if (TFrameClient* c = due[i]) {
            c->FPending = false;
            c->FrameUpdate();
        }
    }
    FRunning = nullptr;
}
