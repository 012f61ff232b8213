// TRANSPONDER SETUP: the transponder type and the aircraft data it sends, with the entry
// screens of the VFR squawk, the aircraft call sign and the ICAO id.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_XPDR_ENTRY = 14;
constexpr uint8_t XPDR_TYPES = 3;

void menu_xpdr_setup();
void menu_xpdr_vfr_squawk();
void menu_xpdr_icao_id();
void menu_xpdr_aircraft_id();
