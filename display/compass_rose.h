// The small heading dial of main page 2 and the VFR pages (a card turning under a fixed
// lubber line, with course pointer, deviation bar, bug and track marks) and the navigation
// data box beside it.
#pragma once
#include <cstdint>

// Screen angles are whole degrees, 0 to the right and 90 down.
void ins_rose_tick(int16_t a, int16_t b, int card_degree, uint8_t large);
void ins_rose_label(int16_t a, int16_t b, const char *text, int angle, uint8_t large, uint8_t type);
void ins_rose_dot(int16_t a, int16_t b, int angle, int radius);
void ins_compass_rose(int16_t a, int16_t b);
void ins_nav_box(int16_t x, int16_t y);
