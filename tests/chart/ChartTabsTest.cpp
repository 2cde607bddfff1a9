/*
 * Drives the real tab widget TQMChartXMng with live chart frames in a temporary folder. The
 * fixture writes a small indicator library, builds the manager on first use with one blank tab,
 * and opens charts through it; tests then look at tabs, captions, frames and callbacks. Bars do
 * not come from a server: tests that need some pass them to a frame with TFrameHost::AnswerFor.
 * Because opening a chart can run the event loop, callbacks and timers may fire inside Open().
 */
#include "ChartFrameFixture.h"
#include "TQMChartTabSheet.h"
#include "UAppDM.h"
#include "UQMChartXMng.h"
#include "UTickContainer.h"

#include "../core/NetTestUtil.h"

#include <QAbstractButton>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// MA is marked for the main window; RSI and KDJ are not. The last test depends on RSI starting out
// that way.
QByteArray MiniLibrary()
{
    TIndicators lib;
    lib.AddIndicator(QStringLiteral("MA"), QStringLiteral("MA5:MA(CLOSE,5);"))->MainWin = true;
    lib.AddIndicator(QStringLiteral("RSI"), QStringLiteral("R:CLOSE-REF(CLOSE,1);"));
    lib.AddIndicator(QStringLiteral("KDJ"), QStringLiteral("K:HIGH-LOW;"));
    return lib.ToXml();
}

class ChartTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Must happen before the first call of Mng(), which hands this folder to the manager it
        // creates.
        WriteFile(Dir.filePath(QStringLiteral("Chart.ind")), MiniLibrary());
    }

    // Creates the manager on the first call and returns the same one afterwards. The endpoint is
    // set before the blank tab is added, so no chart exists without it. Every test therefore
    // starts from one blank tab, not from zero tabs.
    TQMChartXMng& Mng()
    {
        if (!FMng) {
            FMng = std::make_unique<TQMChartXMng>(nullptr, Dir.path());
            FMng->resize(900, 600);
            FMng->SetEndpoint(QStringLiteral("127.0.0.1"), ClosedPort());
            FMng->show();
            FMng->AddBlankChart();
        }
        return *FMng;
    }

    // The name given to the chart is the symbol plus " name", so captions read like "EURUSD
    // name,M30".
    void Open(const char* symbol, int period = 30)
    {
        const QString s = QString::fromLatin1(symbol);
        Mng().OpenChart(s + QStringLiteral(" name"), s, s, 5, period);
    }

    QStringList Captions()
    {
        QStringList out;
        for (int i = 0; i < Mng().count(); ++i)
            out.append(Mng().tabText(i));
        return out;
    }

    // The style decides on which side of a tab the close button sits, so both are searched. A tab
    // side can hold any widget; only a real button counts.
    bool HasCloseButton(int index)
    {
        QTabBar* bar = Mng().tabBar();
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* b = bar->tabButton(index, side); b && qobject_cast<QAbstractButton*>(b))
                return true;
        return false;
    }

    QList<bool> CloseButtons()
    {
        QList<bool> out;
        for (int i = 0; i < Mng().count(); ++i)
            out.append(HasCloseButton(i));
        return out;
    }

    TLogCapture Log;
    QTemporaryDir Dir;
    // Declared last and so destroyed first: the manager and its charts go while the folder and the
    // log capture still exist.
    std::unique_ptr<TQMChartXMng> FMng;
};

} // namespace

TEST_F(ChartTabs, BlankTabWaitsAtTheBottomAndLoadsNothing)
{
    TQMChartXMng& m = Mng();
    EXPECT_EQ(m.tabPosition(), QTabWidget::South);
    EXPECT_EQ(m.TimeZone, 8);
    ASSERT_EQ(m.count(), 1);
    EXPECT_TRUE(m.Sheet(0)->Symbol.isEmpty());
    EXPECT_EQ(m.Sheet(0)->Period, 30);
    EXPECT_EQ(m.tabText(0), QString());
    EXPECT_EQ(m.GetActiveChart(), m.Sheet(0)->Frame);
    // A blank tab has no symbol to ask for, so no request may be under way.
    EXPECT_FALSE(m.Sheet(0)->Frame->Container->AwaitingReply());
    EXPECT_EQ(CloseButtons(), QList<bool>{false});
    EXPECT_FALSE(m.RestoreCharts());
    EXPECT_EQ(m.Indicators.Count(), 3);
}

