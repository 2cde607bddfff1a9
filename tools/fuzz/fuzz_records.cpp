// Wire records: orders, products, customers and texts read from a received buffer.
#include "FuzzCommon.h"
#include "UCustBills.h"
#include "UCustomers.h"
#include "UProducts.h"
#include "USYSResources.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* buf = reinterpret_cast<const char*>(data);
    const auto len = qsizetype(size);
    TCustBills bills(false);
    bills.ReadFromBuf(buf, len, true);
    TProducts products;
    products.ReadFromBuf(buf, len, true);
    TCustomers customers;
    customers.ReadFromBuf(buf, len, true);
    TSYSResources texts;
    texts.ReadFromBuf(buf, len, true, false);
    return 0;
}
