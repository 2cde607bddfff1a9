/*
 * Matches replies to requests over the framed link. SendAndWait takes a slot, sends its id in the
 * header and waits in a nested event loop; DoClientRevData, called from the base's dispatch,
 * stores the reply in the slot with that id and quits the loop. Slots are shared by nested
 * requests, so a handler may send and wait while an outer request is still open. A lost link or
 * the destructor quits the waiting loops too, and Replied tells these endings apart.
 */
#include "UIPClientTrading.h"

#include "USysDebugLog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtEndian>

TIPClientTrading::TIPClientTrading(QObject* owner) : TIPClientBase(owner)
{
    // Fixed, non-zero and distinct for each slot's whole life.
    for (int i = 0; i < SlotCount; ++i)
        Slots[i].RequestId = quint32(i + 1);
    // Replies to requests sent on a link that dropped never come; waiting
    // out their time-out would only hold the caller.
    connect(this, &TIPClientBase::OnDisconnected, this, &TIPClientTrading::FailWaitingRequests);
}

void TIPClientTrading::FailWaitingRequests()
{
    // Quitting with Replied still false makes the request fail. A slot without a waiter needs no
    // call: WaitForReply checks the link before it starts a loop.
    for (TRequestSlot& slot : Slots)
        if (slot.Busy && !slot.Replied && slot.Waiter)
            slot.Waiter->quit();
}

TIPClientTrading::~TIPClientTrading()
{
    // The loops live on the stacks of waiting callers, which return once they see that this object
    // is gone.
    for (TRequestSlot& slot : Slots)
        if (slot.Waiter)
            slot.Waiter->quit();
}

int TIPClientTrading::AllocateSlot()
{
    for (int n = 1; n <= SlotCount; ++n) {
        // The search starts behind the last slot taken, so a freed id rests before it is reused
        // and a late reply is less likely to meet a new request. From slot 99 it goes on at (99 +
        // 1) % 100 = 0.
        const int i = (LastSlot + n) % SlotCount;
        if (!Slots[i].Busy) {
            LastSlot = i;
            return i;
        }
    }
    DebugLog(QStringLiteral("!!! Error TIPClientTrading Message pool to small"));
    return -1;
}

int TIPClientTrading::FindPendingSlot(quint32 id) const
{
    // Busy must match too, otherwise a late reply would land in a slot nobody reads instead of
    // going to OnReceive.
    for (int i = 0; i < SlotCount; ++i)
        if (Slots[i].Busy && Slots[i].RequestId == id)
            return i;
    return -1;
}

QByteArray TIPClientTrading::BuildMessage(quint32 requestId, quint16 code, const QByteArray& data)
{
    QByteArray msg(HeaderLen, Qt::Uninitialized);
    // Id 2 with code 0xFFFF gives the bytes 02 00 00 00 FF FF, and the payload starts at offset 6.
    qToLittleEndian<quint32>(requestId, msg.data());
    qToLittleEndian<quint16>(code, msg.data() + 4);
    msg.append(data);
    return msg;
}

bool TIPClientTrading::ConnectIfNeeded()
{
    if (!IsConnected())
        SetConnected(true);
    // SetConnected reports nothing and returns at once if another connect is under way, so the
    // link is asked again.
    return IsConnected();
}

bool TIPClientTrading::SendData(quint16 code, const QByteArray& data)
{
    if (!ConnectIfNeeded())
        return false;
    QByteArray frame;
    return FrameMessage(BuildMessage(0, code, data), frame) && WriteFrame(frame);
}