TEST_F(ChartTabs, FirstChartFillsTheBlankTabSecondAddsOneWithCloseButtons)
{
    Open("EURUSD");
    ASSERT_EQ(Mng().count(), 1);
    EXPECT_EQ(Mng().Sheet(0)->Symbol, QStringLiteral("EURUSD"));
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("EURUSD name,M30")});
    EXPECT_EQ(CloseButtons(), QList<bool>{false});

    // The second tab brings close buttons to both tabs, including the first, which had none while
    // it was alone.
    Open("GBPUSD", 60);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("EURUSD name,M30"), QStringLiteral("GBPUSD name,H1")}));
    EXPECT_EQ(Mng().currentIndex(), 1);
    EXPECT_EQ(CloseButtons(), (QList<bool>{true, true}));
}

TEST_F(ChartTabs, OpenChartReusesATabBySymbolAndOpeningPeriod)
{
    Open("EURUSD");
    Open("GBPUSD");
    // The match ignores case, so this activates the first tab and the count stays at 2.
    Open("eurusd");
    EXPECT_EQ(Mng().count(), 2);
    EXPECT_EQ(Mng().currentIndex(), 0);
    Open("EURUSD", 60);
    EXPECT_EQ(Mng().count(), 3);
    EXPECT_EQ(Mng().currentIndex(), 2);

    // The first tab now shows one hour but is still known by its half hour.
    Mng().setCurrentIndex(0);
    Mng().SetActivePeriod(60);
    EXPECT_EQ(Mng().tabText(0), QStringLiteral("EURUSD name,H1"));
    EXPECT_EQ(Mng().Sheet(0)->Period, 30);
    EXPECT_EQ(Mng().Sheet(0)->Frame->Period, 60);
    // Leaves the first tab, so that index 0 after the next call proves Open() went back to it.
    Mng().setCurrentIndex(1);
    Open("EURUSD", 30);
    EXPECT_EQ(Mng().currentIndex(), 0);
    EXPECT_EQ(Mng().count(), 3);
}

TEST_F(ChartTabs, FiveTabsAtMostAndThenNothingHappens)
{
    // The first symbol fills the blank tab and the other four add one each, which makes five.
    for (const char* s : {"EURUSD", "GBPUSD", "USDJPY", "XAUUSD", "AUDUSD"})
        Open(s);
    ASSERT_EQ(Mng().count(), 5);
    Mng().setCurrentIndex(4);
    Open("NZDUSD");
    // EURUSD is already open in the first tab, yet the limit wins: the last tab stays current.
    Open("EURUSD");
    Mng().AddBlankChart();
    EXPECT_EQ(Mng().count(), 5);
    EXPECT_EQ(Mng().currentIndex(), 4);
}

TEST_F(ChartTabs, AChartOpenedWhileAnotherWaitsForItsLinkCannotPassFive)
{
    for (const char* s : {"EURUSD", "GBPUSD", "USDJPY", "XAUUSD"})
        Open(s);
    ASSERT_EQ(Mng().count(), 4);
    // Fires inside the connect wait of the fifth chart.
    bool fired = false;
    // A zero timer fires as soon as events are processed, here while OpenChart is still waiting.
    // The manager is the context object, so the timer dies with it.
    QTimer::singleShot(0, FMng.get(), [&] {
        fired = true;
        Open("NZDUSD");
        // The fifth, still opening, is found rather than added twice.
        Open("AUDUSD");
    });
    Open("AUDUSD");
    // Without this check the test would also pass if OpenChart never ran events and the nested
    // calls never happened.
    EXPECT_TRUE(fired);
    EXPECT_EQ(Mng().count(), 5);
    EXPECT_EQ(Captions().last(), QStringLiteral("AUDUSD name,M30"));
    EXPECT_EQ(Mng().currentIndex(), 4);
}

TEST_F(ChartTabs, ClosingDownToOneTabHidesTheLastCloseButton)
{
    Open("EURUSD");
    Open("GBPUSD");
    Open("USDJPY");
    Mng().setCurrentIndex(0);
    // A tab other than the active one: no page change, still no button.
    Q_EMIT Mng().tabCloseRequested(2);
    // Three tabs minus one leaves two, so both keep their buttons although the current page did
    // not change.
    EXPECT_EQ(CloseButtons(), (QList<bool>{true, true}));
    // Emitting the signal takes the place of a click on the button of tab 1. It leaves a single
    // tab, whose button must go.
    Q_EMIT Mng().tabCloseRequested(1);
    EXPECT_EQ(Mng().count(), 1);
    EXPECT_EQ(CloseButtons(), QList<bool>{false});
    EXPECT_EQ(Mng().tabText(0), QStringLiteral("EURUSD name,M30"));

    // The closed chart and its link go.
    QPointer<TfrmStockChart> gone = Mng().Sheet(0)->Frame;
    Open("GBPUSD");
    Mng().setCurrentIndex(0);
    // This time the current tab is closed. The GBPUSD tab moves to index 0 and, as the only one
    // left, shows no button.
    Q_EMIT Mng().tabCloseRequested(0);
    EXPECT_EQ(CloseButtons(), QList<bool>{false});
    // The frame may be deleted later from the event loop, so the test waits for the QPointer to
    // turn null instead of checking at once.
    ASSERT_TRUE(WaitUntil([&] { return gone.isNull(); }));
}

