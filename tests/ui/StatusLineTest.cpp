// The status line: its markup, and what a changed figure costs the window.
#include "GridTestUtil.h"
#include "UStatusLine.h"

#include <QHBoxLayout>
#include <QTest>

namespace {

// One markup text in UTF-8 and the runs it must give, each with its text, boldness and color; an
// empty color means none was set.
struct TRunCase {
    const char* Markup;
    std::vector<TStatusLine::TRun> Runs;
};

// Counts the layout requests a widget receives.
class TLayoutLog final : public QObject {
public:
    explicit TLayoutLog(QWidget* Widget) { Widget->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++Requests;
        // Passes the event on, so the window still does its layout and the count does not change
        // what is measured.
        return QObject::eventFilter(o, e);
    }
    int Requests = 0;
};

// Only the last bold run varies, so a new figure leaves everything to its left in place.
QString Line(const QString& Equity)
{
    return QStringLiteral("账户 <B>C1001</B>&nbsp;&nbsp;净值 <B>%1</B>").arg(Equity);
}

} // namespace

TEST(StatusLine, MarkupReadsIntoRuns)
{
    const QColor red(0xFF, 0, 0);
    // A font color carries into the bold text nested in it and ends with its closing tag. Decimal
    // and hex references both decode (&#65;&#x42; gives AB), while an unknown entity stays as
    // written. Runs of white space shrink to one space.
    const TRunCase cases[] = {
        { "账户 <B>C1001</B>&nbsp;&nbsp;余额 <b>1.00</b>",
            { { "账户 ", false, {} }, { "C1001", true, {} }, { QString(QChar(0xA0)) + QChar(0xA0) + "余额 ", false, {} },
                { "1.00", true, {} } } },
        { "<font color=\"#FF0000\">a <B>1</B></font>b", { { "a ", false, red }, { "1", true, red }, { "b", false, {} } } },
        { "&lt;img src=x&gt; &amp;&#65;&#x42;&bogus;", { { "<img src=x> &AB&bogus;", false, {} } } },
        { "a  \n  b<br><i>c</i>", { { "a bc", false, {} } } }, // one line: unknown tags drop out
        { "unclosed <B", { { "unclosed <B", false, {} } } },
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Markup);
        const std::vector<TStatusLine::TRun> runs = TStatusLine::Parse(QString::fromUtf8(c.Markup));
        // Fatal on purpose: the loop below indexes both lists with the same i.
        ASSERT_EQ(runs.size(), c.Runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].Text, QString(c.Runs[i].Text)) << i;
            EXPECT_EQ(runs[i].Bold, c.Runs[i].Bold) << i;
            EXPECT_EQ(runs[i].Color, c.Runs[i].Color) << i;
        }
    }
}

TEST(StatusLine, ChangedFiguresRepaintOncePerFrameWithoutLayout)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* line = new TStatusLine(&window);
    layout->addWidget(line, 1);
    line->setText(Line("1.00"));
    window.resize(600, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the first paint and layout finish before the counters are attached.
    RunFrame();
    const QSize hint = line->sizeHint();
    TLayoutLog layouts(&window);
    TPaintLog paints(line);
    for (int i = 0; i < 30; ++i) {
        line->setText(Line(QStringLiteral("%1.00").arg(1000 + i)));
        // Delivers whatever the change has posted, so a paint or layout per change would be
        // counted here. Thirty changes must leave both counts at 0.
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(paints.Paints, 0);
    RunFrame();
    EXPECT_EQ(paints.Paints, 1);
    EXPECT_EQ(layouts.Requests, 0); // the window is not laid out again
    // The hint taken with 1.00 still holds for 1029.00, so a longer figure asks for no more room.
    EXPECT_EQ(line->sizeHint(), hint);
    EXPECT_EQ(line->Runs().back().Text, "1029.00");
    // Only the span that changed is painted, from the figure on.
    EXPECT_LT(paints.Region.boundingRect().width(), line->width() / 2);
}

TEST(StatusLine, SourceIsReadWhenShownOrRead)
{
    TStatusLine line;
    int reads = 0;
    QString equity = QStringLiteral("1.00");
    line.Source = [&] {
        ++reads;
        return Line(equity);
    };
    line.setText(Line(equity));
    for (int i = 0; i < 10; ++i) {
        equity = QString::number(i);
        // Only marks the text as stale; ten calls in a row cost no read.
        line.Invalidate();
    }
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(line.text(), Line("9")); // read at once when asked
    EXPECT_EQ(reads, 1);
    line.Invalidate();
    // Changed after Invalidate(), yet the frame shows 10: the source is read when the frame runs,
    // not when it is marked.
    equity = QStringLiteral("10");
    TFramePacer::Instance().Flush();
    EXPECT_EQ(reads, 2); // and once by the frame
    EXPECT_EQ(line.text(), Line("10"));
    // The frame's read left the text current, so asking again does not call the source.
    EXPECT_EQ(reads, 2);
}
