// The vertical tapes of the flight display: airspeed at the left edge, altitude with its
// rolling digits and bug, and vertical speed. The full forms are drawn on main page 0, the
// narrow forms on the split pages.
#pragma once
#include <cstdint>

extern int32_t g_altitude_bug;   // altitude unit

// Unit texts by SettingsRecord.altitude_unit and SettingsRecord.speed_unit.
extern const char ALTITUDE_UNIT_TEXTS[2][3];
extern const char SPEED_UNIT_TEXTS[3][5];

void ins_altitude_tape(int16_t x);
void ins_alt_bug_marker(int16_t x, uint8_t colour, int16_t row);
void ins_vsi_tape(int16_t x);
void ins_asi_tape();
void ins_asi_box(uint8_t colour);
void ins_asi_digits(const char *text, uint8_t colour);

// Screen row of a speed on the airspeed tape, clamped to the tape.
int16_t ins_asi_row(uint16_t speed);
