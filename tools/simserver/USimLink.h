#pragma once
#include "UFrameSplitter.h"
#include "USimScenario.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class QTimer;

// One client connection of the simulated server. Frames are always packed,
// as on the real servers; output is shaped by the scenario (delay, pieces,
// coalescing).
class TSimLink final : public QObject
{
    Q_OBJECT
public:
    TSimLink(QTcpSocket* socket, const TSimScenario& scenario, QObject* parent);

    // Packs and frames Plain; sent after DelayMs.
    void SendMessage(const QByteArray& plain, int delayMs = 0);
    // Bytes as they stand, for frames a well-behaved peer would never send.
    void SendRaw(const QByteArray& bytes);
    void Close();
    bool IsOpen() const;

    int MessagesReceived = 0;
    int KeepAlivesReceived = 0;

Q_SIGNALS:
    void MessageReceived(TSimLink* link, const QByteArray& plain);
    void Closed(TSimLink* link);

private:
    void ReadyRead();
    void Output(const QByteArray& frame);
    void WriteNextPiece();
    void FlushCoalesced();

    QPointer<QTcpSocket> FSocket;
    const TSimScenario& FScenario;
    TFrameSplitter FSplitter;
    QByteArray FCutBuffer;       // frames still to go out in pieces
    QByteArray FCoalesced;       // frames held to be written together
    QTimer* FCutTimer;
    QTimer* FCoalesceTimer;
};
