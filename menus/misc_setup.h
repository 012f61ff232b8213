// MISCELLANEOUS SETUP: wind and G-force display switches, the aircraft registration, the KOVA
// protocol, and saving and recalling the settings file.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_MISC_ENTRY = 13;

void menu_misc_setup();
void menu_registration_entry();
