/*
 * Keeps the running flight's entry and the flight-log counters. A flight start clears the
 * recording flags and fills the entry with its starting values: the clock, current altitude and
 * airspeed, Hobbs and maintenance timers, and pilot. Erasing the log clears the running flight
 * time and the stored-flight count. The two export calls write nothing.
 */
#include "unitdata/flight_log.h"

#include "unitdata/air_data.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

FlightEntry g_flight_entry;
// These references alias the entry's own fields, so writing g_flight_hours or g_flight_minutes
// changes g_flight_entry directly.
uint8_t &g_flight_hours = g_flight_entry.hours;
uint8_t &g_flight_minutes = g_flight_entry.minutes;
uint16_t g_flight_log_count;
uint8_t g_flight_running;
uint8_t g_recording;
uint8_t g_flight_record_marker;

namespace {

constexpr uint32_t STAMP_DAY = 1440;
constexpr uint32_t STAMP_MONTH = 32 * STAMP_DAY;
constexpr uint32_t STAMP_YEAR = 13 * STAMP_MONTH;
constexpr uint16_t STAMP_BASE_YEAR = 2000;
constexpr uint16_t CLOCK_SET_YEAR = 2020;   // a clock before this has not been set

uint32_t start_stamp(const DateTime &local)
{
    if (local.year < CLOCK_SET_YEAR)
        return 0;
    // Example: 2024-03-05 10:30 gives 30 + 600 + 5 × 1440 + 3 × 46080 + 24 × 599040 = 14523030.
    return local.minute + local.hour * 60u + local.day * STAMP_DAY + local.month * STAMP_MONTH +
           uint32_t(local.year - STAMP_BASE_YEAR) * STAMP_YEAR;
}

} // namespace

void log_flight_start()
{
    g_recording = 0;
    g_flight_record_marker = 0;
    g_flight_running = 1;
    FlightEntry &f = g_flight_entry;
    f.start_stamp = start_stamp(g_local_time);
    // Maxima and minima start from the current readings; the vertical-speed extremes start at
    // zero.
    f.max_altitude = g_baro_alt_disp;
    f.max_ias = g_ias;
    f.max_vsi = 0;
    f.min_vsi = 0;
    f.hours = 0;
    f.minutes = 0;
    f.hobbs_at_start[0] = uint8_t(g_hobbs_time);
    f.hobbs_at_start[1] = uint8_t(g_hobbs_time >> 8);
    f.hobbs_at_start[2] = g_hobbs_hundredths;
    f.maint_at_start[0] = g_maint_minutes;
    f.maint_at_start[1] = uint8_t(g_maint_timer);
    f.pilot = g_settings.pilot_number;
}

void log_flight_log_erase()
{
    // The unit pauses briefly before it clears the log; nothing here needs the pause.
    g_flight_hours = 0;
    g_flight_minutes = 0;
    g_flight_log_count = 0;
}

void log_export_log_file() {}

void log_export_csv_file() {}
