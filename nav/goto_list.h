// The waypoint picker: the GOTO/NEAREST list of the nearest waypoints and the name search over
// the nav database. The main display's GOTO key picks a destination with it; the route editor
// picks a waypoint to add.
#pragma once
#include <cstdint>

#include "display/screen.h"

// Search screen state.
extern uint8_t g_search_cursor;      // the character being edited, 0..5
extern uint8_t g_search_list_mode;   // 0 name entry, 1 list of matches
// 1: the search is due (this frame says so), 2: said, so this frame searches, 0: searched.
extern uint8_t g_search_pending;
constexpr uint8_t SEARCH_DUE = 1;
constexpr uint8_t SEARCH_ANNOUNCED = 2;

// Scans both waypoint files and opens the list; EXIT and a GOTO return to `return_to`.
void nav_goto_list_open(ScreenFn return_to);
// Reads the records of up to 11 nearest-list entries from `first` on into g_wpt_page.
void nav_nearest_page_fill(int32_t first);
// The paging keys of the list screens (4 page down, 5 page up, 7 next, 8 previous) over
// `count` rows shown `rows` a page: moves g_menu_pos, sets g_menu_top from it and returns true
// when the top changed, so that the caller loads the page anew.
bool nav_list_page_key(uint8_t key, uint32_t count, uint8_t rows);

void scr_waypoint_select();
void scr_waypoint_search();
