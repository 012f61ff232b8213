// The quick menus of the main display: a short list in the lower right corner, one menu a page,
// whose rows lead to the main menu, the pop-up windows and a few one-shot actions.
#pragma once
#include <cstdint>

// What a row does; its label follows from it.
enum QuickRow : uint8_t {
    QR_MENU, QR_BACKLIGHT, QR_MINMAX, QR_TIMER, QR_HEADING_BUG, QR_ALTITUDE_BUG, QR_LEVEL_PITCH,
    QR_REALIGN_AHRS, QR_AP_PREFLIGHT, QR_START_STOP, QR_MARK_WAYPT, QR_TRANSPONDER, QR_FUEL_TOTALS,
    QR_FUEL_REFILL, QR_CRUISE_MODE, QR_LEAN_MODE, QR_WIGWAG, QR_CHECKLISTS, QR_INFO_PAGES, QR_EXIT,
    QR_KINDS
};

constexpr uint8_t QUICK_MENU_MAX_ROWS = 15;

// Rows of the open menu, bottom ("MENU") first; built once when the menu opens, so that a row
// whose condition changes while the menu is open neither appears nor strands the cursor.
extern QuickRow g_quick_menu_list[QUICK_MENU_MAX_ROWS];

// The rows of page's quick menu under the present settings and flags; returns their count.
uint8_t pop_quick_menu_build(uint8_t page, QuickRow *rows);
const char *pop_quick_menu_label(QuickRow row);

// Opens the quick menu of the page shown: rows built, cursor on "EXIT", open for 10 slow ticks.
void pop_quick_menu_open();

void pop_quick_menu_std();
void pop_quick_menu_ems();
void pop_quick_menu_mode34();
void pop_quick_menu_engine();
void pop_quick_menu_short();
void pop_quick_menu_checklist();

void pop_quick_menu_open_main_menu();
