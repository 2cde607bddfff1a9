#pragma once
#include "gongsi.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>
#include <vector>

// Twelve bars, small enough to check every value by hand.
//   bar    0     1     2     3     4     5     6     7     8     9    10    11
//   open   9    11    11    12    12    13    14    13    12    15    16    14
//   close 10    11    12    11    13    14    13    12    15    16    14    17
//   high = max(open, close) + 1, low = min(open, close) - 1
//   vol  500   800  1200   300   900  1500   400   700  1100   600  1300   200
//   date 2008-03-10 .. 2008-03-21 (bar 0 a Monday), time 930 + 10 minutes per bar
struct TGsBars {
    std::vector<double> Open{9, 11, 11, 12, 12, 13, 14, 13, 12, 15, 16, 14};
    std::vector<double> Close{10, 11, 12, 11, 13, 14, 13, 12, 15, 16, 14, 17};
    std::vector<double> Vol{500, 800, 1200, 300, 900, 1500, 400, 700, 1100, 600, 1300, 200};
};

inline Tbian* AddInput(TGS& gs, const QString& name, const std::vector<double>& v)
{
    auto s = std::make_unique<Tbian>(name, int(v.size()));
    s->SetValues(v.data(), int(v.size()));
    return gs.Inputs->Add(std::move(s));
}

inline void LoadBars(TGS& gs, const TGsBars& b = TGsBars())
{
    std::vector<double> high, low, date, time;
    for (size_t i = 0; i < b.Close.size(); ++i) {
        high.push_back(std::max(b.Open[i], b.Close[i]) + 1);
        low.push_back(std::min(b.Open[i], b.Close[i]) - 1);
        date.push_back(20080310 + double(i));
        time.push_back(930 + 10 * double(i % 3) + 100 * double(i / 3));
    }
    AddInput(gs, "date", date);
    AddInput(gs, "time", time);
    AddInput(gs, "open", b.Open);
    AddInput(gs, "high", high);
    AddInput(gs, "low", low);
    AddInput(gs, "close", b.Close);
    AddInput(gs, "vol", b.Vol);
}

inline std::vector<double> SeriesValues(TGS& gs, const QString& name)
{
    std::vector<double> v;
    if (Tbian* s = gs.FindSeries(name))
        v.assign(s->Values.begin(), s->Values.begin() + s->Count);
    return v;
}

// Collects what the interpreter would show in a message box.
struct TGsErrors final : TGSReporter {
    QStringList Shown;
    void ShowError(const QString& text) override { Shown.append(text); }
};

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
