// Indicator formulas typed by users or read from the indicator library.
#include "FuzzCommon.h"
#include "gongsi.h"

#include <memory>

namespace {

void AddSeries(TGS& gs, const char* name, double base)
{
    double v[32];
    for (int i = 0; i < 32; ++i)
        v[i] = base + (i % 7) - (i % 3);
    auto s = std::make_unique<Tbian>(QString::fromLatin1(name), 32);
    s->SetValues(v, 32);
    gs.Inputs->Add(std::move(s));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    TGS gs;
    AddSeries(gs, "open", 10);
    AddSeries(gs, "high", 12);
    AddSeries(gs, "low", 8);
    AddSeries(gs, "close", 11);
    AddSeries(gs, "vol", 500);
    AddSeries(gs, "date", 20080310);
    AddSeries(gs, "time", 930);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (gs.Compile(text)) {
        gs.Run();
        gs.Run();
    }
    return 0;
}
