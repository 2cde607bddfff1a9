/*
 * Paints 16 by 16 chart pictures in code. LoadChartIcon turns a name such as IC7 into an index
 * into a table of drawing functions and runs the chosen one on an image filled with a key colour.
 * The table entries build on a few shared helpers for arrows, faces, letters, hands and balls. The
 * image has no alpha channel: pixels left in the key colour stand for transparency.
 */
#include "UChartIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>
#include <functional>

namespace {

const QColor kKey(255, 0, 255); // transparent colour, never used in a picture

void Arrow(QPainter& p, const QColor& c, bool up)
{
    p.setBrush(c);
    p.setPen(c.darker(130));
    const QPolygon head = up ? QPolygon({QPoint(7, 1), QPoint(14, 8), QPoint(1, 8)})
                             : QPolygon({QPoint(7, 14), QPoint(14, 7), QPoint(1, 7)});
    p.drawPolygon(head);
    // Drawn after the head: pointing up, the shaft starts on row 8 and covers the outline at the
    // head's base, so the two join.
    p.fillRect(up ? QRect(5, 8, 5, 6) : QRect(5, 1, 5, 6), c);
}

void Face(QPainter& p, const QColor& skin, int mouth)
{
    p.setBrush(skin);
    p.setPen(Qt::black);
    p.drawEllipse(QRect(1, 1, 13, 13));
    p.fillRect(QRect(5, 5, 2, 2), Qt::black);
    p.fillRect(QRect(9, 5, 2, 2), Qt::black);
    // Without this the surprised mouth would be filled with the skin colour instead of being an
    // outline.
    p.setBrush(Qt::NoBrush);
    switch (mouth) {
    case 0: p.drawEllipse(QRect(6, 9, 3, 3)); break;           // surprised
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: 180 * 16 draws
    // the upper half, the negative span below the lower half.
    case 1: p.drawArc(QRect(4, 9, 8, 5), 0, 180 * 16); break;  // sad
    case 2: p.drawArc(QRect(4, 6, 8, 5), 0, -180 * 16); break; // smiling
    default: p.drawLine(5, 11, 10, 10); break;                 // frowning
    }
}

void Letter(QPainter& p, const QColor& c, const QString& text)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans")});
    f.setPixelSize(14);
    f.setBold(true);
    // Smoothed edges would mix the letter with the key colour and leave a fringe that no longer
    // matches the key.
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

void Ball(QPainter& p, const QColor& c, const QRect& r)
{
    p.setBrush(c);
    p.setPen(c.darker(150));
    p.drawEllipse(r);
    p.setPen(Qt::white);
    // The highlight sits a third of the way in: for a box at 2, 2 of size 11 it is 2 + 11 / 3 = 5
    // both ways. The pen stays white afterwards.
    p.drawPoint(r.left() + r.width() / 3, r.top() + r.height() / 3);
}

void Hand(QPainter& p, bool up)
{
    p.setBrush(QColor(250, 210, 160));
    p.setPen(QColor(120, 70, 20));
    // The finger goes first, so the palm drawn over it hides the joint.
    if (up) {
        p.drawRect(QRect(6, 1, 3, 7));
        p.drawRoundedRect(QRect(3, 7, 10, 7), 2, 2);
    } else {
        p.drawRect(QRect(6, 7, 3, 7));
        p.drawRoundedRect(QRect(3, 1, 10, 7), 2, 2);
    }
}

using TPainter = std::function<void(QPainter&)>;

// The position is the icon's number less one, so IC1 is entry 0. Inserting or moving an entry
// renumbers the icons, and a new count must also go into the range check in LoadChartIcon. The
// table is built once, on the first call.
const std::array<TPainter, 21>& Pictures()
{
    static const std::array<TPainter, 21> kPictures = {
        [](QPainter& p) { Arrow(p, QColor(230, 0, 0), true); },
        [](QPainter& p) { Arrow(p, QColor(0, 170, 0), false); },
        [](QPainter& p) { Face(p, QColor(255, 220, 0), 0); },
        [](QPainter& p) { Face(p, QColor(255, 220, 0), 1); },
        [](QPainter& p) { Face(p, QColor(255, 220, 0), 2); },
        [](QPainter& p) { Face(p, QColor(150, 60, 190), 3); },
        [](QPainter& p) { Letter(p, QColor(230, 0, 0), QStringLiteral("B")); },
        [](QPainter& p) { Letter(p, QColor(0, 170, 0), QStringLiteral("S")); },
        [](QPainter& p) { // money bag
            p.setBrush(QColor(200, 150, 60));
            p.setPen(QColor(110, 70, 10));
            p.drawEllipse(QRect(2, 5, 12, 10));
            p.drawRect(QRect(6, 2, 4, 3));
            Letter(p, QColor(110, 70, 10), QStringLiteral("$"));
        },
        [](QPainter& p) { // signpost
            p.fillRect(QRect(7, 3, 2, 12), QColor(120, 70, 20));
            p.fillRect(QRect(2, 3, 12, 4), QColor(240, 240, 240));
            p.setPen(Qt::black);
            // An outline reaches one pixel beyond its rectangle to the right and bottom, so 11 by
            // 3 here frames the 12 by 4 board exactly.
            p.drawRect(QRect(2, 3, 11, 3));
        },
        [](QPainter& p) { Hand(p, true); },
        [](QPainter& p) { Hand(p, false); },
        [](QPainter& p) { Ball(p, QColor(230, 0, 0), QRect(2, 2, 11, 11)); },
        [](QPainter& p) { Ball(p, QColor(0, 60, 230), QRect(2, 2, 11, 11)); },
        [](QPainter& p) { // running figure
            p.setPen(QPen(QColor(0, 0, 160), 2));
            p.drawEllipse(QRect(8, 1, 3, 3));
            p.drawLine(9, 5, 7, 10);
            p.drawLine(7, 10, 3, 14);
            p.drawLine(7, 10, 11, 14);
            p.drawLine(8, 6, 3, 7);
            p.drawLine(8, 6, 13, 8);
        },
        [](QPainter& p) { // green apple
            Ball(p, QColor(60, 200, 40), QRect(2, 4, 12, 11));
            // Ball left a white pen, so the stem needs its own.
            p.setPen(QColor(110, 70, 10));
            p.drawLine(8, 4, 9, 1);
        },
        [](QPainter& p) { Ball(p, QColor(255, 150, 0), QRect(2, 2, 12, 12)); },
        [](QPainter& p) { // pile of coloured balls
            Ball(p, QColor(230, 0, 0), QRect(1, 9, 6, 6));
            Ball(p, QColor(0, 60, 230), QRect(8, 9, 6, 6));
            // Drawn last, so it lies on top of the two lower balls.
            Ball(p, QColor(255, 200, 0), QRect(4, 3, 6, 6));
        },
        [](QPainter& p) { // cup
            p.setBrush(QColor(240, 240, 240));
            p.setPen(QColor(60, 60, 60));
            p.drawRect(QRect(2, 4, 9, 10));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRect(9, 6, 5, 5), -90 * 16, 180 * 16);
        },
        [](QPainter& p) { // document
            p.setBrush(Qt::white);
            p.setPen(QColor(60, 60, 60));
            p.drawRect(QRect(3, 1, 10, 13));
            for (int y = 4; y <= 11; y += 2)
                p.drawLine(5, y, 11, y);
        },
        [](QPainter& p) { // red dollar sign with an arrow up, on black
            // Covers the key colour everywhere, the corner pixel included; LoadChartIcon puts that
            // one back.
            p.fillRect(QRect(0, 0, 16, 16), Qt::black);
            Letter(p, QColor(230, 0, 0), QStringLiteral("$"));
            p.setPen(QColor(230, 0, 0));
            p.drawLine(13, 1, 13, 8);
            p.drawLine(11, 3, 13, 1);
            p.drawLine(15, 3, 13, 1);
        },
    };
    return kPictures;
}

} // namespace

// Gives a null image for any name that is not IC, in either case, followed by 1 to 21.
QImage LoadChartIcon(const QString& name)
{
    if (!name.startsWith(u"IC", Qt::CaseInsensitive))
        return {};
    bool ok = false;
    const int n = name.mid(2).toInt(&ok);
    // Comparing with the number written back refuses other spellings: ic7 passes, IC07 and IC+7 do
    // not.
    if (!ok || n < 1 || n > 21 || name.mid(2) != QString::number(n))
        return {};
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kKey);
    {
        // The inner block ends the painter before the image is changed directly and returned.
        QPainter p(&img);
        // Keeps shape edges hard, so no pixel becomes a blend with the key colour.
        p.setRenderHint(QPainter::Antialiasing, false);
        Pictures()[size_t(n - 1)](p);
    }
    // TCanvas::Draw takes the transparent colour from the bottom-left pixel, so it must hold the
    // key whatever the picture painted there.
    img.setPixel(0, 15, kKey.rgb());
    return img;
}