TEST_F(ChartTabs, ActiveTabChangeReportsNameAndPeriod)
{
    QStringList seen;
    Mng().OnChartActiveEvent = [&](const QString& name, int period) {
        seen.append(name + QLatin1Char('/') + QString::number(period));
    };
    // Filling the blank tab changes no page and so reports nothing. The two expected entries come
    // from adding the second tab and from switching back to the first.
    Open("EURUSD");
    Open("GBPUSD", 240);
    Mng().setCurrentIndex(0);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("GBPUSD name/240"), QStringLiteral("EURUSD name/30")}));
}

TEST_F(ChartTabs, DefaultIndicatorsComeFromChartindDatInFileOrder)
{
    Open("EURUSD");
    EXPECT_EQ(Mng().Sheet(0)->Frame->Chart->IndicatorNames, QStringList{QStringLiteral("MA")});

    // The file is read at each opening, so a new list applies to the next chart without restarting
    // the manager.
    WriteFile(Dir.filePath(QStringLiteral("chartind.dat")), "RSI\r\nKDJ\r\nMA\r\n");
    Open("GBPUSD");
    EXPECT_EQ(Mng().Sheet(1)->Frame->Chart->IndicatorNames,
              (QStringList{QStringLiteral("RSI"), QStringLiteral("KDJ"), QStringLiteral("MA")}));

    // An emptied file brings back the default MA, not the list read before.
    WriteFile(Dir.filePath(QStringLiteral("chartind.dat")), "");
    Open("USDJPY");
    EXPECT_EQ(Mng().Sheet(2)->Frame->Chart->IndicatorNames, QStringList{QStringLiteral("MA")});
}

TEST_F(ChartTabs, EveryChartGetsTheLinkZoneFeedAndLibrary)
{
    TTickContainer feed;
    // This call already creates the blank tab, before the proxy, zone and feed below are set. The
    // first chart reuses that tab, so the loop also checks that settings made later reach an
    // existing frame.
    TQMChartXMng& m = Mng();
    m.SetEndpoint(QStringLiteral("127.0.0.1"), ClosedPort());
    m.SetProxy(2, QStringLiteral("127.0.0.9"), 1080, QStringLiteral("u"), QStringLiteral("p"));
    m.TimeZone = 2;
    m.TickContainer = &feed;
    Open("EURUSD");
    Open("GBPUSD");
    for (int i = 0; i < 2; ++i) {
        TfrmStockChart& f = *m.Sheet(i)->Frame;
        EXPECT_EQ(f.Container->Host, m.DataHost);
        EXPECT_EQ(f.Container->Port, m.DataPort);
        EXPECT_EQ(f.Container->ProxyType, 2);
        EXPECT_EQ(f.Container->ProxyHost, QStringLiteral("127.0.0.9"));
        EXPECT_EQ(f.Container->ProxyPort, 1080);
        EXPECT_EQ(f.Container->ProxyUser, QStringLiteral("u"));
        EXPECT_EQ(f.Container->ProxyPassword, QStringLiteral("p"));
        EXPECT_EQ(f.Container->TradeDayStart, TAppDM::TradeDayStart());
        EXPECT_EQ(f.Container->TradeDayEnd, TAppDM::TradeDayEnd());
        EXPECT_EQ(f.Request.TimeZone(), 2);
        EXPECT_EQ(f.TickContainer, &feed);
        // Compares addresses: the charts share the manager's library and hold no copies, so an
        // edit there concerns all of them.
        EXPECT_EQ(f.Chart->Library(), &m.Indicators);
    }
}

