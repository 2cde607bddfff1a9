/*
 * Creates the main window's actions from two static tables, then hangs them into the menu bar,
 * tool bars and popup menus. The parts are joined by object name alone: the tables give each
 * action its name, and the builders look it up again below the window. So both action lists must
 * exist before a menu or bar is built. One action can stand in several places, and a change to its
 * state shows in all of them.
 */
#include "UToolBarSet.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

struct TActionDef {
    const char* Name;
    const char* Caption;
    // Kept as the dynamic property "Tag"; for 0 no property is set, which still reads as 0 through
    // toInt().
    int Tag;
};

const TActionDef kList1[] = {
    { "actAccountInfo", "账户信息", 0 },
    { "actTrade_New", "市价订单", 0 },
    { "actTradePend_New", "委托订单", 0 },
    { "actTrade_Close", "平仓", 0 },
    { "actTrade_StopLimitDel", "修改或删除订单", 0 },
    { "actTrade_CloseALL", "平仓所有", 0 },
    { "actAccountPwd", "设置密码", 0 },
    { "actAccountRefresh", "账户刷新", 0 },
    { "actAccountRpt1", "客户报表", 0 },
    { "actAccountRpt2", "活动报表", 0 },
    { "actSysMessages", "系统信息", 0 },
    { "actSysAbout", "关于系统", 0 },
    { "actSysExit", "退出系统", 0 },
    { "actChart", "图表", 0 },
};

// For the period rows the tag is the length in minutes: 4 hours is 240, a week 7 * 1440 = 10080, a
// month is taken as 30 days, 43200. BuildBars picks these rows by their name prefix, and their
// order here is the order of the buttons.
const TActionDef kList2[] = {
    { "actChart_CrossHairs", "十字线", 0 },
    { "actChart_Remove", "删除", 0 },
    { "actChart_Zoomin", "放大", 0 },
    { "actChart_Zoomout", "缩小", 0 },
    { "actChart_LineTrend", "趋势线", 2 },
    { "actChart_GannFan", "江恩线", 20 },
    { "actChart_FibonacciArcs", "圆弧", 7 },
    { "actChart_FibonacciRetracements", "百分比", 11 },
    { "actChart_AddText", "文字", 24 },
    { "actChart_StockBar", "蜡烛图", 0 },
    { "actChart_StockBar2", "竹节图", 1 },
    { "actChart_Option", "图表", 0 },
    { "actChart_period_M1", "1分", 1 },
    { "actChart_period_M5", "5分", 5 },
    { "actChart_period_M15", "15分", 15 },
    { "actChart_period_M30", "30分", 30 },
    { "actChart_period_H1", "60分", 60 },
    { "actChart_period_H4", "4小时", 240 },
    { "actChart_period_D1", "1天", 1440 },
    { "actChart_period_W1", "1周", 10080 },
    { "actChart_period_MN", "1月", 43200 },
};

QAction* Make(QObject* list, const TActionDef& d)
{
    // The captions are UTF-8 bytes, so they need fromUtf8; the names are plain ASCII and can go
    // through QLatin1String.
    auto* a = new QAction(QString::fromUtf8(d.Caption), list);
    a->setObjectName(QLatin1String(d.Name));
    if (d.Tag != 0)
        a->setProperty("Tag", d.Tag);
    return a;
}

// Searches the whole tree below the window, since the actions are children of the list objects and
// not of the window itself. The result is null for an unknown name and callers use it unchecked,
// so a name used below must match a table row exactly.
QAction* Find(QObject& window, const char* name)
{
    return window.findChild<QAction*>(QLatin1String(name));
}

// Adds the named actions; a null name is a separator.
void AddAll(QWidget* target, QObject& window, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (!n) {
            // A separator belongs to the menu or bar it stands in, while the named actions stay
            // owned by their list and are only shown here.
            auto* sep = new QAction(target);
            sep->setSeparator(true);
            target->addAction(sep);
        } else {
            target->addAction(Find(window, n));
        }
    }
}

