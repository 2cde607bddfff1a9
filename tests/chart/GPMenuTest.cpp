// The chart control's popup menu: items and tags, indicator submenus,
// clicks, check marks, owner drawing and the saved indicator list.
#include "GPFixture.h"
#include "TGPMenu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns a menu into its captions in display order, with "-" for a separator, so that one list
// comparison checks wording, order and grouping together.
QStringList Captions(const QMenu* m)
{
    QStringList out;
    for (const QAction* a : m->actions())
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

struct GPMenu : ::testing::Test {
    TGPHost H{800, 600};
    TGP& Gp = *H;
    TGPMenu& M = *Gp.Menu();
    TIndicators Lib;

    // Library order gives the indices the tests rely on: MA is 0, XYZ is 1 and kdj is 2. The
    // library is not attached here; a test that needs filled submenus calls SetIndicators itself.
    void SetUp() override
    {
        AddInd(Lib, "MA", true, "MA5:MA(CLOSE,5);")->GroupName = QStringLiteral("趋向类指标");
        AddInd(Lib, "XYZ", false, "X:CLOSE;")->GroupName = QStringLiteral("能量类指标");
        AddInd(Lib, "kdj", false, "K:CLOSE;")->GroupName = QStringLiteral("no such group");
        LoadBars(Gp, TGPBars(200));
    }
    // Hands the action straight to the chart's click handler without opening the menu, so the
    // window it acts on must come from an earlier HitTest.
    void Click(const QString& caption) { Gp.MenuItemClick(M.Item(caption)); }
};

} // namespace

TEST_F(GPMenu, FixedItemsToolsAndTags)
{
    const QStringList fixed = {"删除指标", "删除画线", "-", "缩进", "-", "放大", "缩小", "-", "蜡烛图", "美国线", "-",
                               "画线", "-", "常用指标", "趋向类指标", "反趋向类指标", "能量类指标", "压力支撑指标",
                               "其他指标", "-", "保存模板"};
    EXPECT_EQ(Captions(M.Popup()), fixed);
    const QList<QAction*> top = M.Popup()->actions();
    // Tags are one-based positions, and separators use up numbers too: "放大" is the sixth entry and
    // has tag 6. Inserting an entry shifts the tags of those after it.
    for (int i = 0; i < top.size(); ++i)
        EXPECT_EQ(TGPMenu::Tag(top[i]), i + 1) << i;
    const QMenu* tools = M.SubMenu(QStringLiteral("画线"));
    ASSERT_TRUE(tools);
    EXPECT_EQ(Captions(tools), (QStringList{"趋势线", "阻速线", "江恩角度线", "黄金分割线", "文字"}));
    // All tools share tag 0, so a tag cannot tell one tool from another.
    for (const QAction* a : tools->actions())
        EXPECT_EQ(TGPMenu::Tag(a), 0);
}

TEST_F(GPMenu, IndicatorSubmenus)
{
    Gp.SetIndicators(&Lib);
    // The common group follows the tab names (KDJ before MA); the library
    // groups follow the library, an unknown group goes under the last one.
    const QMenu* common = M.SubMenu(QStringLiteral("常用指标"));
    EXPECT_EQ(Captions(common), (QStringList{"kdj kdj title", "MA MA title"}));
    // An indicator tag is 8000 plus the library index, so kdj at index 2 gives 8002 although it is
    // listed first.
    EXPECT_EQ(TGPMenu::Tag(common->actions()[0]), 8002);
    EXPECT_EQ(TGPMenu::Tag(common->actions()[1]), 8000);
    EXPECT_EQ(Captions(M.SubMenu(QStringLiteral("趋向类指标"))), QStringList{"MA MA title"});
    EXPECT_EQ(Captions(M.SubMenu(QStringLiteral("能量类指标"))), QStringList{"XYZ XYZ title"});
    EXPECT_EQ(Captions(M.SubMenu(QStringLiteral("其他指标"))), QStringList{"kdj kdj title"});
    EXPECT_TRUE(M.SubMenu(QStringLiteral("反趋向类指标"))->actions().isEmpty());
    TIndicators other;
    AddInd(other, "RSI", false, "R:CLOSE;")->GroupName = QStringLiteral("能量类指标");
    Gp.SetIndicators(&other); // the first call only
    EXPECT_EQ(M.SubMenu(QStringLiteral("能量类指标"))->actions().size(), 1);
}

TEST_F(GPMenu, IndicatorItemsAddByNameAfterTheLibraryChanges)
{
    Gp.SetIndicators(&Lib);
    QAction* xyz = M.SubMenu(QStringLiteral("能量类指标"))->actions()[0];
    Gp.MenuItemClick(xyz); // no formula window under the menu
    EXPECT_TRUE(Gp.IndicatorNames.isEmpty());
    // This point lies in a formula window, which the same click needed and did not have above.
    Gp.HitTest(100, 100);
    // Removing MA moves XYZ from index 1 to 0 and kdj from 2 to 1. The tag made earlier still
    // means index 1, so adding by index would list kdj.
    Lib.Delete(0); // the item's index now names "kdj"
    Gp.MenuItemClick(xyz);
    EXPECT_EQ(Gp.IndicatorNames, QStringList{"XYZ"});
}

