#pragma once
// The quantities of one paint of a formula window, shared by the painter
// steps (GsPaint.cpp) and the figures (GsFigures.cpp).

#include "UCanvas.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cmath>

class TGS;
class Tbian;

struct TGsPaint {
    TCanvas& C;
    int W = 0, H = 0;
    TColor Bg = 0;
    int LineH = 0, TitleH = 0, BottomH = 0, LeftW = 0, RightW = 0, PlotRight = 0;
    double BW = 1;
    int First = 0, End = 0, XC = -1;
    double Max = 0, Min = 0, YScale = 0, CW = 1;
    double Divisor = 1;
    QString Fmt = QStringLiteral("%7.2f");
    int TitleWidth = 0;
    TColor Up = 0xFFFFFF, Down = 0xFFFFFF;
    // Gradient strips of bodies and sticks; they live for this paint only.
    QImage UpStrip, DownStrip;

    explicit TGsPaint(TCanvas& c) : C(c) {}

    // Left edge of bar i.
    int X(int i) const { return CanvasCoord(std::trunc((double(i) - First) * BW)) + LeftW; }
    // Pixel row of value v; NaN lies far below the plot.
    int Y(double v) const
    {
        if (std::isnan(v))
            return kCanvasFar;
        return CanvasCoord(double(H - BottomH) - double(CanvasCoord(std::trunc((v - Min) * YScale))));
    }
    int HalfBW() const { return CanvasCoord(BW / 2); }
    int CWi() const { return CanvasCoord(CW); }
    int HalfCW() const { return CanvasCoord(CW / 2); }
    QPoint P(int i, double v) const { return {X(i) + HalfBW(), Y(v)}; }
    QString Format(double v) const;
};

// Figure results: what the record adds to the title line.
enum TFigureResult { frSkipped, frNoTitle, frTitle };

int PaintFigureRecord(TGS& gs, TGsPaint& g, const QString& name, const QStringList& args, const QString& attrs);
void PaintCloseDotsFigure(TGsPaint& g, const Tbian& close);
// Argument k (from 1) of a record's argument text, quotes kept.
QStringList SplitRecordArgs(const QString& argText);
