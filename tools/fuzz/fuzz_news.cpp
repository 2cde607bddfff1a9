// The RSS news feed.
#include "FuzzCommon.h"
#include "URssClient.h"

// Hands the whole input, with no selector byte, to the feed parser and discards items and error
// text.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<TRssItem> items;
    QString error;
    TRssClient::ParseFeed(FuzzBytes(data, size), items, error);
    return 0;
}
