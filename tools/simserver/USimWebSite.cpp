#include "USimWebSite.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLocale>
#include <QXmlStreamWriter>

namespace {

// Titles are plain text and texts are HTML fragments, all in UTF-8. MinutesAgo is an age, not a
// time, so the news stays recent whenever the feed is read.
struct TNewsItem {
    const char* TitleCn;
    const char* TitleEn;
    const char* TextCn;
    const char* TextEn;
    int MinutesAgo;
};

// Newest first: Feed keeps this order and numbers the links by it, from 1.
const TNewsItem kNews[] = {
    { "美元指数小幅走高，欧元承压", "Dollar index edges higher, euro under pressure",
        "<p>美元指数在亚洲时段小幅走高，<b>欧元/美元</b>回落至关键支撑附近。</p>",
        "<p>The dollar index rose in Asian trading and <b>EUR/USD</b> slipped towards support.</p>", 12 },
    { "黄金守住两千美元关口", "Gold holds the 2,000 dollar mark",
        "<p>避险需求支撑金价，<b>黄金</b>在两千美元上方窄幅整理。</p>",
        "<p>Safe-haven demand kept <b>gold</b> in a narrow range above 2,000 dollars.</p>", 47 },
    { "日本央行维持利率不变", "Bank of Japan leaves rates unchanged",
        "<p>日本央行维持政策利率不变，<b>美元/日元</b>波动加大。</p>",
        "<p>The Bank of Japan kept its policy rate, and <b>USD/JPY</b> swung more widely.</p>", 95 },
    { "英国通胀数据好于预期", "UK inflation comes in below forecasts",
        "<p>英国消费者价格指数低于预期，<b>英镑</b>短线下挫。</p>",
        "<p>UK consumer prices rose less than forecast and <b>sterling</b> dipped.</p>", 160 },
    { "本周重要经济数据前瞻", "The week ahead: key economic data",
        "<p>本周关注美国非农就业报告及多国央行议息会议。</p>",
        "<p>This week brings the US payrolls report and several central bank meetings.</p>", 300 },
};

// 8 gives +0800 and -5 gives -0500. The sign is written apart because %02d counts a minus as one
// of its two places, which would turn -5 into -500.
QString Offset(int hours)
{
    return QString::asprintf("%c%02d00", hours < 0 ? '-' : '+', hours < 0 ? -hours : hours);
}

// Both arguments go in unescaped, so body can carry markup; they must be UTF-8 to match the
// charset.
QByteArray Html(const char* title, const char* body)
{
    return QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title
        + "</title></head>\n<body style=\"font-family: sans-serif; margin: 2em\">\n" + body + "</body></html>\n";
}

} // namespace

TSimWebSite::TSimWebSite(QObject* Parent) : QObject(Parent), FServer(std::make_unique<QHttpServer>()) { }

// Defined here, where QHttpServer is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TSimWebSite::~TSimWebSite() = default;

bool TSimWebSite::Listen(quint16 Port)
{
    // The routes below hold copies of this lambda, as the local ends with Listen. TimeZone is read
    // at each request, so a later change shows in the next feed.
    const auto feed = [this](bool chinese) {
        ++Requests;
        const QDateTime now = QDateTime::currentDateTimeUtc().toOffsetFromUtc(TimeZone * 3600);
        return QHttpServerResponse("application/rss+xml; charset=utf-8", Feed(chinese, now));
    };
    FServer->route(QString::fromLatin1(ChinesePath), [feed] { return feed(true); });
    FServer->route(QString::fromLatin1(EnglishPath), [feed] { return feed(false); });
    FServer->route(QString::fromLatin1(FundPath), [this] {
        ++Requests;
        return QHttpServerResponse("text/html; charset=utf-8", FundPage());
    });
    FServer->route(QStringLiteral("/"), [this] {
        ++Requests;
        return QHttpServerResponse("text/html; charset=utf-8", HomePage());
    });
    // Keeps the port really opened, which differs from Port when that is 0; a failure gives 0.
    FPort = FServer->listen(QHostAddress(QStringLiteral("127.0.0.1")), Port);
    return FPort != 0;
}

QString TSimWebSite::Url(const char* Path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(QLatin1String(Path));
}

QByteArray TSimWebSite::Feed(bool Chinese, const QDateTime& Now)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("rss"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("channel"));
    w.writeTextElement(QStringLiteral("title"), Chinese ? QString::fromUtf8("市场新闻") : QStringLiteral("Market news"));
    w.writeTextElement(QStringLiteral("link"), QStringLiteral("http://127.0.0.1/"));
    w.writeTextElement(QStringLiteral("description"),
        Chinese ? QString::fromUtf8("模拟交易商的市场新闻") : QStringLiteral("News of the simulated dealer"));
    w.writeTextElement(QStringLiteral("language"), Chinese ? QStringLiteral("zh-cn") : QStringLiteral("en"));
    const QLocale c = QLocale::c();
    // Whole hours only: 28800 seconds give 8, and a half-hour part of Now's offset would be lost.
    const QString zone = Offset(Now.offsetFromUtc() / 3600);
    int n = 0;
    for (const TNewsItem& item : kNews) {
        // Keeps Now's offset, also across midnight: 95 minutes before 01:00 is 23:25 on the day
        // before.
        const QDateTime at = Now.addSecs(-60 * item.MinutesAgo);
        w.writeStartElement(QStringLiteral("item"));
        w.writeTextElement(QStringLiteral("title"), QString::fromUtf8(Chinese ? item.TitleCn : item.TitleEn));
        w.writeTextElement(QStringLiteral("link"), QStringLiteral("http://127.0.0.1/news/%1").arg(++n));
        // The writer escapes the tags, so the HTML travels as text and does not become XML
        // elements of the feed.
        w.writeTextElement(QStringLiteral("description"), QString::fromUtf8(Chinese ? item.TextCn : item.TextEn));
        // RFC 822, as RSS 2.0 has it; English names whatever the locale.
        w.writeTextElement(QStringLiteral("pubDate"),
            c.toString(at, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray TSimWebSite::FundPage()
{
    // The form's onsubmit returns false, so the browser sends nothing; the script only fills the
    // span named done.
    return Html("客户出入金",
        "<h2>客户出入金</h2>\n"
        "<p>这是模拟交易商的出入金页面：演示账户的资金不会真正划转。</p>\n"
        "<form onsubmit=\"document.getElementById('done').textContent='已提交（模拟）'; return false;\">\n"
        "<p><label><input type=\"radio\" name=\"kind\" checked> 入金</label>\n"
        "<label><input type=\"radio\" name=\"kind\"> 出金</label></p>\n"
        "<p>金额（USD）：<input name=\"amount\" value=\"1000\"></p>\n"
        "<p><button type=\"submit\">提交</button> <span id=\"done\"></span></p>\n"
        "</form>\n");
}

QByteArray TSimWebSite::HomePage()
{
    return Html("Simulated Dealing",
        "<h2>Simulated Dealing</h2>\n<p>The local simulated dealing server of the demo.</p>\n");
}
