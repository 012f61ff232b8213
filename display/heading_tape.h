// The heading tape across the top of the flight display, with its heading box, heading bug,
// GPS track marker and bearing marker.
#pragma once
#include <cstdint>

extern int16_t g_heading_bug;   // degrees 0..359

// Heading and GPS track as the displays use them (true or magnetic by the heading mode),
// brought into 0..359.
int16_t ins_display_heading();
int16_t ins_display_track();

void ins_heading_tape(int16_t cx, int16_t x_left, int16_t x_right, int16_t degrees, int16_t left_degrees);
void ins_tape_tick(int16_t y0, int16_t y1, int16_t x, int16_t x_right);
void ins_tape_pointer(int16_t x);
void ins_tape_bug(int16_t x, uint8_t colour);
void ins_bearing_chevron(int16_t x);
void ins_tape_heading_box(int16_t cx, int16_t h);
