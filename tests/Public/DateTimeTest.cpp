/*
 * Checks conversions between Qt date-times, Unix seconds and date-times held as a double, and the
 * text made from them. The double counts days from 1899-12-30, with the time as a fraction of a
 * day. None of these conversions shifts by time zone; the zone matters only to NowUnix and
 * LocalUtcOffsetHours.
 */
#include "ToolsUtils.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// 2024-03-05 14:07:09 as a date-time.
const double kSample = 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0;

// Day and month names depend on the format locale, which outlives a test, so it is pinned before
// each one and reset afterwards.
class DateTimeFormat : public ::testing::Test {
protected:
    void SetUp() override { SetFormatLocale(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { ResetFormatLocale(); }
};

} // namespace

TEST(DateTimeConversion, DaysSinceDayZero)
{
    const QDateTime sample(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(sample), kSample);
    EXPECT_EQ(DateTimeToQDateTime(kSample), sample);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // Before day zero the fraction still counts forward from midnight: -1.25 is day -1 plus a
    // quarter day, so 06:00 on the 29th.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(UnixToDateTime(1709647629), kSample);
    EXPECT_EQ(UnixToDateTime(0), kUnixEpochDateTime);
    EXPECT_FALSE(DateTimeToQDateTime(std::nan("")).isValid());
    EXPECT_FALSE(DateTimeToQDateTime(1e12).isValid());
    // A fraction that rounds to midnight moves to the next day.
    EXPECT_EQ(DateTimeToQDateTime(45356.9999999999), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
}

TEST(DateTimeConversion, NowUnixIsLocalWallTimeAsSeconds)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Labels the local clock reading as UTC, so the zone offset stays in the seconds. The
    // difference of 1 allowed below covers a tick between the two readings.
    const qint64 wall = QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
    EXPECT_LE(std::llabs(NowUnix() - wall), 1);
}

TEST(DateTimeConversion, ShiftHoursAndOffset)
{
    // Adds the second offset minus the first, in hours: from 8 to 0 takes 8 hours off, from -5 to
    // 3 adds 8.
    EXPECT_DOUBLE_EQ(ShiftHours(8, 0, kSample), kSample - 8.0 / 24.0);
    EXPECT_DOUBLE_EQ(ShiftHours(-5, 3, 1.0), 1.0 + 8.0 / 24.0);
}

TEST(DateTimeConversion, OffsetIsStandardTimeInWholeHoursTowardZero)
{
    // TZ belongs to the whole process and has to be put back. A null value means it was unset,
    // which is not the same as empty.
    const QByteArray saved = qgetenv("TZ");
    const std::pair<const char*, int> cases[] = {
        { "UTC", 0 }, { "Asia/Shanghai", 8 }, { "Asia/Kolkata", 5 }, { "America/St_Johns", -3 },
        { "Europe/Berlin", 1 }, // daylight saving is left out all year
    };
    for (const auto& [zone, hours] : cases) {
        qputenv("TZ", zone);
        // The C library takes up the changed TZ here. Kolkata's 5:30 then gives 5 and St. John's
        // -3:30 gives -3.
        tzset();
        EXPECT_EQ(LocalUtcOffsetHours(), hours) << zone;
    }
    saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved);
    tzset();
}

TEST_F(DateTimeFormat, ExTable)
{
    // The last two columns are the texts from FormatDateTimeEx and FormatDateTimeExHM. They differ
    // only for a time without a date, where the second leaves out the seconds. Zero and NaN give
    // empty text.
    const struct {
        const char* fmt;
        QChar sep;
        double value;
        const char* ex;
        const char* exHM;
    } cases[] = {
        { "yyyy.mm.dd hh:nn", '.', 0, "", "" },
        { "yyyy.mm.dd hh:nn", '.', 0.5, "12:00:00", "12:00" }, // a time alone ignores the pattern
        { "yyyy", '.', 0.25 + 1.0 / 86400, "06:00:01", "06:00" },
        { "yyyy.mm.dd hh:nn", '.', kSample, "2024.03.05 14:07", "2024.03.05 14:07" },
        { "yyyy/mm/dd", '-', kSample, "2024-03-05", "2024-03-05" },
        { "d/m/yy h:n:s", '.', kSample, "5.3.24 14:7:9", "5.3.24 14:7:9" },
        { "hh:mm", '.', kSample, "14:07", "14:07" },     // m after an hour means minutes
        { "mm/dd", '/', kSample, "03/05", "03/05" },
        { "'at' hh\"h\"", '.', kSample, "at 14h", "at 14h" },
        { "ddd mmm", '.', kSample, "Tue Mar", "Tue Mar" },
        { "dddd mmmm yyyy", '.', kSample, "Tuesday March 2024", "Tuesday March 2024" },
        { "yyyy.mm.dd", '.', std::nan(""), "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTimeEx(c.fmt, c.sep, c.value), QLatin1String(c.ex)) << c.fmt << " " << c.value;
        EXPECT_EQ(FormatDateTimeExHM(c.fmt, c.sep, c.value), QLatin1String(c.exHM)) << c.fmt << " " << c.value;
    }
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", '.', 1 + 0.5 + 0.25 / 86400), "12:00:00.250");
}

TEST_F(DateTimeFormat, UnixTimes)
{
    // Zero is a real moment here, not empty as in the table above, and the largest unsigned value
    // must not turn negative.
    const std::pair<quint32, const char*> cases[] = {
        { 0u, "1970.01.01 00:00" },
        { 1709647629u, "2024.03.05 14:07" },
        { 4294967295u, "2106.02.07 06:28" },
    };
    for (const auto& [t, text] : cases)
        EXPECT_EQ(FormatUnixTime(t, "yyyy.mm.dd hh:nn", '.'), QLatin1String(text)) << t;
}
