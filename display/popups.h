// Pop-up windows of the main display (bugs, squawk, timer, backlight, engine modes, wig-wag)
// and the one-shot actions behind some quick-menu rows.
#pragma once
#include <cstdint>

extern uint32_t g_timer_preset;      // seconds the stopwatch restarts from
constexpr int CODE_DIGITS = 8;       // the longest code entered: the eight-digit ICAO id
extern uint8_t g_code_digits[CODE_DIGITS];   // digits being edited, one a byte

constexpr int32_t ALTITUDE_BUG_MAX = 40000;

void pop_heading_bug();
void pop_altitude_bug();
void pop_xpdr_squawk_open();
void pop_xpdr_squawk();
void pop_timer_open();
void pop_timer();
void pop_backlight();
void pop_lean_mode();
void pop_cruise_mode();
void pop_wigwag();

void ahrs_level_pitch();
void ahrs_realign();
void nav_mark_waypoint();
void log_start_stop_flight();
