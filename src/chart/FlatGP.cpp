/*
 * Paints a flat button with optional glyph, gradient, border and caption, and tracks which button
 * the mouse is over. Setters store a value and request a repaint; those that shape the gradient go
 * through RebuildStrip, whose image paintEvent stretches over the button. A mouse move makes a
 * button the hovered one, a timer shared by all buttons polls the cursor, and Unhover takes the
 * highlight away. The first button creates that timer and the last one deletes it.
 */
#include "FlatGP.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

// Hover state shared by all buttons of the process (GUI thread only).
struct THoverState {
    // Becomes null by itself when the button is destroyed, so the timer never meets a dangling
    // pointer.
    QPointer<TFlatGP> Hovered;
    QTimer* Timer = nullptr;
    int Count = 0;
};

THoverState& Hover()
{
    static THoverState s;
    return s;
}

int Channel(TColor c, int shift)
{
    return int((c >> shift) & 0xFF);
}

int RoundChannel(float v)
{
    // 2.5 becomes 2 and 3.5 becomes 4; the clamp then keeps the result a valid colour channel.
    const float r = std::nearbyint(v); // the FPU rounds half to even
    return int(std::clamp(r, 0.0f, 255.0f));
}

// The widget under the cursor, disabled ones included.
bool CursorIsOver(const TFlatGP* w)
{
    const QPoint local = w->mapFromGlobal(QCursor::pos());
    return w->isVisible() && w->rect().contains(local);
}

} // namespace

void DrawGradient(QImage& img, TColor c1, TColor c2, int direction)
{
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return;
    // Directions 0 and 2 change colour from column to column, the others from row to row. With a
    // channel going from 200 to 100 over 4 positions the step is 25: direction 0 gives 200, 175,
    // 150, 125 and direction 2 gives 100, 125, 150, 175, so the colour at the far end of the count
    // is not quite reached.
    const bool columns = direction == 0 || direction == 2;
    const int n = columns ? img.width() : img.height();
    float d[3];
    const int shifts[3] = { 0, 8, 16 };
    for (int i = 0; i < 3; ++i)
        d[i] = float(Channel(c1, shifts[i]) - Channel(c2, shifts[i])) / float(n);

    QPainter p(&img);
    for (int k = 0; k < n; ++k) {
        // Directions 2 and 3 run from the far edge: position k is n - k steps from c1.
        const float steps = (direction >= 2) ? float(n - k) : float(k);
        const QColor col(RoundChannel(float(Channel(c1, 0)) - steps * d[0]),
            RoundChannel(float(Channel(c1, 8)) - steps * d[1]), RoundChannel(float(Channel(c1, 16)) - steps * d[2]));
        if (columns)
            p.fillRect(k, 0, 1, img.height(), col);
        else
            p.fillRect(0, k, img.width(), 1, col);
    }
}

TFlatGP::TFlatGP(QWidget* parent)
    : QWidget(parent)
{
    FColor = FromQColor(QApplication::palette().color(QPalette::Button));
    if (parent)
        setFont(parent->font());
    resize(185, 41);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::TabFocus);
    THoverState& h = Hover();
    if (!h.Timer) {
        // One timer serves all buttons, and its interval means that a cursor leaving a button is
        // noticed after about a tenth of a second.
        h.Timer = new QTimer();
        h.Timer->setInterval(100);
        QObject::connect(h.Timer, &QTimer::timeout, &TFlatGP::HoverTimerTick);
    }
    ++h.Count;
}

TFlatGP::~TFlatGP()
{
    // Done while the timer still exists, since it stops the timer if this button is the hovered
    // one.
    Unhover();
    THoverState& h = Hover();
    if (--h.Count == 0) {
        delete h.Timer;
        h.Timer = nullptr;
    }
}

TFlatGP* TFlatGP::HoveredButton()
{
    return Hover().Hovered.data();
}

int TFlatGP::ButtonCount()
{
    return Hover().Count;
}

void TFlatGP::SetGlyph(const QPixmap& p)
{
    FGlyph = p;
    update();
}

