// Counters of the unit's timer interrupt, one tick every 50 ms; every 20th tick is the slow tick,
// one second. The host's tick writes them; screens, sensor steps and waiting loops read them.
#pragma once
#include <cstdint>

constexpr int SLOW_TICK_TICKS = 20;

extern uint8_t g_ahrs_wait_ticks;      // every tick, wrapping; command waits time against it
extern uint32_t g_tick_count;          // ticks since start
extern uint8_t g_blink_count;
extern uint8_t g_blink;                // toggles every 11 ticks: alarm boxes show while 1
extern uint8_t g_slow_tick_count;      // 0..19
extern uint8_t g_flash_count;
extern uint8_t g_flash;                // 1 on slow ticks 1..3 of each 8

// Highlighted bar of the EGT and CHT graphs. CHT channels follow the EGT channels, so the CHT
// index runs from egt_channels up.
extern uint8_t g_egt_scan_index;
extern uint8_t g_cht_scan_index;
extern uint8_t g_strip_shows_cht;      // engine strip: 0 EGT graph, 1 CHT graph
extern uint8_t g_egt_scan_count;
extern uint8_t g_cht_scan_count;
extern uint8_t g_scan_dwell_count;
constexpr int SCAN_TIMES = 7;
// Slow ticks a channel stays highlighted, by egt_scan_time / cht_scan_time.
extern const uint8_t g_scan_delay_ticks[SCAN_TIMES];

// Stopwatch of the timer pop-up; one count a slow tick.
extern int32_t g_timer_seconds;
extern uint8_t g_timer_on;
extern uint8_t g_timer_running;
extern uint8_t g_timer_up;             // 1 counts up, 0 counts down to 0

extern uint8_t g_compass_timeout;      // slow ticks left before the compass counts as absent
extern uint8_t g_alarm_holdoff;        // slow ticks during which alarms and MIN/MAX are left alone

// Sub-counters of the unit timers (the timers themselves are in unit_state.h).
extern uint8_t g_hobbs_ticks;          // 36 slow ticks a hundredth of an hour
extern uint8_t g_maint_ticks;          // 60 slow ticks a minute
extern uint8_t g_airframe_ticks;       // 60 slow ticks a minute
