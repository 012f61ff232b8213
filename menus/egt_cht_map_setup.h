// EGT SETUP and CHT SETUP (how the twelve thermocouple inputs split into exhaust-gas and
// cylinder-head channels, probe, range, alarm, caution and highest-or-scanning display) and
// MAP SETUP (manifold pressure unit, range, alarms, cautions, filter and calibration offset).
#pragma once
#include <cstdint>

constexpr uint8_t TC_SETUP_ROWS_HIGHEST = 9;    // SCAN TIME only shows while scanning
constexpr uint8_t TC_SETUP_ROWS_SCANNING = 10;
constexpr uint8_t MAP_SETUP_ROWS = 12;

void menu_egt_setup();
void menu_cht_setup();
void menu_map_setup();
