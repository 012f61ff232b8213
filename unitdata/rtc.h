// The unit's clock: UTC and local time as date-and-time records and as seconds since
// 1970-01-01. The stored records hold the full year; the conversions work in years since 1900.
#pragma once
#include <cstdint>

struct DateTime {
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t day;      // 1..31
    uint8_t month;    // 1..12
    uint16_t year;
};

extern DateTime g_utc_time;
extern DateTime g_local_time;
extern uint32_t g_utc_seconds;
extern uint32_t g_local_seconds;

// Seconds since 1970 of a record whose year counts from 1900; every fourth year is a leap year.
uint32_t rtc_datetime_to_secs(const DateTime &t);
// The record (year since 1900) of seconds since 1970.
void rtc_secs_to_datetime(uint32_t seconds, DateTime &t);

// A new UTC time: derives the UTC seconds and the local time by the UTC offset setting.
// `utc` holds the year since 1900; afterwards both records hold the full year.
void rtc_set_utc(const DateTime &utc);
