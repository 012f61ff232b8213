// ELEC SYSTEM SETUP, CO MONITOR SETUP and GPS SETUP: what hangs on the unit's one serial port
// for its outputs, and how GPS data is shown.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_GPS_ENTRY = 7;
constexpr uint8_t MAIN_MENU_ELEC_ENTRY = 9;
constexpr uint8_t MAIN_MENU_CO_ENTRY = 10;

void menu_elec_setup();
void menu_co_monitor_setup();
void menu_gps_setup();
// The rows GPS SETUP shows now: 5, or 6 with the internal GPS passing NMEA on.
uint8_t menu_gps_rows();
