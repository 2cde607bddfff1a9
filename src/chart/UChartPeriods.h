#pragma once
// Bar periods of the charts: which bar a live tick belongs to, and the
// numbers and texts built from a period. Times are seconds since 1970 read
// as calendar date and time by plain arithmetic, with no time-zone shift.

#include <QString>

#include <cstdint>

constexpr int SecondsPerDay = 86400;
constexpr int DefaultTradeDayStartSecs = 6 * 3600;
constexpr int MaxChartDigits = 10;

// True when a tick at TickTime still belongs to the bar dated BarTime.
// TradeDayStartSecs ends a daily bar on the following day.
bool ChartSameBucket(int period, uint32_t barTime, uint32_t tickTime, int tradeDayStartSecs);
// The time of the bar a tick at TickTime opens.
uint32_t ChartBucketStart(int period, uint32_t tickTime);

// The chart control's period member for a bar period: its position in
// 1, 5, 10, 15, 30, 60, 240, 1440, 10080, 43200, 0; any other gives 30 minutes.
int ChartPeriodOrdinal(int period);
// "M1" ... "MN"; empty for a period without a code.
QString ChartPeriodCode(int period);
// The bar time as YYYYMMDD and as hhnn (09:30 gives 930).
int ChartDateNumber(uint32_t time);
int ChartTimeNumber(uint32_t time);
// Digits from the server bounded to what a price pattern can show.
int ClampChartDigits(int digits);
// "%7.<digits>f" with the digits bounded.
QString ChartFormatStr(int digits);
// The time of day of a date-time (6:00 = 0.25) as seconds; negative, huge
// or non-finite values give the default 6:00.
int TimeOfDaySecs(double fraction);
