// Date and time conversions of the unit's clock and the flight start stamp.
#include <gtest/gtest.h>

#include <ctime>

#include "unitdata/air_data.h"
#include "unitdata/flight_log.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

DateTime make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Fields are given in the initialiser order second, minute, hour, day, month, year. The year
    // is kept as years since 1900, the same count that struct tm uses.
    return DateTime{uint8_t(second), uint8_t(minute), uint8_t(hour), uint8_t(day), uint8_t(month), uint16_t(year - 1900)};
}

void expect_same(const DateTime &a, const DateTime &b, const std::string &what)
{
    EXPECT_EQ(a.year, b.year) << what;
    EXPECT_EQ(a.month, b.month) << what;
    EXPECT_EQ(a.day, b.day) << what;
    EXPECT_EQ(a.hour, b.hour) << what;
    EXPECT_EQ(a.minute, b.minute) << what;
    EXPECT_EQ(a.second, b.second) << what;
}

} // namespace

TEST(DateTime, KnownDatesConvertBothWays)
{
    struct Case { DateTime t; uint32_t seconds; };
    // Each count is seconds since 00:00 UTC on 1 January 1970. The cases cover the epoch, the day
    // after a leap February, the last second of a leap day and the last second of 2099.
    const Case cases[] = {
        {make(1970, 1, 1), 0},
        {make(2000, 3, 1), 951868800},
        {make(2020, 6, 8, 12), 1591617600},
        {make(2024, 2, 29, 23, 59, 59), 1709251199},
        {make(2099, 12, 31, 23, 59, 59), 4102444799u},
    };
    for (auto c : cases) {
        EXPECT_EQ(rtc_datetime_to_secs(c.t), c.seconds);
        DateTime back{};
        rtc_secs_to_datetime(c.seconds, back);
        expect_same(back, c.t, std::to_string(c.seconds));
    }
}

TEST(DateTime, EveryDayFrom1970To2099MatchesThePcCalendar)
{
    // Walks day by day from the epoch until gmtime_r reaches 2100 (tm_year 200). For each day it
    // compares both conversions with the host's gmtime_r and timegm.
    for (int64_t day = 0;; day++) {
        time_t secs = time_t(day * 86400 + 3661 + (day % 23) * 3600);   // vary the time of day too
        struct tm tm {};
        gmtime_r(&secs, &tm);
        if (tm.tm_year >= 200)
            break;
        DateTime t = make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        ASSERT_EQ(rtc_datetime_to_secs(t), uint32_t(timegm(&tm))) << "day " << day;
        DateTime back{};
        rtc_secs_to_datetime(uint32_t(secs), back);
        expect_same(back, t, "day " + std::to_string(day));
        // Stops at the first failing day, so one broken rule does not flood the output across tens
        // of thousands of days.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(DateTime, Year2100CountsAsALeapYear)
{
    // Unlike the Gregorian calendar, the conversion counts 2100 as a leap year. 29 February lies
    // one day after the 28th and converts back to itself.
    DateTime leap_day = make(2100, 2, 29, 6);
    uint32_t s = rtc_datetime_to_secs(leap_day);
    EXPECT_EQ(s, rtc_datetime_to_secs(make(2100, 2, 28, 6)) + 86400);
    DateTime back{};
    rtc_secs_to_datetime(s, back);
    expect_same(back, leap_day, "29 February 2100");
}

TEST(DateTime, DamagedMonthStaysInsideTheTable)
{
    // Month 200 gives the same count as month 13, so a damaged month is cut before it indexes the
    // month table.
    DateTime t = make(2020, 200, 1);
    EXPECT_EQ(rtc_datetime_to_secs(t), rtc_datetime_to_secs(make(2020, 13, 1)));
}

TEST(DateTime, LocalTimeFollowsTheUtcOffset)
{
    cfg_set_defaults();
    // The offset is in minutes. With -90, 01:00 UTC on 1 January 2020 (1577840400 s) becomes 23:30
    // on 31 December 2019 local time.
    g_settings.utc_offset = -90;
    rtc_set_utc(make(2020, 1, 1, 1, 0, 0));
    EXPECT_EQ(g_utc_time.year, 2020);
    EXPECT_EQ(g_utc_seconds, 1577840400u);
    EXPECT_EQ(g_local_time.year, 2019);
    EXPECT_EQ(g_local_time.month, 12);
    EXPECT_EQ(g_local_time.day, 31);
    EXPECT_EQ(g_local_time.hour, 23);
    EXPECT_EQ(g_local_time.minute, 30);
}

TEST(FlightStart, StampPacksTheLocalTimeOnceTheClockIsSet)
{
    struct Case { DateTime local; uint32_t stamp; };
    // The stamp stays 0 for local times before 2020. From 2020 on, it counts minutes with 1440 per
    // day, 46080 per month (32 days) and 599040 per year (13 months), years counted from 2000. For
    // example, 2020-01-01 00:00 gives 20 * 599040 + 1 * 46080 + 1 * 1440 = 12028320.
    const Case cases[] = {
        {make(2019, 12, 31, 23, 59), 0},
        {make(1999, 6, 1), 0},
        {make(2020, 1, 1), 12028320},
        {make(2000, 1, 1, 0, 1), 0},
        {make(2021, 3, 4, 5, 6), 6 + 5 * 60 + 4 * 1440 + 3 * 46080 + 21 * 599040},
    };
    cfg_set_defaults();
    for (auto c : cases) {
        rtc_set_utc(c.local);   // UTC offset 0: local = UTC
        log_flight_start();
        EXPECT_EQ(+g_flight_entry.start_stamp, c.stamp) << g_local_time.year << "-" << int(g_local_time.month);
    }
}

TEST(FlightStart, RecordsTheStartValues)
{
    cfg_set_defaults();
    g_settings.pilot_number = 7;
    // The Hobbs start is stored low byte, high byte, then hundredths. The maintenance start is
    // stored as minutes, then the low byte of g_maint_timer.
    g_hobbs_time = 0x1234;
    g_hobbs_hundredths = 56;
    g_maint_timer = 0x0189;
    g_maint_minutes = 42;
    g_baro_alt_disp = 4500;
    g_ias = 88;
    // Each flag starts opposite to what a start leaves, so every expectation below sees a change.
    // Recording goes off, the flight runs, max VSI and flight hours reset, and the maxima start
    // from the current altitude and airspeed.
    g_recording = 1;
    g_flight_running = 0;
    g_flight_entry.max_vsi = 500;
    g_flight_hours = 3;
    log_flight_start();
    const FlightEntry &f = g_flight_entry;
    EXPECT_EQ(g_flight_running, 1);
    EXPECT_EQ(g_recording, 0);
    EXPECT_EQ(+f.max_altitude, 4500);
    EXPECT_EQ(+f.max_ias, 88);
    EXPECT_EQ(+f.max_vsi, 0);
    EXPECT_EQ(g_flight_hours, 0);
    EXPECT_EQ(+f.hobbs_at_start[0], 0x34);
    EXPECT_EQ(+f.hobbs_at_start[1], 0x12);
    EXPECT_EQ(+f.hobbs_at_start[2], 56);
    EXPECT_EQ(+f.maint_at_start[0], 42);
    EXPECT_EQ(+f.maint_at_start[1], 0x89);
    EXPECT_EQ(+f.pilot, 7);
    g_flight_log_count = 12;
    // Erasing the flight log sets its count back to zero.
    log_flight_log_erase();
    EXPECT_EQ(g_flight_log_count, 0);
}
