// The TCP byte stream as the client takes it: frames cut at the delimiter
// (a frame may span two reads), each body expanded by the connection's
// inflater within the trading limit, then read as a trading message.
#include "FuzzCommon.h"
#include "UFrameInflater.h"
#include "UFrameSplitter.h"
#include "UIPClientTrading.h"

namespace {

// Reaches the receive hook without a socket.
class TFuzzTrading final : public TIPClientTrading {
public:
    using TIPClientTrading::DoClientRevData;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One inflater and one client for the whole run, as on a connection.
    static TFrameInflater inflater;
    static TFuzzTrading client;
    TFrameSplitter splitter(2 * TIPClientBase::DefaultMaxPlainLength + 4096);
    QList<QByteArray> frames;
    const size_t half = size / 2;
    const char* bytes = reinterpret_cast<const char*>(data);
    splitter.Feed(QByteArrayView(bytes, qsizetype(half)), frames);
    splitter.Feed(QByteArrayView(bytes + half, qsizetype(size - half)), frames);
    for (QByteArray& f : frames) {
        if (inflater.Expand(f, TIPClientBase::DefaultMaxPlainLength))
            client.DoClientRevData(f);
    }
    return 0;
}
