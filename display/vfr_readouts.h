// Small readouts shared by the VFR pages, the engine page and the flight display pages.
#pragma once
#include <cstdint>

// "2D" or "3D" in white while the GPS has a fix, else "AQ" in red.
void ins_gps_fix_label(int16_t x, int16_t y);