void TFlatGP::SetStretch(bool v)
{
    FStretch = v;
    update();
}

void TFlatGP::SetEdgeBorders(TEdgeBorders v)
{
    FEdgeBorders = v;
    update();
}

void TFlatGP::SetTransparent(bool v)
{
    FTransparent = v;
    // An opaque widget tells Qt not to paint what lies behind it, so the attribute must be off for
    // the parent to show through.
    setAttribute(Qt::WA_OpaquePaintEvent, !v);
    update();
}

void TFlatGP::SetColorShadow(TColor v)
{
    FColorShadow = v;
    update();
}

void TFlatGP::SetColorBorder(TColor v)
{
    FColorBorder = v;
    update();
}

void TFlatGP::SetBeginColor(TColor v)
{
    FBeginColor = v;
    RebuildStrip();
}

void TFlatGP::SetOverColor(TColor v)
{
    FOverColor = v;
    RebuildStrip();
}

void TFlatGP::SetFlatStyle(TFlatStyle v)
{
    FFlatStyle = v;
    RebuildStrip();
}

void TFlatGP::SetFlatX(TFlatX v)
{
    FFlatX = v;
    if (FFlatStyle == fsNone)
        FStrip = QImage();
    RebuildStrip();
}

void TFlatGP::SetMouseFlat(bool v)
{
    FMouseFlat = v;
    update();
}

void TFlatGP::SetRound(bool v)
{
    FRound = v;
    update();
}

void TFlatGP::SetColor(TColor v)
{
    FColor = v;
    update();
}

void TFlatGP::SetCaption(const QString& v)
{
    FCaption = v;
    update();
}

void TFlatGP::SetAlignment(Qt::Alignment v)
{
    FAlignment = v;
    update();
}

void TFlatGP::RebuildStrip()
{
    if (FFlatStyle == fsColor) {
        // The colour changes along one axis only, so 5 pixels are enough across it: a 185 by 41
        // button gets a 5 by 41 strip for FxTop and FxBottom, else 185 by 5. The lower limit of 1
        // keeps the image valid when the button has no size.
        const bool vertical = FFlatX == FxTop || FFlatX == FxBottom;
        const QSize sz = vertical ? QSize(5, std::max(1, height())) : QSize(std::max(1, width()), 5);
        FStrip = QImage(sz, QImage::Format_RGB32);
        FStrip.fill(Qt::black);
        DrawGradient(FStrip, FBeginColor, FOverColor, int(FFlatX));
        // This also stretches the glyph, and it stays set when the style changes later.
        FStretch = true;
    }
    update();
}

void TFlatGP::resizeEvent(QResizeEvent*)
{
    if (FFlatStyle == fsColor)
        RebuildStrip();
}

