// The main menu: the root of the set-up tree, seventeen picture entries on three pages.
#pragma once
#include <cstdint>

constexpr uint8_t MAIN_MENU_ENTRIES = 17;

void menu_main();

// Stand-in page of a set-up area that this unit does not have yet: its title, EXIT and BACK.
void menu_area_pending();
extern uint8_t g_menu_pending_entry;   // the main-menu entry menu_area_pending stands for
