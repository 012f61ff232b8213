// AUTOPILOT SETUP: which servos are fitted, the bank and pitch control pages with the servo
// limits taught from the servo's position, and the servo identification and test screens.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_AP_ENTRY = 15;

void menu_ap_setup();
void menu_ap_bank_setup();
void menu_ap_pitch_setup();
void menu_ap_identify_servo();
void menu_ap_servo_test();
