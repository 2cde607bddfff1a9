#include "UFrameSplitter.h"

namespace {
constexpr qsizetype DelimLen = TFrameSplitter::Delimiter.size();
}

bool TFrameSplitter::Feed(QByteArrayView data, QList<QByteArray>& out)
{
    if (data.isEmpty())
        return true;
    if (FBuffer.isEmpty()) {
        TakeWholeFrames(data, out);
        return CheckCap();
    }
    const qsizetype oldSize = FBuffer.size();
    FBuffer.append(data.data(), data.size());
    const qsizetype pos = QByteArrayView(FBuffer).indexOf(Delimiter, FScanFrom);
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
        const qsizetype pos = data.indexOf(Delimiter, from);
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
