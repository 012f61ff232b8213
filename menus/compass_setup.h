// COMPASS SETUP: how heading is shown and sourced, and the remote compass's calibrations
// (deviation, alignment, tilt compensation, in-flight) driven over the attitude/compass link.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_COMPASS_ENTRY = 5;

// Row kinds of COMPASS SETUP; which are present depends on the settings.
enum CompassRowKind : uint8_t {
    COMPASS_ROW_DISPLAY = 0,
    COMPASS_ROW_TAPE = 1,
    COMPASS_ROW_TILT = 2,
    COMPASS_ROW_DEVIATION_START = 3,
    COMPASS_ROW_DEVIATION_CLEAR = 4,
    COMPASS_ROW_ALIGNMENT = 5,
    COMPASS_ROW_HEADING_MODE = 6,
    COMPASS_ROW_VARIATION = 7,
    COMPASS_ROW_MANUAL_VARIATION = 8,
    COMPASS_ROW_FILTER = 9,
    COMPASS_ROW_IN_FLIGHT_CAL = 10,
    COMPASS_ROW_TYPE = 11,
};
constexpr uint8_t COMPASS_MAX_ROWS = 12;

// The present rows, top to bottom, into kinds; returns their number.
uint8_t menu_compass_rows(uint8_t (&kinds)[COMPASS_MAX_ROWS]);
// The row at which the page shows a row of that kind now; the top row when it shows none.
uint8_t menu_compass_row_of(uint8_t kind);

void menu_compass_setup();
void menu_compass_setup_item(uint8_t kind, uint8_t row);
void menu_compass_deviation_start_confirm();
void menu_compass_deviation_calibrate();
void menu_compass_deviation_clear_confirm();
void menu_compass_alignment();
