/*
 * Runs one TCP link from connect to delivery. A connect clears the state of the previous link,
 * starts the socket and holds the caller in a nested event loop until the link is up, an error
 * arrives or the time-out ends it. Received bytes pass through the splitter into FQueue, and a
 * posted call later expands and delivers them, outside the socket's read notification. Nested
 * loops and signal handlers can run code that deletes this object, which is what the QPointer
 * guards after them are for.
 */
#include "UIPClientBase.h"

#include "UFrameCodec.h"
#include "USocks4Handshake.h"
#include "USysDebugLog.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The codes the log has always shown (Winsock numbering); others keep Qt's.
int PortErrorCode(QAbstractSocket::SocketError e)
{
    // A refused connection gives 10061, while an error without a case, such as
    // RemoteHostClosedError, keeps its Qt value 1.
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    default: return int(e);
    }
}

constexpr int NotConnectedCode = 10057;
// Already carries its delimiter: it goes to the socket without FrameMessage, so it is not packed
// even on a compressed link.
const QByteArray KeepAliveFrame("\rSendOK");

} // namespace

TIPClientBase::TIPClientBase(QObject* owner)
    : QObject(owner), FSocket(new QTcpSocket(this)), FKeepAliveTimer(new QTimer(this))
{
    // Single shot, so no second tick can fire while a tick is still waiting in a reconnect;
    // KeepAliveTick starts the timer again itself.
    FKeepAliveTimer->setSingleShot(true);
    connect(FKeepAliveTimer, &QTimer::timeout, this, &TIPClientBase::KeepAliveTick);
    connect(FSocket, &QTcpSocket::connected, this, &TIPClientBase::SocketConnected);
    connect(FSocket, &QTcpSocket::disconnected, this, &TIPClientBase::SocketDisconnected);
    connect(FSocket, &QTcpSocket::readyRead, this, &TIPClientBase::SocketReadyRead);
    connect(FSocket, &QTcpSocket::errorOccurred, this, &TIPClientBase::SocketError);
}

// Quitting the loop lets a SetConnected further down the stack unwind; it then finds its QPointer
// null and returns without touching members.
TIPClientBase::~TIPClientBase()
{
    FKeepAliveTimer->stop();
    if (FConnectLoop)
        FConnectLoop->quit();
    // Must come before the abort, whose disconnected signal would otherwise call into an object
    // being destroyed.
    FSocket->disconnect(this);
    FSocket->abort();
}

bool TIPClientBase::IsConnected() const
{
    // Both tests are needed: the socket is connected while a SOCKS4 request is still unanswered,
    // and FLinkUp can still be set while the socket is closing.
    return FLinkUp && FSocket->state() == QAbstractSocket::ConnectedState;
}

bool TIPClientBase::KeepAliveActive() const
{
    return FKeepAliveTimer->isActive();
}

void TIPClientBase::SetConnected(bool value)
{
    if (value == IsConnected())
        return;
    if (!value) {
        // A wanted disconnect also stops the timer and clears FWasConnected, so the keep-alive
        // does not bring the link back.
        FSocket->disconnectFromHost();
        FKeepAliveTimer->stop();
        FWasConnected = false;
        return;
    }
    // A connect already waiting further down the stack owns the socket;
    // starting another here would throw its link away.
    if (FConnecting)
        return;
    // The wait runs other events, and one of them may delete this client.
    QPointer<TIPClientBase> self(this);
    FConnecting = true;
    StartConnect();
    WaitForConnect();
    if (!self)
        return;
    FConnecting = false;
    // The wait ends the same way on success, error and time-out, so the link itself is asked for
    // the outcome.
    if (!IsConnected()) {
        // Abort, so a connect completing late leaves no link nobody knows of.
        FSocket->abort();
        FLinkUp = false;
        return;
    }
    // Set before the signal, and announced here rather than in SocketConnected, so handlers run
    // after the wait has ended and FConnecting is clear.
    FWasConnected = true;
    Q_EMIT OnConnected(this, RemoteHost, RemotePort);
    if (self && AutoReconnect)
        FKeepAliveTimer->start(KeepAliveInterval);
}