TEST_F(ChartTabs, TradeAndBarEventsReachTheOwnerFromEveryChart)
{
    QStringList seen;
    Open("EURUSD");
    Open("GBPUSD");
    // Set after the charts were made: still reaches them.
    Mng().OnSymbolTrade = [&](QObject* sender, const QString& s, TTradeType t) {
        // The sender is the frame, not the chart inside it or the manager, so the owner can tell
        // which tab reported.
        EXPECT_EQ(sender, Mng().Sheet(s == QStringLiteral("EURUSD") ? 0 : 1)->Frame);
        seen.append(s + QString::number(int(t)));
    };
    Mng().OnSymbolShowKLineEvent = [&](QObject*, const QString& s, double o, double, double, double, double) {
        seen.append(s + QLatin1Char('@') + QString::number(o));
    };
    for (int i = 0; i < 2; ++i) {
        TFrameHost::AnswerFor(*Mng().Sheet(i)->Frame, BarRun(3, WallTime(2026, 12, 18, 10), 30));
        // The flag is turned into a trade type: true arrives as 0 for EURUSD, false as 1 for
        // GBPUSD.
        Q_EMIT Mng().Sheet(i)->Frame->Chart->OnTradeEvent(QString(), i == 0);
        // The open price 1.5 marks this report, so the filter below can tell it from those sent by
        // redraws.
        Q_EMIT Mng().Sheet(i)->Frame->Chart->OnShowKLineEvent(1.5, 0, 0, 0, 0);
    }
    // The chart also reports the bar under its cross-hair at every redraw.
    seen.removeIf([](const QString& s) { return s.contains(u'@') && !s.endsWith(QStringLiteral("@1.5")); });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("EURUSD0"), QStringLiteral("EURUSD@1.5"), QStringLiteral("GBPUSD1"),
                                 QStringLiteral("GBPUSD@1.5")}));
}

TEST_F(ChartTabs, TicksReachEveryChart)
{
    Open("EURUSD");
    // Another period of the same symbol gets its own tab, so one EURUSD tick has to reach two
    // charts.
    Open("EURUSD", 5);
    Open("GBPUSD");
    for (int i = 0; i < 3; ++i)
        TFrameHost::AnswerFor(*Mng().Sheet(i)->Frame, BarRun(3, WallTime(2026, 12, 18, 10), 5));
    Mng().UpdateTick(MakeTick(QStringLiteral("EURUSD"), WallTime(2026, 12, 18, 10, 2), 1.5), 0, 1.0);
    EXPECT_EQ(ChartValue(*Mng().Sheet(0)->Frame, "close"), 1.5);
    EXPECT_EQ(ChartValue(*Mng().Sheet(1)->Frame, "close"), 1.5);
    // A tick for another symbol leaves this chart at the close of its last bar.
    EXPECT_EQ(ChartValue(*Mng().Sheet(2)->Frame, "close"), 1.08);
    // The last argument of UpdateTick is the base of the change: (1.5 - 1.0) / 1.0 is 50 percent.
    EXPECT_DOUBLE_EQ(Mng().Sheet(1)->Frame->Chart->BoardQuote.ChangePct, 50);
}

TEST_F(ChartTabs, ConfiguredLibraryIsSavedAndEveryChartRebuilt)
{
    Open("EURUSD");
    Open("GBPUSD");
    TfrmStockChart& f = *Mng().Sheet(1)->Frame;
    TFrameHost::AnswerFor(f, BarRun(30, WallTime(2026, 12, 18, 10), 30));
    f.AddIndicator(QStringLiteral("RSI"), true);
    // RSI is not marked for the main window, so adding it opens a second window below the price.
    ASSERT_EQ(f.Chart->TechWindows(), 2);

    const QString file = Dir.filePath(QStringLiteral("Chart.ind"));
    // With the file gone, its existence later shows whether the library was saved.
    ASSERT_TRUE(QFile::remove(file));
    // Starts as the opposite of the expected value, so the check fails if the dialog callback is
    // never called.
    bool editable = true;
    DesignMode = false;
    Mng().RunIndicatorDialog = [&](TIndicators&, bool e) {
        editable = e;
        // Returning false stands for a cancelled dialog: nothing may be written.
        return false;
    };
    Mng().ConfigureIndicators();
    EXPECT_FALSE(editable);
    EXPECT_FALSE(QFile::exists(file));

    DesignMode = true;
    Mng().RunIndicatorDialog = [&](TIndicators& lib, bool e) {
        editable = e;
        // Changes the library that the charts share. Returning true then makes the manager save it
        // and rebuild the charts.
        lib.GetItem(lib.IndexOfName(QStringLiteral("RSI")))->MainWin = true;
        return true;
    };
    Mng().ConfigureIndicators();
    // DesignMode is global and would carry over into later tests of the same process.
    DesignMode = false;
    EXPECT_TRUE(editable);
    // A fresh library is loaded from disk, since the one in memory would show the change even
    // without a save.
    TIndicators onDisk;
    ASSERT_TRUE(onDisk.LoadLibrary(file));
    EXPECT_TRUE(onDisk.FindByName(QStringLiteral("RSI"))->MainWin);
    // RSI now draws over the price window: no window of its own.
    EXPECT_EQ(f.Chart->TechWindows(), 1);
}
