// Answers of the chart-history server. The first byte says whether the
// matching echo goes in front (so the bar reader is reached) or not.
#include "FuzzCommon.h"
#include "UChartData.h"
#include "UChartHistoryRequest.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const TChartHistoryRequest request = TChartHistoryRequest::For(QStringLiteral("EURUSD"), 30, 5, -5);
    QByteArray reply = FuzzBytes(data + 1, size - 1);
    if (data[0] & 1)
        reply.prepend(request.Bytes());
    QList<TChartData> bars;
    TChartDataContainer::ParseReply(reply, request, 0, bars);
    return 0;
}
