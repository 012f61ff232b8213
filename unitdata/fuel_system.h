// The fuel computer: fuel-system type, flows, used fuel, calculated tank contents, range and
// endurance.
#pragma once
#include <cstdint>

extern uint8_t g_fuel_system_type;      // 0..14, derived from the fuel and tank settings

// A tank's mode (tank1_mode, tank2_mode): its level from the sender, calculated from the fuel
// used, or no tank.
enum : uint8_t { TANK_SENDER = 0, TANK_CALCULATED = 1, TANK_OFF = 2 };

extern uint32_t g_fuel_flow_timebase;   // 10000 from power-on
extern uint16_t g_fuel_flow_in1, g_fuel_flow_in2;   // latched flow inputs
extern uint16_t g_fuel_flow1, g_fuel_flow2;         // tenths of the fuel unit an hour
extern int32_t g_fuel_used1, g_fuel_used2;          // sender pulses (x10 in tenths units)
extern uint32_t g_fuel_used1_disp, g_fuel_used2_disp;   // in the unit of the tank levels
extern int32_t g_fuel_remaining1, g_fuel_remaining2;    // calculated contents, sender pulses
constexpr uint16_t FUEL_NOT_AVAILABLE = 0xFFFF;
extern uint16_t g_fuel_range;           // distance unit of fuel_unit
extern uint16_t g_fuel_endurance;       // minutes
extern int32_t g_fuel_at_destination;   // fuel unit

// The fuel computer's increments were laid out for one pass every 4 s; it now scales them by the
// time the tick count says has passed.
constexpr uint32_t FUEL_REFERENCE_PERIOD_MS = 4000;
constexpr uint32_t FUEL_TICK_MS = 50;   // period of g_tick_count

void ems_fuel_system_type_update();
// The fuel systems that compute range and endurance, types 0, 1 and 10 to 14, which are the
// ones that keep their tanks' contents.
bool ems_fuel_has_endurance();
// Odd fuel units are gallons, even ones litres.
bool ems_fuel_in_gallons();
// Levels, sizes and totals are in tenths for gallons and for litres with litre resolution.
bool ems_fuel_in_tenths();
// Sender pulses per litre, or per gallon for the gallon units; x10 for injector duty.
int32_t ems_fuel_volume_scale(int32_t kfactor);
// Power-on: time base and the clock the integrators run by.
void ems_fuel_flow_init();
void ems_fuel_computer();
