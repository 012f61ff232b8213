// FLIGHT LOG: the exports, the view and the erasing of the flight log, the pilot number and
// the automatic flight detection.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_FLIGHT_LOG_ENTRY = 0;
constexpr uint8_t FLIGHT_LOG_VIEW_ROWS = 200;   // entries the view can page through

extern uint16_t g_log_view_offset;   // first entry shown by VIEW FLIGHT LOG, 0..199

void menu_flight_log();
void menu_flight_log_view();
void menu_flight_log_erase_confirm();
