// The indicator library: "Chart.ind" (XML), an indicator's text form (the
// editor's), and the default list "chartind.dat". The first byte picks one.
// A library that loads must load again once saved.
#include "FuzzCommon.h"
#include "UIndicators.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        TIndicators library;
        if (!library.FromXml(bytes))
            return 0;
        for (int i = 0; i < library.Count(); ++i)
            library.GetItem(i)->GetProgramText();
        const QByteArray saved = library.ToXml();
        TIndicators again;
        if (!again.FromXml(saved) || again.Count() != library.Count() || again.ToXml() != saved)
            std::abort();
        break;
    }
    case 1: {
        TIndicator ind;
        ind.SetText(QString::fromUtf8(bytes));
        TIndicator again;
        again.SetText(ind.GetText());
        break;
    }
    default:
        LoadDefaultIndicatorNames(FuzzWriteFile("chartind.dat", data + 1, size - 1));
        break;
    }
    return 0;
}
