#pragma once
// The figures of the chart's drawing tools, shared by the chart control's
// preview while a tool is being placed and by the window painter for the
// stored drawing objects.

#include <QPoint>
#include <QString>

class TCanvas;

// Tool codes of the drawing tools.
enum TDrawToolCode : int {
    dtTrendLine = 2,
    dtFibonacciArc = 7,
    dtGoldenSection = 10,
    dtPercentLevels = 11,
    dtSpeedLines = 19,
    dtGannFan = 20,
    dtText = 24
};

// Edges of the plot area in canvas pixels and its value range.
struct TToolFrame {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Max = 0, Min = 0;
    // Value per pixel row; 0 when the area has no height or no range.
    double ValuePerPixel() const { return Bottom != Top ? (Max - Min) / (Bottom - Top) : 0.0; }
    double ValueAt(int y) const { return Max - (y - Top) * ValuePerPixel(); }
};

// Stored objects differ from the preview: the arc comes without its segment,
// the fan rays carry ratio labels and the text tool draws its text.
enum class TToolMode { Preview, Stored };

// Draws tool's figure for the points p0, p1 with the canvas' current pen,
// brush and font.
void PaintToolFigure(TCanvas& c, int tool, QPoint p0, QPoint p1, const TToolFrame& f, TToolMode mode,
                     const QString& text = QString());

// Draws the ray from p0 through q to the frame's edge; nothing for a
// vertical or horizontal ray.
void PaintToolRay(TCanvas& c, QPoint p0, QPoint q, const TToolFrame& f);
