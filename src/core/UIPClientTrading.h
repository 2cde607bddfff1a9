#pragma once
#include "UIPClientBase.h"

#include <array>

class QEventLoop;

// Request/reply channel to the trading server. Every message starts with a
// u32 request id and a u16 code; a request that wants an answer takes one of
// the request slots, whose id the server echoes. Everything that matches no
// waiting request goes to OnReceive.
class TIPClientTrading : public TIPClientBase
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 100;
    static constexpr int HeaderLen = 6;
    static constexpr quint16 ProbeCode = 0xFFFF;
    static constexpr int ProbePayloadLen = 1024;

    explicit TIPClientTrading(QObject* owner = nullptr);
    ~TIPClientTrading() override;

    // One-way message with request id 0.
    bool SendData(quint16 code, const QByteArray& data);
    // True when the reply came within ReplyTimeout; ReplyData is its payload.
    bool SendAndWait(quint16 code, const QByteArray& data, quint16& replyCode, QByteArray& replyData);
    // True when Host answers the probe; ElapsedMs times the request alone.
    bool ProbeHost(const QString& host, int port, quint32& elapsedMs);

    int ReplyTimeout = 5000;
    int ProbeConnectTimeout = 1000;

    // While OnReceive runs: the message's request id, 0 for a push and the
    // id of a request that gave up for a late reply.
    quint32 ReceivingRequestId() const { return FReceivingId; }

Q_SIGNALS:
    void OnReceive(TIPClientTrading* sender, quint16 code, const QByteArray& payload);

protected:
    struct TRequestSlot
    {
        quint32 RequestId = 0;
        bool Busy = false;
        QByteArray Reply;    // last reply for this slot, header included
        bool Replied = false;
        QEventLoop* Waiter = nullptr;
    };

    int AllocateSlot();
    int FindPendingSlot(quint32 id) const;
    void DoClientRevData(const QByteArray& data) override;

    std::array<TRequestSlot, SlotCount> Slots;
    int LastSlot = 0;

private:
    quint32 FReceivingId = 0;

    static QByteArray BuildMessage(quint32 requestId, quint16 code, const QByteArray& data);
    bool WaitForReply(TRequestSlot& slot);
    bool ConnectIfNeeded();
    void FailWaitingRequests();
};
