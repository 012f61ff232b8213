// VOLTS SETUP and OAT SETUP of EFIS SETUP: display, range, alarms, cautions and the calibration
// trimmed against the live value; and the temperature unit suffixes of the engine pages.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t VOLTS_SETUP_ROWS = 10;
constexpr uint8_t OAT_SETUP_ROWS = 9;

void menu_volts_setup();
void menu_oat_setup();

// Append "°C" or "°F" by the engine temperature unit or the OAT unit; never past size bytes.
void ems_append_temp_unit(char *text, size_t size);
void ems_append_oat_unit(char *text, size_t size);
