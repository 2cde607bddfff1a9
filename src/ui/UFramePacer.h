#pragma once
// Screen updates of the widgets that follow ticks, at most once per frame.
//
// Ticks arrive up to a thousand times a second; a widget that repainted on
// each would keep the GUI thread busy painting. Such widgets change their
// data at once and ask the pacer for a frame; the pacer calls them back
// together about 30 times a second, and only then do they ask Qt to repaint.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

class TFramePacer;

// A widget paced by the frame: FrameUpdate runs once at the next frame
// after RequestFrame, however often that was called.
class TFrameClient {
public:
    TFrameClient() = default;
    virtual ~TFrameClient();
    TFrameClient(const TFrameClient&) = delete;
    TFrameClient& operator=(const TFrameClient&) = delete;

    void RequestFrame();
    bool FramePending() const { return FPending; }

protected:
    virtual void FrameUpdate() = 0;

private:
    friend class TFramePacer;
    bool FPending = false;
};

// Lives as long as the application object.
class TFramePacer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;

    // The GUI thread's pacer, made on first use.
    static TFramePacer& Instance();

    // Runs every pending client now (tests, and what the frame timer does).
    void Flush();
    // Frames run so far.
    int Frames() const { return FFrames; }

private:
    friend class TFrameClient;
    TFramePacer();
    ~TFramePacer() override;
    void Add(TFrameClient* Client);
    void Remove(TFrameClient* Client);

    static TFramePacer* FInstance;
    QTimer FTimer;
    QElapsedTimer FSinceFrame;
    std::vector<TFrameClient*> FPending;
    std::vector<TFrameClient*>* FRunning = nullptr; // the frame being run
    int FFrames = 0;
};
