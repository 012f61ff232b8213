// The running flight and the flight-log bookkeeping.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct FlightEntry {
    // Minutes packed with 32 days a month and 13 months a year from 2000: it orders correctly
    // but is not a count of minutes. 0 when the clock is before 2020 (not set).
    uint32_t start_stamp;
    int32_t max_altitude;       // altitude unit
    uint16_t max_ias;           // speed unit
    int16_t max_vsi;
    int16_t min_vsi;
    uint8_t hours;              // flight time
    uint8_t minutes;
    uint8_t hobbs_at_start[3];  // hours low byte, high byte, hundredths
    uint8_t maint_at_start[2];  // minutes, low byte of the hours
    uint8_t pilot;
};
#pragma pack(pop)
static_assert(sizeof(FlightEntry) == 22);

extern FlightEntry g_flight_entry;
extern uint8_t &g_flight_hours;      // the running flight's time
extern uint8_t &g_flight_minutes;
extern uint16_t g_flight_log_count;  // flights stored
extern uint8_t g_flight_running;
extern uint8_t g_recording;          // data recording of the flight under way
extern uint8_t g_flight_record_marker;

// START FLIGHT and the automatic flight detection.
void log_flight_start();
// ERASE FLIGHT LOG, after its confirmation.
void log_flight_log_erase();
// EXPORT FLIGHT LOG TO SD CARD (.LOG) and (.CSV): the unit keeps no flight-log entries to
// export, so there is nothing to write.
void log_export_log_file();
void log_export_csv_file();