bool TIPClientTrading::SendAndWait(quint16 code, const QByteArray& data, quint16& replyCode, QByteArray& replyData)
{
    // Cleared first, so a failed call leaves 0 and an empty array rather than old values.
    replyCode = 0;
    replyData.clear();
    QPointer<TIPClientTrading> self(this);
    if (!ConnectIfNeeded() || !self)
        return false;
    const int index = AllocateSlot();
    if (index < 0)
        return false;
    TRequestSlot& slot = Slots[index];
    // The slot is claimed before any event can run, and Replied is reset so that the previous
    // reply is not taken for this one.
    slot.Busy = true;
    slot.Replied = false;
    QByteArray frame;
    if (!FrameMessage(BuildMessage(slot.RequestId, code, data), frame) || !WriteFrame(frame)) {
        DebugLog(QStringLiteral("Client.SetDataToSend Error"));
        slot.Busy = false;
        return false;
    }
    const bool replied = WaitForReply(slot);
    if (!self)
        return false;
    // Released only after the wait; from here on a late reply with this id counts as unmatched.
    slot.Busy = false;
    if (!replied)
        return false;
    // Reading the header is within bounds because DoClientRevData stores no reply shorter than
    // HeaderLen. A 6-byte reply gives empty data.
    replyCode = qFromLittleEndian<quint16>(slot.Reply.constData() + 4);
    replyData = slot.Reply.sliced(HeaderLen);
    return true;
}

bool TIPClientTrading::WaitForReply(TRequestSlot& slot)
{
    QPointer<TIPClientTrading> self(this);
    if (!slot.Replied) {
        if (!IsConnected())
            return false; // the link went while the request was handed over
        // Waits can nest. An outer loop told to quit returns only after the inner one has ended,
        // so a call can last longer than ReplyTimeout.
        QEventLoop loop;
        slot.Waiter = &loop;
        QTimer::singleShot(ReplyTimeout, &loop, &QEventLoop::quit);
        // Returns early on the reply, the time-out, a quit or our destruction.
        loop.exec();
        if (!self)
            return false;
        slot.Waiter = nullptr;
    }
    // The stored flag decides, not what ended the loop, so a reply that arrived alongside the
    // time-out still counts.
    return slot.Replied;
}

void TIPClientTrading::DoClientRevData(const QByteArray& data)
{
    // Also drops the peer's one-byte keep-alive, which reaches this point on an uncompressed link.
    if (data.size() < HeaderLen)
        return;
    const quint32 id = qFromLittleEndian<quint32>(data.constData());
    const int index = id ? FindPendingSlot(id) : -1;
    if (index >= 0) {
        TRequestSlot& slot = Slots[index];
        // Only stored here; the waiting caller goes on after this method has returned to its loop.
        slot.Reply = data;
        slot.Replied = true;
        if (slot.Waiter)
            slot.Waiter->quit();
    } else {
        // Pushes, one-way answers and replies whose request gave up.
        const quint16 code = qFromLittleEndian<quint16>(data.constData() + 4);
        QPointer<TIPClientTrading> self(this);
        FReceivingId = id;
        Q_EMIT OnReceive(this, code, data.sliced(HeaderLen));
        if (!self)
            return;
    }
    // Matched replies pass through here as well, so OnRecvData sees them besides the waiting
    // caller.
    TIPClientBase::DoClientRevData(data);
}

bool TIPClientTrading::ProbeHost(const QString& host, int port, quint32& elapsedMs)
{
    if (host.isEmpty() || port == 0)
        return false;
    const QString oldHost = RemoteHost;
    const int oldPort = RemotePort;
    const int oldConnectTimeout = ConnectTimeout;
    // The current link must go first, since SetConnected(true) does nothing while connected. It is
    // not reopened after the probe.
    SetConnected(false);
    ConnectTimeout = ProbeConnectTimeout;
    RemoteHost = host;
    RemotePort = port;
    SetConnected(true);
    bool ok = false;
    if (IsConnected()) {
        // Started after the connect, so connection time is left out. If the connect fails,
        // elapsedMs keeps the caller's value.
        QElapsedTimer clock;
        clock.start();
        quint16 replyCode = 0;
        QByteArray reply;
        ok = SendAndWait(ProbeCode, QByteArray(ProbePayloadLen, '\0'), replyCode, reply) && replyCode == ProbeCode;
        elapsedMs = quint32(clock.elapsed());
        SetConnected(false);
    }
    // Put back after the probe link is closed, so the next connect uses the caller's host and
    // time-out again.
    ConnectTimeout = oldConnectTimeout;
    RemoteHost = oldHost;
    RemotePort = oldPort;
    return ok;
}
