/*
 * Sorts live ticks into bars by calendar arithmetic and turns periods and times into numbers and
 * texts. Split breaks a time into day, hour and minute; ChartSameBucket compares two such splits,
 * while ChartBucketStart rounds one down to the start of its bar. Both use the same period groups,
 * so a period added to one has to be added to the other. No state is kept between calls.
 */
#include "UChartPeriods.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Day 0 of the date-time count is 1899-12-30; day 25569 is 1970-01-01.
constexpr int64_t UnixDayOffset = 25569;
// Sunday 2012-03-04: weeks run from Sunday to Saturday.
constexpr int64_t WeekOrigin = 40972;

struct TCalendar {
    int64_t Day;     // days since 1970
    QDate Date;
    int Hour;
    int Minute;
};

TCalendar Split(uint32_t time)
{
    const int64_t day = int64_t(time) / SecondsPerDay;
    const int secs = int(int64_t(time) % SecondsPerDay);
    return {day, QDate(1970, 1, 1).addDays(day), secs / 3600, secs / 60 % 60};
}

int64_t DayStart(const QDate& date)
{
    return QDate(1970, 1, 1).daysTo(date) * int64_t(SecondsPerDay);
}

uint32_t ToTime(int64_t secs)
{
    // Bounding the 64-bit sum first keeps the narrowing to 32 bits from wrapping round.
    return uint32_t(std::clamp<int64_t>(secs, 0, std::numeric_limits<uint32_t>::max()));
}

// Periods that cut an hour into equal bars, and periods of whole hours
// that cut a day into equal bars. 10 and 120 follow the same rules as
// their neighbours; without them every tick of such a chart opened a bar.
bool MinuteRule(int period) { return period == 1 || period == 5 || period == 10 || period == 15 || period == 30; }
bool HourRule(int period) { return period == 60 || period == 120 || period == 240; }

int64_t WeekOf(int64_t unixDay)
{
    // Truncates toward zero as the date-time arithmetic does.
    return (unixDay + UnixDayOffset - WeekOrigin) / 7;
}

} // namespace

bool ChartSameBucket(int period, uint32_t barTime, uint32_t tickTime, int tradeDayStartSecs)
{
    const TCalendar bar = Split(barTime);
    const TCalendar tick = Split(tickTime);
    if (MinuteRule(period))
        return bar.Day == tick.Day && bar.Hour == tick.Hour && bar.Minute / period == tick.Minute / period;
    if (HourRule(period))
        return bar.Day == tick.Day && bar.Hour * 60 / period == tick.Hour * 60 / period;
    switch (period) {
    case 1440: {
        // A daily bar runs past midnight into the next day: with 21600 (6:00) a tick at 05:59:59
        // of the following day still belongs to it and one at 06:00:00 does not. The sum is
        // 64-bit, as it can pass the 32-bit range.
        const int64_t end = (bar.Day + 1) * SecondsPerDay + tradeDayStartSecs;
        return tickTime >= barTime && int64_t(tickTime) < end;
    }
    case 10080:
        return WeekOf(bar.Day) == WeekOf(tick.Day);
    case 43200:
        return bar.Date.year() == tick.Date.year() && bar.Date.month() == tick.Date.month();
    // With an unknown period no tick joins a bar, and ChartBucketStart gives the tick's own time.
    default:
        return false;
    }
}

uint32_t ChartBucketStart(int period, uint32_t tickTime)
{
    const TCalendar tick = Split(tickTime);
    const int64_t midnight = tick.Day * SecondsPerDay;
    // Integer division drops the remainder: 09:37 with period 15 gives 37 / 15 * 15 = 30, so the
    // bar is dated 09:30.
    if (MinuteRule(period))
        return ToTime(midnight + tick.Hour * 3600 + tick.Minute / period * period * 60);
    // Counted in minutes of the day: 13:20 with period 240 gives 780 / 240 * 240 = 720, so 12:00.
    if (HourRule(period))
        return ToTime(midnight + (tick.Hour * 60 / period * period) / 60 * 3600);
    switch (period) {
    case 1440:
        return ToTime(midnight);
    case 10080:
        // Undoes WeekOf: ten days after the origin is week 1, which starts on day 40979, a Sunday.
        return ToTime((WeekOrigin + 7 * WeekOf(tick.Day) - UnixDayOffset) * SecondsPerDay);
    case 43200:
        return ToTime(DayStart(QDate(tick.Date.year(), tick.Date.month(), 1)));
    default:
        return tickTime;
    }
}

int ChartPeriodOrdinal(int period)
{
    static constexpr int Periods[] = {1, 5, 10, 15, 30, 60, 240, 1440, 10080, 43200, 0};
    constexpr int HalfHour = 4;
    const auto it = std::find(std::begin(Periods), std::end(Periods), period);
    return it == std::end(Periods) ? HalfHour : int(it - std::begin(Periods));
}

QString ChartPeriodCode(int period)
{
    switch (period) {
    case 1: return QStringLiteral("M1");
    case 5: return QStringLiteral("M5");
    case 10: return QStringLiteral("M10");
    case 15: return QStringLiteral("M15");
    case 30: return QStringLiteral("M30");
    case 60: return QStringLiteral("H1");
    case 120: return QStringLiteral("H2");
    case 240: return QStringLiteral("H4");
    case 1440: return QStringLiteral("D1");
    case 10080: return QStringLiteral("W1");
    case 43200: return QStringLiteral("MN");
    default: return QString();
    }
}

int ChartDateNumber(uint32_t time)
{
    const QDate d = Split(time).Date;
    return d.year() * 10000 + d.month() * 100 + d.day();
}

int ChartTimeNumber(uint32_t time)
{
    const TCalendar c = Split(time);
    return c.Hour * 100 + c.Minute;
}

int ClampChartDigits(int digits)
{
    return std::clamp(digits, 0, MaxChartDigits);
}

QString ChartFormatStr(int digits)
{
    // QString::arg fills the lowest-numbered marker, %1, and so leaves "%7" as text: 2 digits give
    // "%7.2f". A second arg call would replace the %7 as well.
    return QStringLiteral("%7.%1f").arg(ClampChartDigits(digits));
}

// Drops the whole days, so 41000.25 and 0.25 both give 21600. The final remainder turns a fraction
// that rounds up to 86400 into 0.
int TimeOfDaySecs(double fraction)
{
    if (!std::isfinite(fraction) || fraction < 0 || fraction > 1e7)
        return DefaultTradeDayStartSecs;
    // A full date-time counts by its time of day.
    return int(std::lround((fraction - std::floor(fraction)) * SecondsPerDay)) % SecondsPerDay;
}
