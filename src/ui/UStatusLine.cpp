/*
 * Draws one line of simple markup and repaints only the span that changed. Parse cuts the markup
 * into runs of one weight and colour; setText keeps each run's static layout while its text is
 * unchanged and the sequence of formats stays the same. Invalidate marks Source as due and asks
 * for a frame, and FrameUpdate, or an earlier call of text(), fetches from it. FrameUpdate then
 * places the runs, compares them with what it recorded last time and calls update() for the
 * difference, which paintEvent draws.
 */
#include "UStatusLine.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

// Entities the status line's markup uses; an unknown one stays as written.
bool ReadEntity(QStringView Name, QChar& Out)
{
    if (Name.startsWith(u'#')) {
        bool ok = false;
        // "#xB0" is read as hex 176 and "#176" as decimal, both the same character. Zero and codes
        // above 0xFFFF, which need two UTF-16 units, are refused.
        const uint code = Name.size() > 1 && (Name[1] == u'x' || Name[1] == u'X') ? Name.mid(2).toUInt(&ok, 16)
                                                                                     : Name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0xFFFF)
            return false;
        Out = QChar(char16_t(code));
        return true;
    }
    static const struct {
        const char16_t* Name;
        char16_t Char;
    } known[] = { { u"nbsp", 0xA0 }, { u"lt", u'<' }, { u"gt", u'>' }, { u"amp", u'&' }, { u"quot", u'"' },
        { u"apos", u'\'' } };
    for (const auto& k : known) {
        if (Name.compare(QStringView(k.Name), Qt::CaseInsensitive) == 0) {
            Out = QChar(k.Char);
            return true;
        }
    }
    return false;
}

// The value of attribute Name in a tag's text, quotes removed.
QString Attribute(QStringView Tag, QStringView Name)
{
    const qsizetype at = Tag.indexOf(Name, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    qsizetype i = Tag.indexOf(u'=', at + Name.size());
    if (i < 0)
        return {};
    ++i;
    while (i < Tag.size() && Tag[i].isSpace())
        ++i;
    if (i < Tag.size() && (Tag[i] == u'"' || Tag[i] == u'\'')) {
        const QChar quote = Tag[i];
        const qsizetype end = Tag.indexOf(quote, i + 1);
        return Tag.mid(i + 1, end < 0 ? -1 : end - i - 1).toString();
    }
    qsizetype end = i;
    while (end < Tag.size() && !Tag[end].isSpace())
        ++end;
    return Tag.mid(i, end - i).toString();
}

} // namespace

TStatusLine::TStatusLine(QWidget* Parent) : QWidget(Parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::vector<TStatusLine::TRun> TStatusLine::Parse(const QString& Markup)
{
    std::vector<TRun> runs;
    // A depth, not a flag: after the inner of two nested bold tags closes, the text is still bold.
    int bold = 0;
    std::vector<QColor> colours;
    QString text;
    // Kept across tags, so a space before a tag and another right after it give one space, not
    // two.
    bool lastSpace = false;
    const auto flush = [&] {
        if (text.isEmpty())
            return;
        const QColor colour = colours.empty() ? QColor() : colours.back();
        // Tags that change nothing, unknown ones included, flush too; joining equal neighbours
        // here keeps them from splitting a run.
        if (!runs.empty() && runs.back().Bold == (bold > 0) && runs.back().Color == colour)
            runs.back().Text += text;
        else
            runs.push_back({ text, bold > 0, colour });
        text.clear();
    };
    const QStringView m(Markup);
    for (qsizetype i = 0; i < m.size();) {
        const QChar c = m[i];
        if (c == u'<') {
            const qsizetype end = m.indexOf(u'>', i + 1);
            if (end < 0) {
                // An unclosed tag is shown as text to the end, white space included.
                text += m.mid(i);
                break;
            }
            flush();
            const QStringView tag = m.mid(i + 1, end - i - 1).trimmed();
            const bool closing = tag.startsWith(u'/');
            const QStringView body = closing ? tag.mid(1).trimmed() : tag;
            qsizetype nameEnd = 0;
            while (nameEnd < body.size() && !body[nameEnd].isSpace() && body[nameEnd] != u'/')
                ++nameEnd;
            const QStringView name = body.left(nameEnd);
            if (name.compare(u"b", Qt::CaseInsensitive) == 0 || name.compare(u"strong", Qt::CaseInsensitive) == 0) {
                bold = closing ? qMax(0, bold - 1) : bold + 1;
            } else if (name.compare(u"font", Qt::CaseInsensitive) == 0) {
                if (closing) {
                    if (!colours.empty())
                        colours.pop_back();
                } else {
                    // An unreadable colour pushes the one in force, so the matching closing tag
                    // still pops its own entry.
                    const QColor colour = QColor::fromString(Attribute(body, u"color"));
                    colours.push_back(colour.isValid() ? colour : (colours.empty() ? QColor() : colours.back()));
                }
            }
            i = end + 1;
            continue;
        }
        if (c == u'&') {
            const qsizetype end = m.indexOf(u';', i + 1);
            QChar decoded;
            // The name may have up to nine characters; a longer or unknown one falls through, and
            // the ampersand is kept as text.
            if (end > i && end - i <= 10 && ReadEntity(m.mid(i + 1, end - i - 1), decoded)) {
                text += decoded;
                lastSpace = false;
                i = end + 1;
                continue;
            }
        }
        // White space collapses as in any markup; &nbsp; does not.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (!lastSpace)
                text += u' ';
            lastSpace = true;
        } else {
            text += c;
            lastSpace = false;
        }
        ++i;
    }
    flush();
    return runs;
}

const QString& TStatusLine::text()
{
    TakeSource();
    return FMarkup;
}

