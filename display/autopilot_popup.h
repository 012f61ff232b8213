// The autopilot window of the main display (engage on the bugs or the waypoint, disengage) and
// the pre-flight test that drives each servo to its limits and back to the middle.
#pragma once
#include <cstdint>

#include "unitdata/ticks.h"

extern uint8_t g_ap_preflight_step;    // 0..3 bank steps, 4..7 pitch steps
extern uint32_t g_ap_preflight_tick;   // g_tick_count when the step started

// A test step gives up waiting for its servo after this long.
constexpr uint32_t AP_PREFLIGHT_STEP_TICKS = 500 * SLOW_TICK_TICKS;   // 500 s

void pop_autopilot();
void pop_ap_preflight();
