#pragma once
// A small raster canvas over a QImage with the pixel rules the chart code was
// written for: a line stops one pixel short of its end point, rectangles
// exclude their right and bottom edge, a text cell is filled with the brush
// when the brush is solid. Coordinates are clipped here, so callers may pass
// points far outside the image.

#include "UColor.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
struct TFontTexts;

enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

// One QPainter for all canvases over parts of one picture (the chart's back
// buffer during a redraw), opened on first use: the figures that need one
// (wide lines, ellipses, arcs, rounded boxes) share it instead of opening
// their own each time.
class TCanvasPainter final {
public:
    explicit TCanvasPainter(QImage& picture);
    ~TCanvasPainter();
    TCanvasPainter(const TCanvasPainter&) = delete;
    TCanvasPainter& operator=(const TCanvasPainter&) = delete;

    // The painter clipped to part and moved to its top-left corner.
    QPainter& For(const QRect& part);

private:
    QImage& FPicture;
    std::unique_ptr<QPainter> FPainter;
};

class TCanvas final {
public:
    // shared: the painter of the picture that image is the part at origin
    // of; without one the canvas opens its own when a figure needs it.
    explicit TCanvas(QImage& image, TCanvasPainter* shared = nullptr, QPoint origin = {});
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QImage& Image() { return FImage; }
    // For canvases over parts of this one.
    TCanvasPainter* SharedPainter() const { return FShared; }
    QPoint Origin() const { return FOrigin; }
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
    const QFont& Font() const { return FFont; }
    int FontSize() const { return FPoints; }
    // Texts are measured and drawn once per font; later they come from a
    // cache of their width and ink.
    int TextWidth(const QString& text);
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

    // A painter on this canvas's image, for figures the canvas does not draw
    // itself; its state is whatever the last user left.
    QPainter& Painter();

private:
    // Pixel rows of a 32-bit image, written directly; null for other formats.
    QRgb* Row32(int y);
    void PlotSegment(int x1, int y1, int x2, int y2);
    void WideSegment(int x1, int y1, int x2, int y2);
    bool PatternOn(int step) const;

    void FillSpan(int y, int x0, int x1, QRgb colour);

    QImage& FImage;
    TCanvasPainter* FShared;
    QPoint FOrigin;
    // The image's rows as last seen (32-bit formats only): every drawing
    // call checks them once, so a replaced image is picked up.
    void Sync();
    const uchar* FSynced = nullptr;
    int FW = 0, FH = 0;
    uchar* FBits = nullptr;
    qsizetype FBytesPerLine = 0;
    std::unique_ptr<QPainter> FOwnPainter;
    QFont FFont;
    QString FFamily;
    int FPoints = 9;
    TFontTexts* FTexts = nullptr; // the cache of the current font
    int FPenX = 0, FPenY = 0;
};

// Pixel coordinates computed from chart values: NaN goes far below the image,
// the rest is clamped to a band that integer arithmetic and the raster
// engine survive.
int CanvasCoord(double v);
inline constexpr int kCanvasFar = 1 << 20;
