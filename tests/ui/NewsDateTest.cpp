/*
 * Runs the static text helpers of TQMRSSNewsGrid without building a grid or touching the network.
 * Most tests walk a table of inputs and wanted texts and stream the input into the failure
 * message, so a failing row names itself. The two date tests share a fixture that moves the
 * process to another time zone and puts the old one back afterwards; the text tests need no such
 * setup. The host test is the one that works through a real file, rewritten for each case in a
 * temporary directory.
 */
#include "UQMRSSNewsGrid.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ctime>

namespace {

// The dates must show as written whatever the machine's zone.
class NewsDate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value must be saved before it is overwritten, since TearDown has no other source
        // for it. The C library may keep using the former zone until tzset runs, so both
        // directions end with that call.
        FOld = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
    }
    void TearDown() override
    {
        // With nothing saved the variable is removed instead of being set to an empty text,
        // because the C library may read an empty TZ as UTC and not as the system's zone.
        if (FOld.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", FOld);
        tzset();
    }

private:
    QByteArray FOld;
};

} // namespace

TEST_F(NewsDate, PubDateTable)
{
    // A bad month, day or year falls back to a default, but a missing or malformed time empties
    // the whole result. Seconds are cut, not rounded: 23:59:59 shows as 23:59. A day that is a
    // number but not in the month, such as February 30, is refused and does not fall back to 1.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        { "March 5,2014 09:30:00", "2014.03.05 09:30" },
        { "march 5, 2014 9:30", "2014.03.05 09:30" },
        { "  DECEMBER 31 , 2013   23:59:59 ", "2013.12.31 23:59" },
        { "Juni 5,2014 09:30", "2014.01.05 09:30" },   // unknown month: January
        { "March x,2014 09:30", "2014.03.01 09:30" },  // day not a number: 1
        { "March ,2014 09:30", "2014.03.01 09:30" },   // no day: 1
        { "March 5,abc 09:30", "2011.03.05 09:30" },   // year not a number: 2011
        { "July 4,2012 0:00", "2012.07.04 00:00" },
        // The RSS 2.0 form shows its own wall time.
        { "Wed, 05 Mar 2014 17:45:00 +0800", "2014.03.05 17:45" },
        { "Wed, 05 Mar 2014 17:45:00 GMT", "2014.03.05 17:45" },
        // Nothing readable: an empty time, never an error.
        { "", "" },
        { "March 5,2014", "" },
        { "March 5,2014 9.30", "" },
        { "March 5,2014 25:00", "" },
        { "February 30,2014 09:30", "" },
        { "March 5,1960 09:30", "" },
        { "March 5,99999 09:30", "" },
        { "garbage", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQMRSSNewsGrid::FormatPubDate(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(NewsDate, PubDateIsWallTimeInUnixSeconds)
{
    const auto s = TQMRSSNewsGrid::ParsePubDate(QStringLiteral("January 1,1970 01:00"));
    ASSERT_TRUE(s.has_value());
    // One hour after the epoch's midnight is 1 * 3600 seconds. Had the text been taken as New York
    // time, five hours behind UTC, the result would be 6 * 3600 = 21600.
    EXPECT_EQ(*s, 3600);
    EXPECT_FALSE(TQMRSSNewsGrid::ParsePubDate(QStringLiteral("no time here")).has_value());
}

TEST(NewsText, SplitFirst)
{
    const struct {
        const char* S;
        const char* Sep;
        const char* Head;
        const char* Rest;
    } cases[] = {
        { "March 5,2014", " ", "March", "5,2014" },
        { " a , b , c ", ",", "a", "b , c" },
        { "  none  ", ",", "", "none" },
        { ",x", ",", "", "x" },
        { "x,", ",", "x", "" },
    };
    for (const auto& c : cases) {
        // SplitFirst shortens its argument in place, so it needs a named string, built anew for
        // each row. In " a , b , c " the head is "a" and "b , c" stays behind, with its inner
        // blanks. Without a separator the head is empty and the whole trimmed text remains.
        QString s = QString::fromUtf8(c.S);
        EXPECT_EQ(TQMRSSNewsGrid::SplitFirst(s, QString::fromUtf8(c.Sep)), QString::fromUtf8(c.Head)) << c.S;
        EXPECT_EQ(s, QString::fromUtf8(c.Rest)) << c.S;
    }
}

TEST(NewsText, DJPrefixTable)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        { "DJ Gold", " Gold" },           // keeps the blank
        { "xDJ Gold", " Gold" },          // three characters go
        { "abcDJ Gold", " Gold" },        // starts at the fourth character
        { "abcdDJ Gold", "abcdDJ Gold" }, // the fifth: kept
        { "abcdeDJ Gold", "abcdeDJ Gold" },
        { "Gold DJ", "Gold DJ" },
        { "dj Gold", "dj Gold" }, // case matters
        { "DJ", "" },
        { "", "" },
        { "DJ DJ x", " DJ x" }, // only the first occurrence
        { "美DJ元", "元" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQMRSSNewsGrid::StripDJ(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(NewsText, FeedAddressByLanguage)
{
    // Language 1 selects the CHS folder; 2 and the out-of-table value 0 both land on EN.
    EXPECT_EQ(TQMRSSNewsGrid::FeedUrlFor(1, QStringLiteral("news.example")),
        QStringLiteral("http://news.example/CHS/news/content/xml/rss.xml"));
    EXPECT_EQ(TQMRSSNewsGrid::FeedUrlFor(2, QStringLiteral("news.example")),
        QStringLiteral("http://news.example/EN/news/content/xml/rss.xml"));
    EXPECT_EQ(TQMRSSNewsGrid::FeedUrlFor(0, QStringLiteral("news.example")),
        QStringLiteral("http://news.example/EN/news/content/xml/rss.xml"));
}

TEST(NewsText, NewsHostSetting)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("CntConfig.ini"));
    // The file does not exist yet at this point, so this covers a missing configuration.
    EXPECT_EQ(TQMRSSNewsGrid::NewsHost(file), TQMRSSNewsGrid::kDefaultNewsHost);
    // Outer blanks are trimmed and a port may stay. A value with a path, a query or a user part is
    // no bare host and gives the default, as an empty one does.
    const struct {
        const char* Value;
        QString Host;
    } cases[] = {
        { "feeds.example.com", QStringLiteral("feeds.example.com") },
        { " 127.0.0.1:8080 ", QStringLiteral("127.0.0.1:8080") },
        { "", TQMRSSNewsGrid::kDefaultNewsHost },
        { "evil.example/x?y", TQMRSSNewsGrid::kDefaultNewsHost },
        { "user@evil.example", TQMRSSNewsGrid::kDefaultNewsHost },
    };
    for (const auto& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[client]\r\nnewshost=") + c.Value + "\r\n");
        // Closing flushes the text to disk before NewsHost opens the same file by name.
        f.close();
        EXPECT_EQ(TQMRSSNewsGrid::NewsHost(file), c.Host) << c.Value;
    }
}
