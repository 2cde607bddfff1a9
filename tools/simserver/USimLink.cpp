/*
 * Carries framed messages over one socket in both directions. Received bytes pass through the
 * splitter, and a frame that unpacks is emitted as a message. Messages to send are packed,
 * delimited and given to Output, which writes them at once, in timed pieces or gathered together.
 * The scenario is held by reference, so it must outlive the link, and changes to it reach links
 * already open.
 */
#include "USimLink.h"

#include "UFrameCodec.h"

#include <QTcpSocket>
#include <QTimer>

TSimLink::TSimLink(QTcpSocket* socket, const TSimScenario& scenario, QObject* parent)
    : QObject(parent), FSocket(socket), FScenario(scenario), FCutTimer(new QTimer(this)),
      FCoalesceTimer(new QTimer(this))
{
    socket->setParent(this);
    // Turns off the system's own merging of small writes, which would otherwise join the pieces
    // again.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FCutTimer->setSingleShot(true);
    FCoalesceTimer->setSingleShot(true);
    connect(FCutTimer, &QTimer::timeout, this, &TSimLink::WriteNextPiece);
    connect(FCoalesceTimer, &QTimer::timeout, this, &TSimLink::FlushCoalesced);
    connect(socket, &QTcpSocket::readyRead, this, &TSimLink::ReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { Q_EMIT Closed(this); });
}

bool TSimLink::IsOpen() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TSimLink::ReadyRead()
{
    QList<QByteArray> frames;
    // The splitter rejected the stream, so the connection ends here.
    if (!FSplitter.Feed(FSocket->readAll(), frames)) {
        Close();
        return;
    }
    // A receiver of MessageReceived may delete this link; the guarded pointer then turns null and
    // the loop leaves before touching a member.
    QPointer<TSimLink> self(this);
    for (QByteArray& frame : frames) {
        // The peer's keep-alive, a lone carriage return, carries no request.
        if (!UnpackFrameBody(frame, TFrameSplitter::DefaultMaxPending)) {
            ++KeepAlivesReceived;
            continue;
        }
        ++MessagesReceived;
        Q_EMIT MessageReceived(this, frame);
        if (!self)
            return;
        // Tested after the emit, so the last counted request still reaches its handler; frames
        // behind it in the same read are dropped.
        if (FScenario.CloseAfterMessages > 0 && MessagesReceived >= FScenario.CloseAfterMessages) {
            Close();
            return;
        }
    }
}

void TSimLink::SendMessage(const QByteArray& plain, int delayMs)
{
    QByteArray frame;
    if (!PackFrameBody(plain, frame))
        return;
    frame.append(TFrameSplitter::Delimiter.data(), TFrameSplitter::Delimiter.size());
    if (delayMs <= 0) {
        Output(frame);
        return;
    }
    // The link is the timer's context, so a delayed frame is dropped if the link is destroyed
    // first.
    QTimer::singleShot(delayMs, this, [this, frame] { Output(frame); });
}

void TSimLink::SendRaw(const QByteArray& bytes)
{
    if (IsOpen())
        FSocket->write(bytes);
}

void TSimLink::Output(const QByteArray& frame)
{
    if (FScenario.Coalesce) {
        FCoalesced.append(frame);
        // A running timer is not restarted, so steady traffic cannot hold frames back: with 20 ms,
        // frames given at 0 and 15 ms both leave at about 20.
        if (!FCoalesceTimer->isActive())
            FCoalesceTimer->start(FScenario.CoalesceMs);
    } else if (FScenario.CutPieceBytes > 0) {
        FCutBuffer.append(frame);
        if (!FCutTimer->isActive())
            WriteNextPiece();
    } else {
        SendRaw(frame);
    }
}

// Sends one piece and arms the timer while bytes remain: 7 bytes with a piece size of 3 leave as
// 3, 3 and 1.
void TSimLink::WriteNextPiece()
{
    const qsizetype n = qMin<qsizetype>(FScenario.CutPieceBytes, FCutBuffer.size());
    SendRaw(FCutBuffer.left(n));
    if (FSocket)
        FSocket->flush();
    FCutBuffer.remove(0, n);
    if (!FCutBuffer.isEmpty())
        FCutTimer->start(FScenario.CutGapMs);
}

void TSimLink::FlushCoalesced()
{
    SendRaw(FCoalesced);
    FCoalesced.clear();
}

void TSimLink::Close()
{
    if (FSocket)
        FSocket->disconnectFromHost();
}
