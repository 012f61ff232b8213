// The unit's timer interrupt (Timer1Timer): one call every 50 ms, while the unit is on or off.
// Every 20th call is the slow tick, one second: pop-up counts, the EGT/CHT scan, the flash flag,
// the stopwatch, time-outs, the alarm hold-off, the altitude-output sentence and the unit timers.
#pragma once
#include <cstdint>

constexpr int TIMER_TICK_MS = 50;

void host_timer_tick();

// Ticks by elapsed time. The window's timer event comes late whenever the loop is busy, and
// late events fold into one; the clocks that count slow ticks keep real time only if every tick
// that has fallen due runs.
using TickClock = int64_t (*)();             // monotonic milliseconds
void host_tick_clock_set(TickClock clock);   // nullptr: the system's steady clock
void host_ticks_restart();                   // the next tick falls due one period from now
int host_ticks_run_due();                    // runs the ticks due by now; returns how many
// At most two seconds are made up at once: a longer stall (a suspended machine, a debugger) is
// not time the unit was running, and the schedule starts afresh after it.
constexpr int TICK_CATCH_UP_MAX = 40;

// The Hobbs, maintenance and airframe timers' share of a slow tick, at this engine speed (RPM)
// and indicated airspeed (speed unit).
void host_unit_timers_tick(int32_t rpm, uint16_t ias);
