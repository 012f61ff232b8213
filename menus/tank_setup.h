// TANK 1 SETUP and TANK 2 SETUP: how each tank is measured, its size, low-fuel alarm and
// caution, and the six-point sender calibration with its slope check.
#pragma once
#include <cstdint>

#include "display/screen.h"

extern uint8_t g_tank_cal_mode;          // calibrate page: 0 a push stores the live reading, 1 the rotary edits
extern ScreenFn g_slope_error_return;    // where the "SLOPE ERROR" box goes back to

void menu_tank1_setup();
void menu_tank2_setup();
void menu_tank1_calibrate();
void menu_tank2_calibrate();
// Leaves the calibrate page through EXIT (leave = 1) or BACK (leave = 0) when the six points
// rise or fall strictly; otherwise shows "SLOPE ERROR" and stays.
void menu_tank1_cal_check(uint8_t leave);
void menu_tank2_cal_check(uint8_t leave);
void scr_msg_slope_error();
// The step of the size and level rows, in soft key 3's cell.
void menu_tank_step_label();