QToolBar* Bar(QMainWindow& window, const char* name, const QString& title)
{
    auto* bar = new QToolBar(title, &window);
    // QMainWindow's saveState and restoreState tell tool bars apart by object name, so it has to
    // be unique and stable.
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void BuildMenu(QMainWindow& w)
{
    QMenuBar* bar = w.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    AddAll(file, w, { "actAccountPwd", nullptr, "actAccountRefresh", nullptr, "actSysMessages", nullptr, "actSysExit" });
    QMenu* trade = bar->addMenu(QStringLiteral("在线交易"));
    AddAll(trade, w, { "actTrade_New", "actTradePend_New" });
    QMenu* fund = bar->addMenu(QStringLiteral("资金管理"));
    // This action and the three others made from a caption below belong to their menu and are in
    // neither table; their object names are the handle for finding them.
    QAction* pay2 = fund->addAction(QStringLiteral("农行托管"));
    pay2->setObjectName(QStringLiteral("miPay2"));
    QAction* pay = fund->addAction(QStringLiteral("银商转账"));
    pay->setObjectName(QStringLiteral("miPay"));
    QMenu* rpt = bar->addMenu(QStringLiteral("账户报表"));
    AddAll(rpt, w, { "actAccountRpt1", "actAccountRpt2" });
    QMenu* tools = bar->addMenu(QStringLiteral("交易工具"));
    tools->addAction(QStringLiteral("计算器"))->setObjectName(QStringLiteral("miCalc"));
    tools->addAction(QStringLiteral("记事本"))->setObjectName(QStringLiteral("miNotepad"));
    bar->addAction(Find(w, "actSysAbout"));
}

void BuildBars(QMainWindow& w)
{
    AddAll(Bar(w, "tbAccount", QStringLiteral("账户")), w,
        { "actAccountRefresh", "actAccountInfo", "actTrade_New", "actAccountRpt1" });
    AddAll(Bar(w, "tbChart", QStringLiteral("图表")), w,
        { "actChart_CrossHairs", "actChart_Remove", "actChart_Zoomin", "actChart_Zoomout", "actChart_LineTrend",
            "actChart_GannFan", "actChart_FibonacciArcs", "actChart_FibonacciRetracements", "actChart_AddText",
            "actChart_StockBar", "actChart_StockBar2", "actChart_Option" });
    QToolBar* periods = Bar(w, "tbPeriods", QStringLiteral("周期"));
    auto* group = new QActionGroup(periods);
    for (const TActionDef& d : kList2) {
        // Takes the nine period rows of the table, so a new row with this prefix gets its button
        // without a change here.
        if (QLatin1String(d.Name).startsWith(QLatin1String("actChart_period_"))) {
            QAction* a = Find(w, d.Name);
            a->setCheckable(true);
            group->addAction(a);
            periods->addAction(a);
        }
    }
    // Set once the action is checkable and in its group, which is exclusive by default, so
    // choosing another period clears this one. setChecked emits toggled but not triggered.
    Find(w, "actChart_period_M30")->setChecked(true);
    // These two already stand on the chart bar; the group only makes them exclude each other.
    auto* kinds = new QActionGroup(&w);
    for (const char* n : { "actChart_StockBar", "actChart_StockBar2" }) {
        Find(w, n)->setCheckable(true);
        kinds->addAction(Find(w, n));
    }
    Find(w, "actChart_StockBar")->setChecked(true);
    AddAll(Bar(w, "tbSystem", QStringLiteral("系统")), w, { "actSysAbout", "actSysExit" });
}

void BuildPopups(QMainWindow& w)
{
    // A popup has no place in the window; it is reached by its object name and its parent deletes
    // it.
    auto* rate = new QMenu(&w);
    rate->setObjectName(QStringLiteral("pmRate"));
    AddAll(rate, w, { "actTrade_New", "actTradePend_New", nullptr, "actChart" });
    auto* orders = new QMenu(&w);
    orders->setObjectName(QStringLiteral("pmOrderGrid"));
    AddAll(orders, w, { "actTrade_New", "actTrade_Close", "actTrade_CloseALL", "actTrade_StopLimitDel" });
}

} // namespace

void TToolBarSet::Build(QMainWindow& window)
{
    auto* list1 = new QObject(&window);
    list1->setObjectName(QStringLiteral("ActionList1"));
    for (const TActionDef& d : kList1)
        Make(list1, d);
    auto* list2 = new QObject(&window);
    list2->setObjectName(QStringLiteral("ActionList2"));
    for (const TActionDef& d : kList2)
        Make(list2, d);
    // An action's shortcut works through the widgets it was added to; for the zoom actions that is
    // the chart bar.
    Find(window, "actChart_Zoomin")->setShortcut(Qt::Key_Up);
    Find(window, "actChart_Zoomout")->setShortcut(Qt::Key_Down);
    BuildMenu(window);
    BuildBars(window);
    BuildPopups(window);
}
