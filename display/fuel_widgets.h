// The fuel block of the engine page and of the engine strip: one large and one small widget for
// each fuel-system type, with flows, tank contents, level bars and the fuel-pressure readout.
#pragma once
#include <cstdint>

void ems_fuel_widgets();

// A fuel quantity in the fuel unit: tenths for gallons and for litres with litre resolution.
void ems_format_fuel(char *buffer, int32_t value);   // at least 16 bytes
void ems_append_fuel_unit(char *buffer);
// Level bar from g_hbar: x, y, width, height, value, display max (the tank size), low alarm and
// low caution.
void ems_fuel_level_bar();

void ems_fuel_flow_level();
void ems_fuel_flow_level_small();
void ems_fuel_level();
void ems_fuel_level_small();
void ems_fuel_level2();
void ems_fuel_level2_small();
void ems_fuel_flow();
void ems_fuel_flow_small();
void ems_fuel_flow_twin();
void ems_fuel_flow_twin_small();
void ems_fuel_flow_diff();
void ems_fuel_flow_diff_small();
void ems_fuel_flow_level2();
void ems_fuel_flow_level2_small();
void ems_fuel_flow2_level2();
void ems_fuel_flow2_level2_small();