TEST_F(GPMenu, ClicksNeedAFormulaWindowExceptZoomAndBarStyle)
{
    // One drawing exists beforehand, so a delete that ran without a window under the menu would
    // show in the count.
    Gp.Windows[0]->Drawings.push_back(std::make_unique<XXLine>());
    Gp.HitTest(790, 599); // nothing under the menu
    ASSERT_EQ(Gp.HotWindow, nullptr);
    Click(QStringLiteral("删除画线"));
    Click(QStringLiteral("趋势线"));
    EXPECT_EQ(Gp.Windows[0]->Drawings.size(), 1u);
    EXPECT_FALSE(Gp.DrawingInProgress);
    const int scale = Gp.Scale();
    Click(QStringLiteral("放大"));
    EXPECT_EQ(Gp.Scale(), scale * 2);
    Click(QStringLiteral("缩小"));
    EXPECT_EQ(Gp.Scale(), scale);
    Click(QStringLiteral("美国线"));
    // The bar style reaches the price window even with no window under the menu, while window 1
    // keeps its own style.
    EXPECT_EQ(Gp.Windows[0]->KStyle, ksAmericia);
    EXPECT_EQ(Gp.Windows[1]->KStyle, ksBar);
    M.MenuPopup(); // no window: marks unchanged
    EXPECT_FALSE(M.Item(QStringLiteral("美国线"))->isChecked());

    Gp.HitTest(100, 100);
    // Check marks are refreshed when the menu opens, not by the click, and only with a window
    // under it.
    M.MenuPopup();
    EXPECT_TRUE(M.Item(QStringLiteral("美国线"))->isChecked());
    EXPECT_FALSE(M.Item(QStringLiteral("蜡烛图"))->isChecked());
    Click(QStringLiteral("缩进"));
    Click(QStringLiteral("删除画线"));
    EXPECT_TRUE(Gp.Windows[0]->Drawings.empty());
    const std::pair<const char*, int> tools[] = {{"趋势线", 2}, {"阻速线", 19}, {"江恩角度线", 20}, {"黄金分割线", 10}, {"文字", 24}};
    // Nothing finishes a drawing between these clicks, so a later tool has to replace the one
    // still in progress; DrawTool is what shows the change.
    for (const auto& [caption, code] : tools) {
        Click(QString::fromUtf8(caption));
        EXPECT_TRUE(Gp.DrawingInProgress);
        EXPECT_EQ(Gp.DrawTool, code);
        EXPECT_EQ(Gp.DrawColor, 0xC0C0C0u);
    }
}

TEST_F(GPMenu, SaveTemplateWritesTheListAtomically)
{
    QTemporaryDir dir;
    Gp.TemplateDir = dir.path();
    Gp.IndicatorNames = {"MA", "W&R", "KDJ"};
    Gp.HitTest(100, 100);
    Click(QStringLiteral("保存模板"));
    QFile f(dir.path() + "/chartind.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Names are written as they stand, "&" included, one to a line, and the last line also ends in
    // CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("MA\r\nW&R\r\nKDJ\r\n"));
    f.close();

    // A folder that cannot be written: reported, the click returns.
    QSignalSpy failed(&Gp, &TGP::OnSaveTemplateFailed);
    Gp.TemplateDir = dir.path() + "/missing/deeper";
    Click(QStringLiteral("保存模板"));
    // Stops the test here on a wrong count, because the next line reads the first recorded signal.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed[0][0].toString().endsWith("chartind.dat"));
}

TEST_F(GPMenu, OwnerDrawnItemsHaveTheGutterAndWidth)
{
    QMenu* tools = M.SubMenu(QStringLiteral("画线"));
    // The menu is never shown, so it is polished and sized by hand before its geometry is read and
    // its picture taken.
    tools->ensurePolished();
    tools->adjustSize();
    const QImage img = tools->grab().toImage();
    ASSERT_FALSE(img.isNull());
    const int y = tools->actionGeometry(tools->actions()[0]).center().y();
    // Both samples lie on the first item's row: x = 5 falls in the grey gutter, and the one near
    // the right edge falls on white background beyond the caption.
    EXPECT_EQ(img.pixelColor(5, y), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(img.pixelColor(img.width() - 4, y), QColor(Qt::white));
    // The library groups keep the measured width, the others get 20 more.
    Gp.SetIndicators(&Lib);
    QMenu* common = M.SubMenu(QStringLiteral("常用指标"));
    QMenu* group = M.SubMenu(QStringLiteral("其他指标"));
    common->adjustSize();
    group->adjustSize();
    // Both items read "kdj kdj title", so their text measures the same and the 20 pixels come from
    // the kind of submenu alone.
    EXPECT_EQ(common->actionGeometry(common->actions()[0]).width(),
              group->actionGeometry(group->actions()[0]).width() + 20);
}
