// The engine monitor's two layouts: main page 5 and the engine strip beside the flight display
// (page 1) and the VFR gauges (page 4). Both are laid out from the settings alone.
#pragma once
#include <cstdint>

void scr_engine_page();
void ems_engine_strip();

void ems_aux_readout(int slot, uint8_t type, int16_t x, int16_t y, uint16_t width, int16_t height);
void ems_aux_readout_strip(int slot, uint8_t type, int16_t y);
void ems_battery_strip(int16_t y);
void ems_oat_strip(int16_t y);
// kind 0 RPM 1, 1 RPM 2, 2 MAP
void ems_rpm_value_strip(int16_t x, int16_t y, int32_t low_alarm, int32_t high_alarm, int32_t low_caution,
                         int32_t high_caution, uint8_t kind);
void ems_rpm_map_strip();

// Fuel endurance and range lines, shown only for the fuel systems that compute them
// (ems_fuel_has_endurance): "?:??" and "?" while not available, the range with its unit.
void ems_endurance_rows(int16_t label_x, int16_t y0, const char *endurance_label, int16_t endurance_x, int16_t y1,
                        const char *range_label, int16_t range_x);
