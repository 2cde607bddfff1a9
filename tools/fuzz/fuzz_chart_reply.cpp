// Answers of the chart-history server.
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
    TChartHistoryRequest request;
    request.SetSymbolCode(QStringLiteral("EURUSD"));
    request.SetPeriod(30);
    // Half of the inputs carry a matching echo, so the bar reader is reached.
    QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size > 0 && (data[0] & 1))
        reply.prepend(request.Bytes());
    QList<TChartData> bars;
    TChartDataContainer::ParseReply(reply, request, 0, bars);
    return 0;
}
