// The main window with the real chart area against the simulated server:
// the start-up opens the first product's chart, which loads its bars from
// the history port and follows the quote feed's ticks.
#include "ExplorerFixture.h"
#include "TfrmStockChart.h"
#include "Tbian.h"
#include "UChartData.h"
#include "UChartXPanel.h"
#include "UQMChartXMng.h"
#include "USimChartHistory.h"
#include "UProducts.h"
#include "gongsi.h"

namespace {

class ChartPanelFixture : public ExplorerFixture {
protected:
    void SetUp() override
    {
        ExplorerFixture::SetUp();
        // The handlers are installed before the server listens, so the first history request finds
        // them. Port 0 lets the system choose a free port, which OpenWithCharts reads back.
        History.Install(Server);
        ASSERT_TRUE(Server.Listen(TSimServer::svHistory, 0, { QHostAddress(QStringLiteral("127.0.0.1")) }));
    }

    // Writes the history address into the configuration before it builds the window that uses it.
    // The panel belongs to the window; Panel is only a plain pointer kept for the test.
    TfrmExplorer& OpenWithCharts()
    {
        DM->Config->TickCenter_Host = QStringLiteral("127.0.0.1");
        DM->Config->TickCenter_Port = Server.Port(TSimServer::svHistory);
        Window = std::make_unique<TfrmExplorer>(*DM, [this](QWidget* parent) {
            auto panel = std::make_unique<TChartXPanel>(parent);
            Panel = panel.get();
            return std::unique_ptr<IChartPanel>(std::move(panel));
        });
        return *Window;
    }

    // Gives the newest closing price of the first chart window, or -1 while the series is missing
    // or empty.
    static double Close(TfrmStockChart& f)
    {
        const Tbian* s = f.Chart->Windows[0]->FindSeriesExact(QStringLiteral("close"));
        return s && s->Count > 0 ? s->Values[size_t(s->Count - 1)] : -1;
    }

    // Now as a bar time: wall seconds since 1970, as the history is dated.
    static quint32 WallNow()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Counts local days and seconds without any zone shift: 01:00 on 2 January 1970 gives 1 *
        // 86400 + 3600 = 90000.
        return quint32(QDate(1970, 1, 1).daysTo(now.date()) * 86400 + now.time().msecsSinceStartOfDay() / 1000);
    }

    TSimChartHistory History;
    TChartXPanel* Panel = nullptr;
};

} // namespace

TEST_F(ChartPanelFixture, StartUpChartLoadsBarsAndFollowsTicks)
{
    ASSERT_TRUE(LogIn());
    History.SetPricesFrom(*DM->Products);
    TfrmExplorer& w = OpenWithCharts();
    // Calls the idle timer's handler directly, since that step opens the start-up chart.
    w.Timer_IdleTimer();
    TQMChartXMng& m = *Panel->Manager();
    ASSERT_EQ(m.count(), 1);
    TfrmStockChart& f = *m.GetActiveChart();
    EXPECT_EQ(f.Symbol, QStringLiteral("EURUSD"));
    EXPECT_EQ(f.Period, 30);
    EXPECT_EQ(f.TimeZone, DM->SysParams->GetServerTimeZone());
    ASSERT_TRUE(WaitFor([&] { return f.Loaded; }));
    EXPECT_EQ(f.Container->Count(), History.BarCount);
    // A quote pushed before the feed is connected would be lost.
    ASSERT_TRUE(WaitFor([&] { return QuoteLinks() > 0; }));

    TTickRec t {};
    SetTickSymbol(t, QStringLiteral("EURUSD"));
    // The bid is moved away from the last loaded close, so the wait below can only end once the
    // tick has arrived.
    t.Bid = Close(f) + 0.0123;
    t.Ask = t.Bid + 0.0002;
    t.High = t.Ask;
    t.Low = t.Bid;
    // Dated now, in the same reckoning as the bars, so the tick belongs at the chart's end.
    t.Time = WallNow();
    QByteArray b(TickRecSize, '\0');
    EncodeTickRec(t, b.data());
    Server.PushQuote(401, b);
    ASSERT_TRUE(WaitFor([&] { return Close(f) == t.Bid; }));
    EXPECT_EQ(f.Chart->BoardQuote.Bid, t.Bid);
}
