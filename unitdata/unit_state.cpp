/*
 * Storage for unit-wide state; zero-initialised globals, so flags and timers start at 0 and CO
 * texts as empty strings.
 */
#include "unitdata/unit_state.h"

uint8_t g_alarms_active;
uint8_t g_co_unit_fault;
uint8_t g_ahrs_present;
uint8_t g_compass_present;
uint8_t g_sd_card_mounted;
uint8_t g_kova_on;
char g_co_model[CO_TEXT_SIZE];
char g_co_version[CO_TEXT_SIZE];
char g_co_serial[CO_TEXT_SIZE];

int16_t g_sim_pitch, g_sim_bank, g_sim_slip, g_sim_turn;

uint16_t g_hobbs_time;
uint8_t g_hobbs_hundredths;
uint16_t g_maint_timer;
uint8_t g_maint_minutes;
uint16_t g_airframe_timer;
uint8_t g_airframe_minutes;

// Null until power-on allocates them.
int16_t *g_horizon_pts_x;
int16_t *g_horizon_pts_y;