void TIPClientBase::StartConnect()
{
    // Leftovers of the old link go first: half a message kept in the splitter would be joined to
    // the first one of the new link. Complete frames in FQueue stay and are still delivered.
    FErrorFlag = false;
    FSplitter.Clear();
    FSplitter.SetMaxPending(ReceiveCap());
    FSocket->abort();
    FLinkUp = false;
    FSocks4Pending = false;
    FSocks4Reply.clear();
    QString host = RemoteHost;
    int port = RemotePort;
    // Stated explicitly, because a socket left at its default would follow the application-wide
    // proxy.
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    switch (FirewallType) {
    case fwHttp:
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, FirewallHost, quint16(FirewallPort), FirewallUser, FirewallPassword);
        break;
    case fwSocks5:
        proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, FirewallHost, quint16(FirewallPort), FirewallUser, FirewallPassword);
        break;
    case fwSocks4:
        // Our own handshake runs once the link to the proxy stands.
        host = FirewallHost;
        port = FirewallPort;
        // Makes SocketConnected send the SOCKS4 request with the real target instead of declaring
        // the link up.
        FSocks4Pending = true;
        break;
    case fwNone:
        break;
    default:
        // Going direct would bypass the proxy the user asked for.
        PortError(int(QAbstractSocket::UnsupportedSocketOperationError),
                  QStringLiteral("unknown proxy kind %1").arg(FirewallType));
        return;
    }
    FSocket->setProxy(proxy);
    FSocket->connectToHost(host, quint16(port));
}

void TIPClientBase::WaitForConnect()
{
    // StartConnect can fail before the loop exists, as with an unknown proxy kind; nothing would
    // then quit the loop and the full time-out would pass.
    if (FLinkUp || FErrorFlag)
        return;
    QEventLoop loop;
    // A QPointer, so it turns null by itself when the loop leaves scope. The timer has the loop as
    // its context and cannot fire after it.
    FConnectLoop = &loop;
    QTimer::singleShot(ConnectTimeout, &loop, &QEventLoop::quit);
    loop.exec();
}

void TIPClientBase::SocketConnected()
{
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!FSocks4Pending) {
        LinkUp();
        return;
    }
    // FLinkUp stays false until the proxy grants the request, so WriteFrame refuses messages in
    // the meantime.
    FSocket->write(TSocks4Handshake::Request(RemoteHost, quint16(RemotePort), FirewallUser));
}

void TIPClientBase::LinkUp()
{
    FLinkUp = true;
    if (FConnectLoop)
        FConnectLoop->quit();
}

void TIPClientBase::SocketDisconnected()
{
    // Remembered and cleared before the signal, so a handler that asks IsConnected already gets
    // false.
    const bool wasUp = FLinkUp;
    FLinkUp = false;
    FSocks4Pending = false;
    // A link that never came up (e.g. a proxy that refused) was never announced.
    if (wasUp)
        Q_EMIT OnDisconnected(this, RemoteHost, RemotePort);
}

void TIPClientBase::SocketError()
{
    const QAbstractSocket::SocketError e = FSocket->error();
    // A peer's orderly close is reported by the disconnected notification.
    if (e == QAbstractSocket::RemoteHostClosedError && FLinkUp)
        return;
    PortError(PortErrorCode(e), FSocket->errorString());
}

void TIPClientBase::PortError(int code, const QString& description)
{
    // Set even for the code that is not logged, since WaitForConnect relies on it.
    FErrorFlag = true;
    if (code != NotConnectedCode)
        DebugLog(QStringLiteral("!!Error: ") + QString::number(code) + description);
    if (FConnectLoop)
        FConnectLoop->quit();
}

void TIPClientBase::SocketReadyRead()
{
    const QByteArray bytes = FSocket->readAll();
    if (!FSocks4Pending) {
        QueueFrames(bytes);
        return;
    }
    // The reply may arrive in pieces, so it is collected until ParseReply can decide.
    FSocks4Reply.append(bytes);
    ReadSocks4Reply();
}

void TIPClientBase::ReadSocks4Reply()
{
    switch (TSocks4Handshake::ParseReply(FSocks4Reply)) {
    case TSocks4Handshake::TResult::Incomplete:
        return;
    case TSocks4Handshake::TResult::Refused:
        FSocks4Pending = false;
        PortError(int(QAbstractSocket::ProxyConnectionRefusedError), QStringLiteral("SOCKS4 request refused"));
        // The link was never up, so this abort raises no OnDisconnected.
        FSocket->abort();
        return;
    case TSocks4Handshake::TResult::Granted:
        break;
    }
    FSocks4Pending = false;
    // Bytes behind the reply already belong to the message stream; dropping them would cut off the
    // start of the first frame.
    const QByteArray rest = FSocks4Reply.mid(TSocks4Handshake::ReplyLen);
    FSocks4Reply.clear();
    LinkUp();
    QueueFrames(rest);
}

qsizetype TIPClientBase::ReceiveCap() const
{
    // A packed body is at most about twice its plain text (the variants that
    // keep "SendOK" out of it flush inside every copy of it).
    const qsizetype frameLimit = Compressed ? 2 * MaxPlainLength + 4096 : MaxPlainLength;
    // With the default limits a compressed client gets 2 * 16777216 + 4096 = 33558528 bytes, an
    // uncompressed one 16777216; both lie below the 64 MiB MaxReceiveBuffer.
    return qMin(MaxReceiveBuffer, frameLimit);
}

