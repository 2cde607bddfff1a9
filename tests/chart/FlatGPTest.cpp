/*
 * Checks DrawGradient by reading back single pixels, then exercises the TFlatGP button and two
 * small controls. Colours travel from the setters into the button's GradientStrip, so the strip's
 * size and end pixels show what a style or direction change did. Hover state and the button count
 * are read through static members shared by the buttons, so those tests need several live
 * instances. The modal test runs a real dialog loop and drives it with timers.
 */
#include "FlatGP.h"

#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TColor PixelAt(const QImage& img, int x, int y)
{
    return FromQColor(img.pixelColor(x, y));
}

QImage Strip(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

} // namespace

TEST(DrawGradient, ChannelStepsRoundHalfToEven)
{
    struct Case {
        int dir;
        int x, y;
        TColor want;
    };
    // The step is the colour difference divided by the full length, 255 / 10 = 25.5, so the far
    // pixel stops one step short of the end colour. Directions 0 and 2 run along x and 1 and 3
    // along y; 2 and 3 start from the second colour.
    const Case cases[] = {
        { 0, 0, 0, 0xFFFFFF },
        { 0, 9, 0, 0x1A1A1A }, // 255 - 9 * 25.5 = 25.5 -> 26
        { 2, 9, 0, 0xE6E6E6 }, // 229.5 -> 230
        { 2, 0, 0, 0x000000 },
        { 1, 0, 0, 0xFFFFFF },
        { 1, 0, 9, 0x1A1A1A },
        { 3, 0, 0, 0x000000 },
        { 3, 0, 9, 0xE6E6E6 },
    };
    for (const Case& c : cases) {
        QImage img = Strip(10, 10);
        DrawGradient(img, 0xFFFFFF, 0x000000, c.dir);
        EXPECT_EQ(PixelAt(img, c.x, c.y), c.want) << "dir " << c.dir << " at " << c.x << "," << c.y;
    }
    QImage empty;
    DrawGradient(empty, 0xFFFFFF, 0, 0); // nothing to do, no crash
}

TEST(DrawGradient, KeepsChannelsApart)
{
    QImage img = Strip(2, 1);
    // Over two pixels each channel moves half its difference: red 200 to 100, blue 0 to 100, green
    // unchanged. Red falls while blue rises, so swapped channels would show.
    DrawGradient(img, RGBColor(200, 100, 0), RGBColor(0, 100, 200), 0);
    EXPECT_EQ(PixelAt(img, 0, 0), RGBColor(200, 100, 0));
    EXPECT_EQ(PixelAt(img, 1, 0), RGBColor(100, 100, 100));
}

TEST(FlatGP, DefaultsAndGradientStrip)
{
    TFlatGP b;
    EXPECT_EQ(b.size(), QSize(185, 41));
    EXPECT_EQ(b.EdgeBorders(), kAllEdges);
    EXPECT_EQ(b.ColorShadow(), 0x8396A0u);
    EXPECT_EQ(b.ColorBorder(), 0x008000u);
    EXPECT_FALSE(b.Stretch());

    b.SetBeginColor(0x0000FF);
    b.SetOverColor(0xFF0000);
    b.SetFlatStyle(fsColor);
    EXPECT_TRUE(b.Stretch());
    // The strip is 5 pixels thick and as long as the button along the gradient, here its height of
    // 41; a horizontal direction gives 185 by 5.
    ASSERT_EQ(b.GradientStrip().size(), QSize(5, 41));
    EXPECT_EQ(PixelAt(b.GradientStrip(), 0, 0), 0x0000FFu); // BeginColor at the top
    const TColor bottom = PixelAt(b.GradientStrip(), 0, 40);
    // Blue is the high byte of a TColor. Row 40 of 41 has reached about 255 * 40 / 41 = 249, just
    // above the 0xF0 limit.
    EXPECT_GT(bottom >> 16 & 0xFF, 0xF0u); // almost OverColor at the bottom

    b.SetFlatX(FxBottom);
    EXPECT_EQ(PixelAt(b.GradientStrip(), 0, 0), 0xFF0000u); // reversed: OverColor at the top

    b.SetFlatX(FxLeft);
    EXPECT_EQ(b.GradientStrip().size(), QSize(185, 5));
    // Turning the style off first means the later direction change must not build a strip again.
    b.SetFlatStyle(fsNone);
    b.SetFlatX(FxTop);
    EXPECT_TRUE(b.GradientStrip().isNull());
}

TEST(FlatGP, ModalResultEndsDialogAfterClick)
{
    QDialog dlg;
    auto* b = new TFlatGP(&dlg);
    b->SetModalResult(6);
    bool clicked = false;
    int resultSeenInClick = -1;
    QObject::connect(b, &TFlatGP::OnClick, [&] {
        clicked = true;
        resultSeenInClick = dlg.result();
    });
    // exec() blocks, so the click is queued here and runs inside the dialog's own event loop.
    QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10)); });
    // A fallback: if the click does not close the dialog, it ends with 99 and the test fails
    // instead of hanging.
    QTimer::singleShot(2000, &dlg, [&dlg] { dlg.done(99); });
    EXPECT_EQ(dlg.exec(), 6);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(resultSeenInClick, 0);
}

TEST(FlatGP, OneHoveredButtonAtATime)
{
    QWidget w;
    w.resize(400, 100);
    auto* a = new TFlatGP(&w);
    auto* b = new TFlatGP(&w);
    b->move(200, 0);
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QTest::mouseMove(a, QPoint(5, 5));
    if (!QApplication::activeWindow())
        GTEST_SKIP() << "platform has no active window";
    EXPECT_TRUE(a->IsHovered());
    EXPECT_EQ(TFlatGP::HoveredButton(), a);
    QTest::mouseMove(b, QPoint(5, 5));
    EXPECT_FALSE(a->IsHovered());
    EXPECT_TRUE(b->IsHovered());
    EXPECT_EQ(TFlatGP::HoveredButton(), b);
    // Deleting a child directly also detaches it from its parent, so w does not delete it again.
    // The shared hover pointer must be cleared too, or it would dangle.
    delete b;
    EXPECT_EQ(TFlatGP::HoveredButton(), nullptr);
}

TEST(FlatGP, SharedTimerLivesWithTheButtons)
{
    const int before = TFlatGP::ButtonCount();
    {
        TFlatGP a, b;
        EXPECT_EQ(TFlatGP::ButtonCount(), before + 2);
    }
    EXPECT_EQ(TFlatGP::ButtonCount(), before);
}

TEST(SmallControls, ListBoxAndSpeedButton)
{
    TGListBox l;
    EXPECT_EQ(l.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    TGPSpeedButton s;
    EXPECT_TRUE(s.autoRaise());
}
