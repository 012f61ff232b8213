/*
 * Storage for the tick counters; being globals, the counters start at zero, so flags, scans and
 * the stopwatch begin idle.
 */
#include "unitdata/ticks.h"

uint8_t g_ahrs_wait_ticks;
uint32_t g_tick_count;
uint8_t g_blink_count;
uint8_t g_blink;
uint8_t g_slow_tick_count;
uint8_t g_flash_count;
uint8_t g_flash;

uint8_t g_egt_scan_index;
uint8_t g_cht_scan_index;
uint8_t g_strip_shows_cht;
uint8_t g_egt_scan_count;
uint8_t g_cht_scan_count;
uint8_t g_scan_dwell_count;
// Setting 3 gives 10 slow ticks, ten seconds per channel.
const uint8_t g_scan_delay_ticks[SCAN_TIMES] = {1, 3, 5, 10, 15, 30, 60};

int32_t g_timer_seconds;
uint8_t g_timer_on;
uint8_t g_timer_running;
uint8_t g_timer_up;

uint8_t g_compass_timeout;
uint8_t g_alarm_holdoff;

uint8_t g_hobbs_ticks;
uint8_t g_maint_ticks;
uint8_t g_airframe_ticks;
