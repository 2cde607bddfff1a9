// Report templates ("kvx_RptCustSingle_cs.dat" and its kind): parsed,
// checked and compiled; a template that loads must load again once saved.
#include "FuzzCommon.h"
#include "URptTemplate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInitGui();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRptTemplate t;
    QString error;
    if (!t.LoadFromXml(FuzzBytes(data, size), error))
        return 0;
    const QByteArray saved = t.SaveToXml();
    TRptTemplate again;
    if (!again.LoadFromXml(saved, error) || again.SaveToXml() != saved)
        std::abort();
    return 0;
}
