#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts a byte stream into messages at the "SendOK" delimiter. The frame has
// no length field: a message ends at the first delimiter, wherever it stands.
// Scanning resumes where the last read stopped and the assembly buffer grows
// by doubling, so a long message in many small reads stays linear.
class TFrameSplitter final
{
public:
    static constexpr QByteArrayView Delimiter{"SendOK"};
    static constexpr qsizetype DefaultMaxPending = 64 * 1024 * 1024;
    static constexpr qsizetype RetainedCapacity = 4 * 1024 * 1024;

    explicit TFrameSplitter(qsizetype maxPending = DefaultMaxPending) : FMaxPending(maxPending) {}

    // Appends complete messages (without the delimiter) to Out. False when the
    // unfinished message grew past the cap; the pending bytes are then dropped.
    bool Feed(QByteArrayView data, QList<QByteArray>& out);
    void Clear();
    qsizetype Pending() const { return FBuffer.size(); }
    qsizetype MaxPending() const { return FMaxPending; }
    void SetMaxPending(qsizetype value) { FMaxPending = value; }

private:
    void TakeWholeFrames(QByteArrayView data, QList<QByteArray>& out);
    void TakeAssembled(qsizetype len, QList<QByteArray>& out);
    bool CheckCap();

    QByteArray FBuffer;     // unfinished message
    qsizetype FScanFrom = 0; // the delimiter cannot start before this offset
    qsizetype FMaxPending;
};