void TIPClientBase::QueueFrames(QByteArrayView bytes)
{
    const qsizetype cap = ReceiveCap();
    // Set again for each read, because the limits are public members that may change while
    // connected.
    FSplitter.SetMaxPending(cap);
    if (!FSplitter.Feed(bytes, FQueue)) {
        DebugLog(QStringLiteral("Receive buffer over %1 bytes without \"SendOK\", link to %2:%3 dropped")
                     .arg(cap).arg(RemoteHost).arg(RemotePort));
        FSocket->abort();
    }
    // Also reached after an overflow: frames completed before it are in FQueue and still get
    // delivered. The flag keeps one posted call for many reads.
    if (!FQueue.isEmpty() && !FDispatchPosted) {
        FDispatchPosted = true;
        QMetaObject::invokeMethod(this, &TIPClientBase::DispatchQueued, Qt::QueuedConnection);
    }
}

void TIPClientBase::DispatchQueued()
{
    // Cleared before the loop, so frames arriving while a handler waits in a nested loop post a
    // new pass and can reach that handler.
    FDispatchPosted = false;
    QPointer<TIPClientBase> self(this);
    // A handler may start a nested wait that dispatches further frames from
    // this same queue; each pass takes the oldest one left.
    while (self && !FQueue.isEmpty()) {
        // Taken out before the handler runs, so a nested pass cannot deliver it twice.
        QByteArray message = FQueue.takeFirst();
        if (Compressed && !FInflater.Expand(message, MaxPlainLength)) {
            NoteUnexpandable(message);
            continue;
        }
        // An exception ends only this message; the rest of the queue is still delivered and
        // nothing escapes into Qt's event loop.
        try {
            DoClientRevData(message);
        } catch (const std::exception& e) {
            DebugLog(QStringLiteral("TIPClientBase.DoClientRevData Failed ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            DebugLog(QStringLiteral("TIPClientBase.DoClientRevData Failed"));
        }
    }
}

void TIPClientBase::NoteUnexpandable(const QByteArray& frame)
{
    // The peer's keep-alive (a carriage return) and an empty message are no
    // faults; they carry nothing.
    if (frame.isEmpty() || frame == "\r")
        return;
    // Counted before the interval test. If 500 bad frames follow a log line within the interval,
    // the next one after it logs 501.
    ++FUnexpandable;
    if (FExpandLogClock.isValid() && FExpandLogClock.elapsed() < ExpandLogIntervalMs)
        return;
    // A peer sending garbage would otherwise fill the log at line rate.
    DebugLog(QStringLiteral("Frame of %1 bytes from %2:%3 does not expand within %4 bytes; dropped "
                            "(%5 since the last such line)")
                 .arg(frame.size())
                 .arg(RemoteHost)
                 .arg(RemotePort)
                 .arg(MaxPlainLength)
                 .arg(FUnexpandable));
    FUnexpandable = 0;
    FExpandLogClock.start();
}

void TIPClientBase::DoClientRevData(const QByteArray& data)
{
    Q_EMIT OnRecvData(this, RemoteHost, data, RemotePort);
}

// A failed reconnect is tried again on the next tick, since the timer restarts whatever the
// outcome.
void TIPClientBase::KeepAliveTick()
{
    QPointer<TIPClientBase> self(this);
    FKeepAliveTimer->stop();
    if (AutoReconnect && FWasConnected) {
        if (!IsConnected())
            SetConnected(true);
        else
            FSocket->write(KeepAliveFrame);
    }
    if (self)
        FKeepAliveTimer->start(KeepAliveInterval);
}

bool TIPClientBase::FrameMessage(QByteArrayView message, QByteArray& frame) const
{
    if (Compressed) {
        // Fails when the delimiter cannot be kept out of the packed body, as the receiver would
        // end the message there.
        if (!PackFrameBody(message, frame))
            return false;
    } else {
        frame = message.toByteArray();
    }
    // Uncompressed, "AB" leaves as the 8 bytes "ABSendOK".
    frame.append(EOL);
    return true;
}

bool TIPClientBase::WriteFrame(const QByteArray& frame)
{
    if (!IsConnected())
        return false;
    // True means the socket accepted all bytes into its buffer, not that the peer has them.
    return FSocket->write(frame) == frame.size();
}

void TIPClientBase::Send(const char* data, int len)
{
    QByteArray frame;
    // The length is tested first, so no view is built from a negative one. Callers learn of a
    // failure only through the log.
    if (len < 0 || !FrameMessage(QByteArrayView(data, len), frame) || !WriteFrame(frame))
        DebugLog(QStringLiteral("Send Data failed"));
}
