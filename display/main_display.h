// The main display: the unit's home screen with its nine pages.
#pragma once
#include <cstdint>

extern uint8_t g_main_page_index;   // 0..8, the page shown
extern uint8_t g_quick_menu_rows;   // rows of the quick menu being opened
extern uint8_t g_vfr_panel;         // info panel choice of pages 3 (0, 1) and 4 (0, 1, 2)

void scr_main_display();

// Nearest enabled page at or before / at or after g_main_page_index, cyclically.
void scr_page_prev_enabled();
void scr_page_next_enabled();
