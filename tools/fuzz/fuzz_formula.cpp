// Indicator formulas typed by users or read from the indicator library.
#include "FuzzCommon.h"
#include "TGSReporter.h"
#include "gongsi.h"

#include <memory>

namespace {

// Error texts are the interpreter's answer to bad input, not findings.
class TQuietReporter final : public TGSReporter {
public:
    void ShowError(const QString&) override { }
};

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
    // One interpreter for the run, as a chart window keeps one: its function
    // table and input series are set up once; each compile starts a new program.
    static TGS& gs = *[] {
        auto* g = new TGS;
        static TQuietReporter quiet;
        g->Reporter = &quiet;
        AddSeries(*g, "open", 10);
        AddSeries(*g, "high", 12);
        AddSeries(*g, "low", 8);
        AddSeries(*g, "close", 11);
        AddSeries(*g, "vol", 500);
        AddSeries(*g, "date", 20080310);
        AddSeries(*g, "time", 930);
        return g;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Compile runs the program once; one more run covers a program run
    // again on the same bars, as on every tick.
    if (gs.Compile(text))
        gs.Run();
    // Nothing of one input is kept for the next.
    gs.ResetProgram();
    return 0;
}
