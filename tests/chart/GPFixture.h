/*
 * Builds a visible chart, generates repeatable price bars and pushes them into the chart series by
 * series. TGPHost must exist first, then LoadBars fills its chart from a TGPBars, and AddInd
 * supplies formulas through a separate library. The pixel helpers read a rendered image back as
 * TColor values.
 */
#pragma once
// A chart control on a shown host widget (offscreen), fed the way the chart
// frame feeds it, and a small indicator library.
#include "TGP.h"
#include "THintWin.h"
#include "UIndicators.h"

#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

struct TGPHost {
    std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
    // Not owned here: the chart is a Qt child of Host and is deleted with it.
    TGP* Gp = nullptr;

    TGPHost(int w, int h)
    {
        Host->resize(w, h);
        Gp = new TGP(Host.get());
        Gp->setGeometry(0, 0, w, h);
        Host->show();
    }
    TGP& operator*() { return *Gp; }
    TGP* operator->() { return Gp; }
    void Resize(int w, int h)
    {
        Host->resize(w, h);
        Gp->resize(w, h);
    }
};

// n daily bars of a wave around 100, opening at bar i's previous close.
struct TGPBars {
    std::vector<double> Date, Time, Open, High, Low, Close;
    explicit TGPBars(int n)
    {
        for (int i = 0; i < n; ++i) {
            const double c = 100 + 10 * std::sin(i / 15.0) + (i % 7) * 0.3;
            const double o = i == 0 ? c : Close.back();
            // Months have 28 days, so the dates stay valid in every month and keep rising. Bar 30
            // gives 20100101 + 2 + 100 = 20100203, and bar 336 starts 2011.
            Date.push_back(20100101 + (i % 28) + 100 * ((i / 28) % 12) + 10000 * (i / 336));
            Time.push_back(930 + (i % 6) * 10);
            Open.push_back(o);
            Close.push_back(c);
            High.push_back(std::max(o, c) + 0.5);
            Low.push_back(std::min(o, c) - 0.5);
        }
    }
};

inline void LoadBars(TGP& gp, const TGPBars& b)
{
    const int n = int(b.Close.size());
    gp.Reset();
    gp.SetZhouQi(TWeekStyle::wsDay);
    gp.SetSeries(QStringLiteral("date"), b.Date, false, n);
    gp.SetSeries(QStringLiteral("time"), b.Time, false, n);
    gp.SetSeries(QStringLiteral("open"), b.Open, false, n);
    gp.SetSeries(QStringLiteral("high"), b.High, false, n);
    gp.SetSeries(QStringLiteral("low"), b.Low, false, n);
    // Close goes last and alone passes true, so the other series are already in place when it
    // arrives.
    gp.SetSeries(QStringLiteral("close"), b.Close, true, n);
}

inline TIndicator* AddInd(TIndicators& lib, const QString& name, bool mainWin, const QString& program)
{
    TIndicator* ind = lib.AddIndicator(name, QString());
    ind->STitle = name + QStringLiteral(" title");
    ind->MainWin = mainWin;
    ind->SProgram = program;
    return ind;
}

inline TColor PixelOf(const QImage& img, int x, int y) { return FromQColor(img.pixelColor(x, y)); }

// QRect's bottom() and right() are the last row and column inside it, hence the inclusive loops.
inline int CountColor(const QImage& img, const QRect& r, TColor c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += PixelOf(img, x, y) == c;
    return n;
}
