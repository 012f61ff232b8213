// Unit-wide state that the host writes and the firmware reads: present-flags, the simulated
// attitude and the unit timers.
#pragma once
#include <cstdint>

// Present-flags, copied from the host's check boxes on every main-loop pass.
extern uint8_t g_alarms_active;
extern uint8_t g_co_unit_fault;      // 0 when the CO detector reports OK
extern uint8_t g_ahrs_present;
extern uint8_t g_compass_present;
extern uint8_t g_sd_card_mounted;
extern uint8_t g_kova_on;            // engine master: the Hobbs and maintenance timers count only while on

// What the CO detector reports about itself; only its own link would fill these in.
constexpr int CO_TEXT_SIZE = 16;
extern char g_co_model[CO_TEXT_SIZE];
extern char g_co_version[CO_TEXT_SIZE];
extern char g_co_serial[CO_TEXT_SIZE];

// Attitude from the host's bars, used while no serial attitude unit supplies it.
extern int16_t g_sim_pitch, g_sim_bank, g_sim_slip, g_sim_turn;

// Unit timers; a timer whose hours and minutes are both 0 has expired.
extern uint16_t g_hobbs_time;        // hours, at most 10000
extern uint8_t g_hobbs_hundredths;   // 0..99
extern uint16_t g_maint_timer;       // hours left
extern uint8_t g_maint_minutes;      // 0..59
extern uint16_t g_airframe_timer;    // hours left
extern uint8_t g_airframe_minutes;   // 0..59

// Filled by the artificial horizon; allocated at every power-on.
extern int16_t *g_horizon_pts_x;
extern int16_t *g_horizon_pts_y;
constexpr int HORIZON_PTS = 1000;