void TStatusLine::Invalidate()
{
    FSourceDue = true;
    RequestFrame();
}

void TStatusLine::TakeSource()
{
    if (!FSourceDue)
        return;
    // Cleared before the call, so a Source that itself asks for text() gets the old markup instead
    // of recursing.
    FSourceDue = false;
    if (Source)
        setText(Source());
}

void TStatusLine::setText(const QString& Markup)
{
    FSourceDue = false;
    if (Markup == FMarkup)
        return;
    FMarkup = Markup;
    std::vector<TRun> runs = Parse(Markup);
    bool sameShape = runs.size() == FRuns.size();
    // When a bold 9 before normal text becomes a bold 10, both lists have a bold and a normal run,
    // so only the first is laid out again.
    for (size_t i = 0; sameShape && i < runs.size(); ++i)
        sameShape = runs[i].Bold == FRuns[i].Run.Bold && runs[i].Color == FRuns[i].Run.Color;
    if (sameShape) {
        // Only the figures moved: the other runs keep their layout.
        for (size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].Text != FRuns[i].Run.Text) {
                FRuns[i].Run.Text = std::move(runs[i].Text);
                FRuns[i].Laid = false;
                FRuns[i].Changed = true;
            }
        }
    } else {
        FRuns.clear();
        for (TRun& r : runs)
            FRuns.push_back({ std::move(r), QStaticText() });
    }
    FRepaintDue = true;
    // Within FrameUpdate the repaint follows in the same pass, so no further frame is asked for.
    if (!FInFrame)
        RequestFrame();
}

std::vector<TStatusLine::TRun> TStatusLine::Runs() const
{
    std::vector<TRun> out;
    for (const TShownRun& r : FRuns)
        out.push_back(r.Run);
    return out;
}

QSize TStatusLine::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The width is a fixed wish that ignores the text, so changing figures do not alter the hint.
    return QSize(200 + m.left() + m.right(), fontMetrics().height() + 2 + m.top() + m.bottom());
}

QSize TStatusLine::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void TStatusLine::FrameUpdate()
{
    FInFrame = true;
    TakeSource();
    FInFrame = false;
    if (!FRepaintDue)
        return;
    FRepaintDue = false;
    // Only the runs that changed or moved are painted again.
    Place();
    qreal left = width(), right = 0, end = contentsRect().left();
    for (TShownRun& r : FRuns) {
        if (r.Changed || !r.Shown || r.ShownX != r.X || r.ShownW != r.Width) {
            // Old and new places are both covered. A run at 40 growing from 20 to 26 wide gives 40
            // to 66; the next, 30 wide and moved from 60 to 66, extends it to 96.
            left = std::min(left, r.Shown ? std::min(r.ShownX, r.X) : r.X);
            right = std::max(right, r.Shown ? std::max(r.ShownX + r.ShownW, r.X + r.Width) : r.X + r.Width);
        }
        r.Changed = false;
        r.Shown = true;
        r.ShownX = r.X;
        r.ShownW = r.Width;
        end = r.X + r.Width;
    }
    // Text that stood past the new end is cleared.
    if (FShownEnd > end) {
        left = std::min(left, end);
        right = std::max(right, FShownEnd);
    }
    FShownEnd = end;
    // Rounded outwards: 40.5 to 66.2 gives x 40 and width 27 + 1 = 28.
    if (right > left)
        update(QRect(int(std::floor(left)), 0, int(std::ceil(right - std::floor(left))) + 1, height()));
}

void TStatusLine::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::FontChange) {
        for (TShownRun& r : FRuns)
            r.Laid = false;
        update();
    }
    QWidget::changeEvent(Event);
}

void TStatusLine::Place()
{
    const QFont normal = font();
    // isCopyOf compares shared data, which is cheap enough for every call; the bold copy is
    // rebuilt only when the widget font changed, or when it is not bold yet.
    if (!FBoldOf.isCopyOf(normal) || !FBold.bold()) {
        FBoldOf = normal;
        FBold = normal;
        FBold.setBold(true);
    }
    qreal x = contentsRect().left();
    for (TShownRun& r : FRuns) {
        if (!r.Laid) {
            // Spaces as no-break spaces, so a run's trailing space keeps its width.
            QString laid = r.Run.Text;
            laid.replace(u' ', QChar(0xA0));
            r.Layout.setTextFormat(Qt::PlainText);
            r.Layout.setText(laid);
            r.Layout.prepare(QTransform(), r.Run.Bold ? FBold : normal);
            r.Laid = true;
        }
        // X is recomputed for all runs, as one changed width moves those after it. ShownX and
        // ShownW are left alone, so a paint between frames does not hide a move from FrameUpdate.
        r.X = x;
        r.Width = r.Layout.size().width();
        x += r.Width;
    }
}

void TStatusLine::paintEvent(QPaintEvent* Event)
{
    // A paint may come before the next FrameUpdate, with runs not yet laid out.
    Place();
    QPainter p(this);
    const QRect area = contentsRect();
    const QRect dirty = Event->rect();
    const QColor text = palette().color(foregroundRole());
    const QFont normal = font();
    for (const TShownRun& r : FRuns) {
        // X never falls from run to run, so nothing after this one can be visible either.
        if (r.X >= area.right() || r.X > dirty.right() + 1)
            break;
        if (r.X + r.Width < dirty.left())
            continue;
        p.setFont(r.Run.Bold ? FBold : normal);
        p.setPen(r.Run.Color.isValid() ? r.Run.Color : text);
        const QSizeF size = r.Layout.size();
        p.drawStaticText(QPointF(r.X, area.top() + (area.height() - size.height()) / 2), r.Layout);
    }
}
