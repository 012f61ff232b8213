// The four auxiliary input slots (pressure, temperature or current), the fuel-pressure input and
// the main current sensor, turned into display values through the sender curves.
#pragma once
#include <cstdint>

#include "unitdata/settings.h"

// The channel record of the slot being processed; the main-loop pass points them.
extern TempChannelSettings *g_aux_temp_cfg;
extern PressureChannelSettings *g_aux_press_cfg;
extern CurrentChannelSettings *g_aux_current_cfg;

// Non-zero: slot 2 is the coolant temperature of an engine with its own control unit. Only a
// link to that control unit would set it; none is fitted.
extern uint8_t g_aux_alt_input;

extern uint16_t g_aux_adc[AUX_SLOTS];            // latched counts
extern int16_t g_aux_press[AUX_SLOTS];           // display unit
extern int16_t g_aux_temp[AUX_SLOTS];            // display unit
extern int16_t g_aux_temp_c[AUX_SLOTS];          // before the unit conversion
extern int16_t g_aux_current_tenths[AUX_SLOTS];  // 0.1 A
extern int16_t g_aux_current[AUX_SLOTS];         // A
extern int16_t g_fuel_pressure;
extern int16_t g_current_tenths;                 // main current sensor, 0.1 A
extern int16_t g_current;                        // A

// Straight line through (x1, y1) and (x2, y2) at x, rounded half away from zero; a vertical
// line gives y1.
int32_t sens_interp(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t x);
// t / 10 rounded half away from zero.
int32_t sens_round_tenths(int32_t t);
// Value of a sender reading through a calibration curve; the count is taken as 2..16.
int32_t ems_curve_value(const SenderCalTable &curve, int32_t reading);

int32_t ems_sender_curve(int32_t counts);   // through the curve of g_aux_temp_cfg
// The same, held to 16 bits: a reading past the curve's end stays out of range, never wraps.
int16_t ems_sender_temp(int32_t counts);
// A temperature in C in the display unit; past what the conversion holds it stays at the ends.
int16_t ems_temp_in_unit(int16_t c);

void ems_aux_temp(int slot);
void ems_aux_press(int slot);
void ems_aux_current(int slot);
void ems_fuel_press();
void ems_current();

// The slot steps of one main-loop pass: each slot by its type, then fuel pressure and current.
void ems_aux_slots_pass();
void ems_fuel_press_current_pass();
