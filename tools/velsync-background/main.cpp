// Draws the background picture of velsync's splash window: the window's
// blue-grey in a soft vertical gradient, a faint chart grid, a rising line of
// candles across the lower half and a light sheen, kept dark enough for the
// window's white texts. Usage: velsync-background out.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 417;
constexpr int kHeight = 344;

void PaintBase(QPainter& p)
{
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0.0, QColor(0x36, 0x63, 0x85));
    g.setColorAt(0.45, QColor(0x26, 0x4E, 0x6B)); // the window's own colour
    g.setColorAt(1.0, QColor(0x10, 0x26, 0x37));
    p.fillRect(0, 0, kWidth, kHeight, g);

    QRadialGradient glow(kWidth * 0.7, kHeight * 0.15, kWidth * 0.6);
    glow.setColorAt(0.0, QColor(255, 255, 255, 40));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(0, 0, kWidth, kHeight, glow);
}

void PaintGrid(QPainter& p)
{
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int x = 20; x < kWidth; x += 40)
        p.drawLine(x, 0, x, kHeight);
    for (int y = 16; y < kHeight; y += 32)
        p.drawLine(0, y, kWidth, y);
}

constexpr int kStep = 13; // pixels per candle

// Height of the price at candle position t: a rising wave below the status
// line, the same on every run.
double Price(double t)
{
    return 292 - t * 2.3 - 14 * std::sin(t * 0.45) - 6 * std::sin(t * 1.7);
}

// The smooth line over the candles: the wave without its short swing.
double Trend(double t)
{
    return 282 - t * 2.3 - 14 * std::sin(t * 0.45 - 0.5);
}

void PaintCandles(QPainter& p)
{
    for (int i = 0; i * kStep < kWidth; ++i) {
        const double open = Price(i), close = Price(i + 1);
        const double top = std::min(open, close) - 6 - (i % 3) * 2;
        const double bottom = std::max(open, close) + 5 + (i % 4);
        const bool rising = close < open; // y grows downwards
        const QColor c = rising ? QColor(255, 90, 90, 70) : QColor(60, 220, 120, 60);
        const double x = 6 + i * kStep;
        p.setPen(QPen(c, 1));
        p.drawLine(QPointF(x + 3.5, top), QPointF(x + 3.5, bottom));
        p.fillRect(QRectF(x, std::min(open, close), 7, std::max(2.0, std::abs(close - open))), c);
    }
}

void PaintTrendLine(QPainter& p)
{
    QPainterPath path;
    path.moveTo(0, Trend(0));
    for (int x = 2; x <= kWidth; x += 2)
        path.lineTo(x, Trend(double(x) / kStep));
    p.setPen(QPen(QColor(255, 220, 120, 90), 2));
    p.drawPath(path);
    QPainterPath area = path;
    area.lineTo(kWidth, kHeight);
    area.lineTo(0, kHeight);
    area.closeSubpath();
    QLinearGradient fill(0, 180, 0, kHeight);
    fill.setColorAt(0.0, QColor(255, 220, 120, 28));
    fill.setColorAt(1.0, QColor(255, 220, 120, 0));
    p.fillPath(area, fill);
}

void PaintFrame(QPainter& p)
{
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawRect(0, 0, kWidth - 1, kHeight - 1);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
    p.drawRect(1, 1, kWidth - 3, kHeight - 3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velsync-background out.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    PaintBase(p);
    PaintGrid(p);
    PaintTrendLine(p);
    PaintCandles(p);
    PaintFrame(p);
    p.end();
    if (!img.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
