#pragma once
// The simulated operator's web site on 127.0.0.1: the market news feed
// (RSS 2.0) under the paths the terminal asks for, in Chinese and English,
// a home page and a small fund page.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;

class TSimWebSite final : public QObject {
public:
    static constexpr const char* ChinesePath = "/CHS/news/content/xml/rss.xml";
    static constexpr const char* EnglishPath = "/EN/news/content/xml/rss.xml";
    static constexpr const char* FundPath = "/fund/";

    explicit TSimWebSite(QObject* Parent = nullptr);
    ~TSimWebSite() override;

    // Port 0 picks a free one; false when the port is taken.
    bool Listen(quint16 Port);
    quint16 Port() const { return FPort; }
    QString Url(const char* Path) const;

    // The feed in one language; items dated back from Now, written in Now's
    // offset from UTC.
    static QByteArray Feed(bool Chinese, const QDateTime& Now);
    static QByteArray FundPage();
    static QByteArray HomePage();

    // Hours east of UTC that the feed's dates are written in.
    int TimeZone = 8;
    int Requests = 0;

private:
    std::unique_ptr<QHttpServer> FServer;
    quint16 FPort = 0;
};
