// The unit's timer interrupt (Timer1Timer): one call every 50 ms, while the unit is on or off.
// Every 20th call is the slow tick, one second: pop-up counts, the EGT/CHT scan, the flash flag,
// the stopwatch, time-outs, the alarm hold-off, the altitude-output sentence and the unit timers.
#pragma once
#include <cstdint>

constexpr int TIMER_TICK_MS = 50;

void host_timer_tick();

// The Hobbs, maintenance and airframe timers' share of a slow tick, at this engine speed (RPM)
// and indicated airspeed (speed unit).
void host_unit_timers_tick(int32_t rpm, uint16_t ias);
