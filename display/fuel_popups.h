// Fuel windows of the main display: the manual level entry of each tank ("FUEL REFILL") and the
// fuel totals with their reset.
#pragma once
#include <cstdint>

extern int32_t g_fuel_entry1, g_fuel_entry2;   // level being entered, in the tank level's unit

// Open the level entry on the first digit, starting from the tank's present level.
void pop_fuel_level_tank1_open();
void pop_fuel_level_tank2_open();
void pop_fuel_level_tank1();
void pop_fuel_level_tank2();
void pop_fuel_totals();
