// Small readouts shared by the VFR pages, the engine page and the flight display pages, and the
// two information panels of the VFR pages.
#pragma once
#include <cstdint>

// "2D" or "3D" in white while the GPS has a fix, else "AQ" in red.
void ins_gps_fix_label(int16_t x, int16_t y);

void ins_volts_box(int16_t x, int16_t y);
void ins_co_box(int16_t x, int16_t y);
void ins_heading_box(int16_t x, int16_t y);
void ins_tas_box(int16_t x, int16_t y);
void ins_gs_box(int16_t x, int16_t y);
void ins_density_alt_box(int16_t x, int16_t y);
void ins_fuel_at_wpt(int16_t x, int16_t y);

// Rows 165 to 255 of the VFR pages' lower left.
void ins_times_panel();
void ins_data_panel();
