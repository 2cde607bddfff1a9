#pragma once
// A small raster canvas over a QImage with the pixel rules the chart code was
// written for: a line stops one pixel short of its end point, rectangles
// exclude their right and bottom edge, a text cell is filled with the brush
// when the brush is solid. Coordinates are clipped here, so callers may pass
// points far outside the image.

#include "UColor.h"

#include <QFont>
#include <QImage>
#include <QString>

enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

class TCanvas final {
public:
    explicit TCanvas(QImage& image);

    QImage& Image() { return FImage; }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

    // Pen
    TColor PenColor = 0;
    int PenWidth = 1;
    TPenStyle PenStyle = TPenStyle::Solid;

    // Brush: setting a colour makes a clear brush solid again.
    TColor BrushColor = 0xFFFFFF;
    bool BrushClear = false;
    void SetBrushColor(TColor c)
    {
        BrushColor = c;
        BrushClear = false;
    }

    // Font
    TColor FontColor = 0;
    void SetFont(const QString& family, int points);
    QString FontName() const { return FFamily; }
    int FontSize() const { return FPoints; }
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int l, int t, int r, int b);
    void FillRect(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);
    // The part of the ellipse in (l, t, r, b) that runs counter-clockwise
    // from the radial through (x3, y3) to the radial through (x4, y4).
    void Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void SetPixel(int x, int y, TColor c);
    TColor Pixel(int x, int y) const;
    void TextOut(int x, int y, const QString& text);
    // Draws pic with the colour of its bottom-left pixel transparent.
    void Draw(int x, int y, const QImage& pic);
    // Nearest-neighbour stretch into (l, t, r, b); the corners may come in
    // either order.
    void StretchDraw(int l, int t, int r, int b, const QImage& pic);

    // Liang-Barsky clip of a segment to a box; false when nothing is left.
    static bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                            double ymax);

private:
    // Pixel rows of a 32-bit image, written directly; null for other formats.
    QRgb* Row32(int y);
    void PlotSegment(int x1, int y1, int x2, int y2);
    void WideSegment(int x1, int y1, int x2, int y2);
    bool PatternOn(int step) const;

    QImage& FImage;
    QFont FFont;
    QString FFamily;
    int FPoints = 9;
    int FPenX = 0, FPenY = 0;
};

// Pixel coordinates computed from chart values: NaN goes far below the image,
// the rest is clamped to a band that integer arithmetic and the raster
// engine survive.
int CanvasCoord(double v);
inline constexpr int kCanvasFar = 1 << 20;