void TFlatGP::paintEvent(QPaintEvent*)
{
    // All layers go into a buffer that is copied to the widget in one step, from back to front:
    // background, glyph, strip, border, caption.
    QPixmap buf(size());
    buf.fill(Qt::transparent);
    QPainter p(&buf);
    const QRect r = rect();

    if (!FTransparent || FHovered) {
        const QColor bg = ToQColor(FHovered ? FColorShadow : FColor);
        if (FRound) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(r, 4, 4); // 8 x 8 corner ellipses
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            p.fillRect(r, bg);
        }
    }
    if (!FGlyph.isNull()) {
        FImageWidth = FGlyph.width();
        FImageHeight = FGlyph.height();
        if (FStretch)
            p.drawPixmap(r, FGlyph);
        else
            p.drawPixmap(1, 1, FGlyph);
    }
    // The strip has no alpha and fills the whole button, so it hides the background and glyph
    // beneath it.
    if (FFlatStyle == fsColor && !FStrip.isNull())
        p.drawImage(r, FStrip);

    p.setPen(ToQColor(FColorBorder));
    p.setBrush(Qt::NoBrush);
    const int w = width(), h = height();
    // Rounded corners need all four edges; with fewer, straight lines are drawn. The outline falls
    // one pixel outside its rectangle at the right and bottom, hence the shrinking: at width 185
    // it ends in column 184, the last one.
    if (FRound && FEdgeBorders == kAllEdges) {
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 4, 4);
    } else {
        if (FEdgeBorders & ebLeft)
            p.drawLine(0, 0, 0, h - 1);
        if (FEdgeBorders & ebTop)
            p.drawLine(-1, 0, w, 0);
        if (FEdgeBorders & ebRight)
            p.drawLine(w - 1, 0, w - 1, h - 1);
        if (FEdgeBorders & ebBottom)
            p.drawLine(-1, h - 1, w, h - 1);
    }

    if (!FCaption.isEmpty()) {
        // Only the horizontal part of FAlignment counts; the caption is one line, centred
        // vertically.
        int a = Qt::AlignVCenter | Qt::TextSingleLine;
        if (FAlignment & Qt::AlignHCenter)
            a |= Qt::AlignHCenter;
        else if (FAlignment & Qt::AlignRight)
            a |= Qt::AlignRight;
        else
            a |= Qt::AlignLeft;
        p.setFont(font());
        if (!isEnabled()) {
            // A light copy one pixel right and down under the dark text makes a disabled caption
            // look engraved.
            p.setPen(palette().color(QPalette::Light));
            p.drawText(r.translated(1, 1), a, FCaption);
            p.setPen(palette().color(QPalette::Dark));
        } else {
            p.setPen(palette().color(QPalette::ButtonText));
        }
        p.drawText(r, a, FCaption);
    }
    p.end();
    QPainter(this).drawPixmap(0, 0, buf);
}

void TFlatGP::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    THoverState& h = Hover();
    if (h.Hovered == this || !rect().contains(e->position().toPoint()))
        return;
    // The old button loses its highlight before the window check, so in an inactive program the
    // highlight goes without a new button taking it.
    if (TFlatGP* old = h.Hovered.data())
        old->Unhover();
    if (!QApplication::activeWindow())
        return;
    h.Timer->stop();
    h.Hovered = this;
    h.Timer->start();
    FHovered = true;
    update();
}

void TFlatGP::HoverTimerTick()
{
    THoverState& h = Hover();
    if (TFlatGP* b = h.Hovered.data()) {
        // Unhover stops the timer as well. The other branch is for a hovered button that was
        // destroyed: its pointer is null and nothing is left to poll.
        if (!CursorIsOver(b))
            b->Unhover();
    } else if (h.Timer) {
        h.Timer->stop();
    }
}

void TFlatGP::Unhover()
{
    FHovered = false;
    THoverState& h = Hover();
    // Unhover also runs when a button loses focus or is destroyed, and such a button must not stop
    // the timer on behalf of another that is hovered.
    if (h.Hovered == this) {
        if (h.Timer)
            h.Timer->stop();
        h.Hovered = nullptr;
    }
    update();
}

void TFlatGP::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (isEnabled()) {
        // Focus lights the button without entering it in the shared state, so the timer does not
        // watch it, and it can be lit together with the one under the mouse.
        FHovered = true;
        update();
    }
}

void TFlatGP::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    Unhover();
}

void TFlatGP::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // A click handler may delete this button; the guarded pointer tells, and then no member may be
    // touched.
    QPointer<TFlatGP> self(this);
    Q_EMIT OnClick();
    if (!self)
        return;
    // A non-zero modal result ends the dialog the button sits on.
    if (FModalResult != 0)
        if (auto* dlg = qobject_cast<QDialog*>(window()))
            dlg->done(FModalResult);
}

TGListBox::TGListBox(QWidget* parent)
    : QListWidget(parent)
{
    // The hidden bar still holds the scroll position, so its valueChanged reports scrolling by
    // wheel or keys as OnScroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Q_EMIT OnScroll(this); });
}

TGPSpeedButton::TGPSpeedButton(QWidget* parent)
    : QToolButton(parent)
{
    // The button stays flat until the mouse is over it.
    setAutoRaise(true);
}
