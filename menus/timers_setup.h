// TIMERS SETUP: the Hobbs, maintenance and airframe timers, the Hobbs-code lock, the flight
// timer display, the UTC offset and the clock source.
#pragma once
#include <cstdint>

#include "unitdata/rtc.h"

constexpr uint8_t MAIN_MENU_TIMERS_ENTRY = 8;
constexpr uint16_t HOBBS_MASTER_CODE = 9406;   // changes the code whatever it is

extern int16_t g_code_result;      // the new code while it is confirmed; then 1 changed, 0 not
extern DateTime g_rtc_set_time;    // the date and time being set (full year)

void menu_timers_setup();
void menu_hobbs_code_enter();
void menu_hobbs_time_adjust();
void menu_hobbs_code_current();
void menu_hobbs_code_new();
void menu_hobbs_code_confirm();
void menu_hobbs_code_result();
void menu_maint_timer_adjust();
void menu_airframe_timer_adjust();
void menu_utc_datetime_set();
