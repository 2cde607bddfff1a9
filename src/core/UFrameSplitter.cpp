#include "UFrameSplitter.h"

#include <cstring>

namespace {

constexpr qsizetype DelimLen = TFrameSplitter::Delimiter.size();

// The first delimiter byte is found with memchr and the rest compared: on
// packed bodies, which look random, that is several times faster than memmem
// and needs no per-call setup, which matters for many small reads.
qsizetype FindDelimiter(QByteArrayView data, qsizetype from)
{
    const char* const begin = data.data();
    const char* p = begin + from;
    const char* const last = begin + data.size() - DelimLen; // last possible start
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, TFrameSplitter::Delimiter[0], size_t(last - p + 1)));
        if (!p)
            return -1;
        if (std::memcmp(p + 1, TFrameSplitter::Delimiter.data() + 1, size_t(DelimLen - 1)) == 0)
            return p - begin;
        ++p;
    }
    return -1;
}

} // namespace

bool TFrameSplitter::Feed(QByteArrayView data, QList<QByteArray>& out)
{
    if (data.isEmpty())
        return true;
    if (FBuffer.isEmpty()) {
        TakeWholeFrames(data, out);
        return CheckCap();
    }
    const qsizetype oldSize = FBuffer.size();
    // Doubling keeps a message assembled from many small reads linear.
    const qsizetype need = oldSize + data.size();
    if (need > FBuffer.capacity())
        FBuffer.reserve(qMax(need, 2 * FBuffer.capacity()));
    FBuffer.append(data.data(), data.size());
    const qsizetype pos = FindDelimiter(FBuffer, FScanFrom);
    if (pos < 0) {
        FScanFrom = qMax<qsizetype>(0, FBuffer.size() - DelimLen + 1);
        return CheckCap();
    }
    TakeAssembled(pos, out);
    // The rest of this read starts after the delimiter, which may have begun
    // in the bytes held from earlier reads.
    const qsizetype used = pos + DelimLen - oldSize;
    TakeWholeFrames(data.sliced(used), out);
    return CheckCap();
}

void TFrameSplitter::TakeWholeFrames(QByteArrayView data, QList<QByteArray>& out)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = FindDelimiter(data, from);
        if (pos < 0)
            break;
        out.append(QByteArray(data.data() + from, pos - from));
        from = pos + DelimLen;
    }
    if (from < data.size()) {
        FBuffer.append(data.data() + from, data.size() - from);
        FScanFrom = qMax<qsizetype>(0, FBuffer.size() - DelimLen + 1);
    }
}

void TFrameSplitter::TakeAssembled(qsizetype len, QList<QByteArray>& out)
{
    // A buffer of moderate size is kept for the connection's next long
    // message, so it is not grown and faulted in again; a huge one leaves
    // with its message.
    if (FBuffer.capacity() <= RetainedCapacity) {
        out.append(QByteArray(FBuffer.constData(), len));
        FBuffer.truncate(0);
    } else {
        FBuffer.truncate(len);
        out.append(std::move(FBuffer));
        FBuffer = QByteArray();
    }
    FScanFrom = 0;
}

bool TFrameSplitter::CheckCap()
{
    if (FBuffer.size() <= FMaxPending)
        return true;
    Clear();
    return false;
}

void TFrameSplitter::Clear()
{
    FBuffer = QByteArray();
    FScanFrom = 0;
}
