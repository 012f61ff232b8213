// DISPLAY SETUP: which main-display pages are in the page cycle.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_DISPLAY_ENTRY = 12;

void menu_display_setup();
