/*
 * Converts between date-and-time records counted from 1900 and seconds since 1970, using a table
 * of days before each month and treating every year divisible by four as leap. It also keeps the
 * two clocks. rtc_set_utc stores the UTC record and derives its seconds, adds the UTC offset in
 * minutes, and converts back for the local record. Only after both conversions does it add 1900 to
 * both years.
 */
#include "unitdata/rtc.h"

#include "unitdata/settings.h"

DateTime g_utc_time;
DateTime g_local_time;
uint32_t g_utc_seconds;
uint32_t g_local_seconds;

namespace {

// Days before each month of a common year; entries 0 and 13 bound the month search.
const uint16_t DAYS_BEFORE_MONTH[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

constexpr int YEAR_BASE = 1900;

// A damaged record must not index past the table.
int month_index(uint8_t month)
{
    return month > 13 ? 13 : month;
}

} // namespace

uint32_t rtc_datetime_to_secs(const DateTime &t)
{
    int32_t y = t.year;
    // Leap days before this year: from y 69 on, (y - 69) / 4 counts 1972, 1976 and so on, e.g. y
    // 80 gives 11 / 4 = 2. Below 69 the right shift rounds toward minus infinity, as a division
    // would not.
    int32_t leap_days = y < 69 ? (y - 66) >> 2 : (y - 69) / 4;
    int month = month_index(t.month);
    int32_t days = (y - 70) * 365 + DAYS_BEFORE_MONTH[month] + (t.day - 1) + leap_days;
    if (month > 2 && y % 4 == 0)
        days++;
    return uint32_t(t.second) + uint32_t(t.minute) * 60 + (uint32_t(t.hour) + uint32_t(days) * 24) * 3600;
}

void rtc_secs_to_datetime(uint32_t seconds, DateTime &t)
{
    uint32_t hours = seconds / 3600;
    uint32_t d = hours / 24 + 731;   // days since 1968-01-01, a leap year
    uint32_t q = d / 1461;
    uint32_t r = d % 1461;
    // r is the day within a four-year block starting on a leap year; past day 59 the block's own
    // 29 February is already behind, so it is counted as well.
    if (r > 59)
        q++;
    uint32_t y = (d - q) / 365;
    uint32_t n = d - 365 * y - q;
    if (r > 59 && r < 366)
        n++;
    y += 68;
    int m = 12;
    uint32_t ref = 0;
    if (n < 366) {
        for (; m > 0; m--) {
            ref = DAYS_BEFORE_MONTH[m] + ((m > 2 && y % 4 == 0) ? 1 : 0);
            if (n >= ref)
                break;
        }
    }
    t.second = uint8_t(seconds % 60);
    t.minute = uint8_t(seconds / 60 % 60);
    t.hour = uint8_t(hours % 24);
    t.day = uint8_t(n - ref + 1);
    t.month = uint8_t(m);
    t.year = uint16_t(y);
}

void rtc_set_utc(const DateTime &utc)
{
    g_utc_time = utc;
    g_utc_seconds = rtc_datetime_to_secs(g_utc_time);
    g_utc_time.year = uint16_t(g_utc_time.year + YEAR_BASE);
    // utc_offset is in minutes; a negative offset, turned into uint32_t, wraps so that the
    // addition works as a subtraction, as long as the result would not fall below zero.
    g_local_seconds = g_utc_seconds + uint32_t(int32_t(g_settings.utc_offset) * 60);
    rtc_secs_to_datetime(g_local_seconds, g_local_time);
    g_local_time.year = uint16_t(g_local_time.year + YEAR_BASE);
}
