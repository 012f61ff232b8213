// Instrument colours: the palette indices the unit's screens draw with, named for what they show.
// Drawing modules include this themselves and no header does, so that a test may give its
// expected indices these names without clashing.
#pragma once
#include <cstdint>

constexpr uint8_t BLACK = 0;              // cleared screen, text on a caution box
constexpr uint8_t NO_ATTITUDE_GREY = 7;   // the flight display while no attitude is known
constexpr uint8_t WHITE = 15;             // values, frames and texts
constexpr uint8_t SKY = 246;
constexpr uint8_t RED = 247;              // alarms, cursor rows, notice and message boxes
constexpr uint8_t MAGENTA = 248;          // markers: turn rate, course, GPS track, EGT
constexpr uint8_t YELLOW = 249;           // bugs and cautions
constexpr uint8_t LABEL_GREY = 250;       // labels and scales
constexpr uint8_t CYAN = 251;             // a bug parked at its tape's end, CHT
constexpr uint8_t GREEN = 252;            // normal ranges, satellites in the fix
constexpr uint8_t GROUND_BROWN = 253;     // the ground, in the colour the pilot chose
constexpr uint8_t GROUND_GREEN = 254;
