#pragma once
// A shown chart frame whose history link is refused at once, so a test
// hands it answers itself; and readers of the chart's input series.
#include "ChartTestUtil.h"
#include "TestLog.h"
#include "TfrmStockChart.h"
#include "UChartPeriods.h"
#include "UIPClientBase.h"
#include "Tbian.h"
#include "gongsi.h"

#include <QTcpServer>
#include <QWidget>

#include <memory>

inline const QDateTime FrameNow(QDate(2026, 12, 18), QTime(10, 7, 30));

// A port on 127.0.0.1 that nothing listens on.
inline quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

struct TFrameHost {
    std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
    TfrmStockChart* Frame = nullptr;

    TFrameHost()
    {
        Host->resize(800, 600);
        Frame = new TfrmStockChart(Host.get());
        Frame->setGeometry(0, 0, 800, 600);
        Frame->Container->Host = QStringLiteral("127.0.0.1");
        Frame->Container->Port = ClosedPort();
        Frame->Container->Client()->ConnectTimeout = 200;
        Frame->Container->Now = [] { return FrameNow; };
        Host->show();
    }
    TfrmStockChart* operator->() { return Frame; }
    TfrmStockChart& operator*() { return *Frame; }

    // The server's answer to the frame's current request.
    void Answer(const QByteArray& bars) { AnswerFor(*Frame, bars); }
    static void AnswerFor(TfrmStockChart& f, const QByteArray& bars)
    {
        f.Container->Now = [] { return FrameNow; };
        f.Container->ReceiveData(f.Request.Bytes() + bars);
    }
};

// Bars of Period minutes ending at the bar dated Last, each closing higher.
inline QByteArray BarRun(int n, quint32 last, int periodMinutes, double close = 1.08)
{
    QByteArray out;
    for (int i = n - 1; i >= 0; --i) {
        const double c = close - i * 0.0001;
        out += BarBytes(last - quint32(i) * quint32(periodMinutes) * 60, c - 0.0005, c - 0.001, c + 0.001, c);
    }
    return out;
}

inline const Tbian* ChartSeries(TfrmStockChart& f, const char* name)
{
    return f.Chart->Windows[0]->FindSeriesExact(QString::fromLatin1(name));
}

inline int ChartBars(TfrmStockChart& f)
{
    const Tbian* s = ChartSeries(f, "close");
    return s ? s->Count : 0;
}

// The value of a series at bar I counted from the newest (0 = newest).
inline double ChartValue(TfrmStockChart& f, const char* name, int fromNewest = 0)
{
    const Tbian* s = ChartSeries(f, name);
    return s && s->Count > fromNewest ? s->Values[size_t(s->Count - 1 - fromNewest)] : -1;
}
