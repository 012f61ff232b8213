// The round instruments of the VFR pages: airspeed, altimeter, vertical speed and G-meter,
// and the arc band they are painted with. Dial angles count clockwise from the top.
#pragma once
#include <cstdint>

// One thick spoke from radius r in to r - band for every whole degree a0 <= a < a1 (at least
// one), angles from the top.
void ins_dial_arc(int16_t cx, int16_t cy, int16_t r, int16_t band, int a0, int a1, uint8_t colour);
// The airspeed at dial angle `angle`, rounded to 10, at (cx + dx, cy + dy).
void ins_asi_label(int angle, int16_t cx, int16_t cy, int16_t dx, int16_t dy, uint8_t align);

void ins_asi_dial(int16_t cx, int16_t cy);
void ins_altimeter_dial(int16_t cx, int16_t cy);
void ins_vsi_dial(uint8_t large, int16_t cx, int16_t cy);
void ins_g_meter(int16_t cx, int16_t cy);

// Needle angles in screen terms (0 right, 90 down), reduced to 0..359.
int ins_asi_needle_angle(uint16_t ias);
int ins_vsi_needle_angle(int16_t vsi);   // by the VSI unit and scale settings
int ins_g_angle(int16_t g_tenths);
// Hands of the altimeter: 0 ten-thousands, 1 thousands, 2 hundreds.
int ins_altimeter_hand_angle(int32_t altitude, int hand);
// Full-scale value of the VSI dial by its unit and scale settings.
int ins_vsi_full_scale();
