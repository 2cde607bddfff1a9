#pragma once
#include "UFrameInflater.h"
#include "UFrameSplitter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QEventLoop;
class QTcpSocket;
class QTimer;

// Proxy kinds as the settings store them (the login window's list order).
enum TFirewallType : quint8 { fwNone = 0, fwHttp = 1, fwSocks4 = 2, fwSocks5 = 3 };

// The terminal's TCP client: messages end at "SendOK", bodies are optionally
// compressed, connects wait a bounded time on a nested event loop, and a
// keep-alive timer restores a dropped link.
class TIPClientBase : public QObject
{
    Q_OBJECT
public:
    explicit TIPClientBase(QObject* owner = nullptr);
    ~TIPClientBase() override;

    bool IsConnected() const;
    // Connects or disconnects; callers read IsConnected afterwards.
    void SetConnected(bool value);
    // One framed message over the current link; does not connect first.
    void Send(const char* data, int len);
    void Send(const QByteArray& data) { Send(data.constData(), int(data.size())); }

    // Settings the owner sets before connecting.
    QString RemoteHost;
    int RemotePort = 0;
    quint8 FirewallType = fwNone;
    QString FirewallHost;
    int FirewallPort = 0;
    QString FirewallUser;
    QString FirewallPassword;
    bool Compressed = false;
    bool AutoReconnect = false;
    const QByteArray EOL{"SendOK"};

    // Waits and limits; members so tests can shorten them.
    int ConnectTimeout = 5000;
    int KeepAliveInterval = 5000;
    // Longest frame as it arrives; a compressed client also stops at what a
    // body of MaxPlainLength can pack to.
    qsizetype MaxReceiveBuffer = TFrameSplitter::DefaultMaxPending;
    // Longest message once expanded. Sized for the largest real message of
    // the connection kind (a full history or product list on the trading
    // and chart connections); the quote feed lowers it.
    static constexpr qsizetype DefaultMaxPlainLength = 16 * 1024 * 1024;
    qsizetype MaxPlainLength = DefaultMaxPlainLength;
    // A frame that does not expand is logged at most once per interval.
    int ExpandLogIntervalMs = 60000;

    bool WasConnected() const { return FWasConnected; }
    bool ErrorFlag() const { return FErrorFlag; }
    bool KeepAliveActive() const;

    // Frames a message as it goes on the wire: packed when Compressed, then
    // the delimiter. False when it cannot be framed safely.
    bool FrameMessage(QByteArrayView message, QByteArray& frame) const;

Q_SIGNALS:
    void OnConnected(TIPClientBase* sender, const QString& remoteHost, int remotePort);
    void OnDisconnected(TIPClientBase* sender, const QString& remoteHost, int remotePort);
    void OnRecvData(TIPClientBase* sender, const QString& remoteHost, const QByteArray& data, int remotePort);

protected:
    // Every complete (expanded) message; the base fires OnRecvData.
    virtual void DoClientRevData(const QByteArray& data);
    // Hands a finished frame to the socket; false when the socket refused it.
    bool WriteFrame(const QByteArray& frame);
    // A port error: sets ErrorFlag and logs, except for "not connected".
    void PortError(int code, const QString& description);

private:
    void StartConnect();
    void WaitForConnect();
    void SocketConnected();
    void SocketDisconnected();
    void SocketReadyRead();
    void SocketError();
    void LinkUp();
    void ReadSocks4Reply();
    void QueueFrames(QByteArrayView bytes);
    void DispatchQueued();
    void KeepAliveTick();
    qsizetype ReceiveCap() const;
    void NoteUnexpandable(const QByteArray& frame);

    QTcpSocket* FSocket = nullptr;
    QTimer* FKeepAliveTimer = nullptr;
    TFrameSplitter FSplitter;
    TFrameInflater FInflater;
    QList<QByteArray> FQueue;     // complete frames waiting for dispatch
    bool FDispatchPosted = false;
    bool FWasConnected = false;
    bool FErrorFlag = false;
    bool FConnecting = false;
    bool FLinkUp = false;          // connected and, through SOCKS4, granted
    bool FSocks4Pending = false;
    QByteArray FSocks4Reply;
    QPointer<QEventLoop> FConnectLoop;
    QElapsedTimer FExpandLogClock;
    int FUnexpandable = 0; // dropped since the last log line
};
