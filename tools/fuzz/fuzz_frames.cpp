// The TCP byte stream: frames cut at the delimiter, then compressed bodies expanded.
#include "FuzzCommon.h"
#include "ToolsUtils.h"
#include "UFrameSplitter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFrameSplitter splitter;
    splitter.SetMaxPending(1 << 20);
    QList<QByteArray> frames;
    // Two reads, so a frame cut across reads is exercised too.
    const size_t half = size / 2;
    splitter.Feed(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(half)), frames);
    splitter.Feed(QByteArrayView(reinterpret_cast<const char*>(data) + half, qsizetype(size - half)), frames);
    for (QByteArray& f : frames)
        TryDecompress(f);
    QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
    TryDecompress(whole);
    return 0;
}
