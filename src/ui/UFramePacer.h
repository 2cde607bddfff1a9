#pragma once
// Screen updates of the widgets that follow ticks, at most once per frame.
//
// Ticks arrive up to a thousand times a second; a widget that repainted on
// each would keep the GUI thread busy painting. Such widgets change their
// data at once and ask the pacer for a frame; the pacer calls them back
// about 30 times a second, and only then do they ask Qt to repaint.
//
// Frames come on a fixed beat. Clients sit in one of two lanes half a frame
// apart, so widgets that change together do not all paint in one go and no
// single paint holds the event loop for long.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

class TFramePacer;

// A widget paced by the frame: FrameUpdate runs once at its lane's next
// frame after RequestFrame, however often that was called.
class TFrameClient {
public:
    TFrameClient() = default;
    virtual ~TFrameClient();
    TFrameClient(const TFrameClient&) = delete;
    TFrameClient& operator=(const TFrameClient&) = delete;

    void RequestFrame();
    bool FramePending() const { return FPending; }
    // 0 (the default) or 1.
    int FrameLane() const { return FLane; }
    void SetFrameLane(int Lane);

protected:
    virtual void FrameUpdate() = 0;

private:
    friend class TFramePacer;
    bool FPending = false;
    int FLane = 0;
};

// Lives as long as the application object.
class TFramePacer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;
    static constexpr int kLanes = 2;

    // The GUI thread's pacer, made on first use.
    static TFramePacer& Instance();

    // Runs every pending client of every lane now (tests).
    void Flush();
    // Frames run so far, lanes counted apart.
    int Frames() const { return FFrames; }

private:
    friend class TFrameClient;
    TFramePacer();
    ~TFramePacer() override;
    void Add(TFrameClient* Client);
    void Remove(TFrameClient* Client);
    void Schedule(int Lane);
    void FlushLane(int Lane);

    static TFramePacer* FInstance;
    QTimer FTimers[kLanes];
    QElapsedTimer FBeat; // frames fall on multiples of kFrameMs from its start
    std::vector<TFrameClient*> FPending[kLanes];
    std::vector<TFrameClient*>* FRunning = nullptr; // the lane being run
    int FFrames = 0;
};
