#include "UFrameSplitter.h"

#include <cstring>

namespace {

constexpr qsizetype DelimLen = TFrameSplitter::Delimiter.size();

// glibc's memmem needs no per-call table, which matters for many small reads.
qsizetype FindDelimiter(QByteArrayView data, qsizetype from)
{
    if (from >= data.size())
        return -1;
    const void* hit = memmem(data.data() + from, size_t(data.size() - from), TFrameSplitter::Delimiter.data(),
                             size_t(DelimLen));
    return hit ? static_cast<const char*>(hit) - data.data() : -1;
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
    FBuffer.truncate(pos);
    out.append(std::move(FBuffer));
    FBuffer = QByteArray();
    FScanFrom = 0;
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
        FBuffer = QByteArray(data.data() + from, data.size() - from);
        FScanFrom = qMax<qsizetype>(0, FBuffer.size() - DelimLen + 1);
    }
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
