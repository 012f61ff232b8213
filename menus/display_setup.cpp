/*
 * Draws DISPLAY SETUP, one OFF/ON switch per display page, and edits g_settings.page_enabled in
 * place. kRows maps each row to the page index it controls, so row positions and page numbers
 * differ from row 6 on. PUSH toggles edit mode; while it is on, PLUS or MINUS flip the page under
 * the cursor, otherwise they move the wrapping cursor.
 */
#include "menus/display_setup.h"

#include "display/screen.h"
#include "menus/menu_framework.h"
#include "unitdata/settings.h"

namespace {

struct PageRow {
    const char *label;
    uint8_t page;
};

// The electrical page (6) is not here: the electrical system and the serial-port switches
// decide whether it is shown.
const PageRow kRows[] = {
    {"EFIS DISPLAY: ", 0},     {"EFIS/EMS DISPLAY: ", 1}, {"EFIS/HSI DISPLAY: ", 2},
    {"VFR DISPLAY: ", 3},      {"VFR/EMS DISPLAY: ", 4},  {"EMS DISPLAY: ", 5},
    {"GPS DISPLAY: ", 7},      {"INFO/CHECKLIST DISPLAY: ", 8},
};
constexpr uint8_t ROWS = sizeof kRows / sizeof kRows[0];

} // namespace

void menu_display_setup()
{
    if (g_menu_pos >= ROWS)
        g_menu_pos = 0;
    menu_header("", "DISPLAY SETUP");
    menu_scrollbar(g_menu_pos, ROWS);
    for (uint8_t r = 0; r < ROWS; r++)
        menu_line(int8_t(r), kRows[r].label, menu_choice(MENU_OFF_ON, g_settings.page_enabled[kRows[r].page]));
    menu_softkeys(MENU_KEYS_BACK);

    // Taken after the cursor is clamped, so the index stays within kRows. A flag other than 1
    // flips to 1.
    uint8_t &enabled = g_settings.page_enabled[kRows[g_menu_pos].page];
    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_DISPLAY_ENTRY);
        break;
    case KEY_PUSH:
        g_menu_edit = menu_toggle(g_menu_edit);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit)
            enabled = enabled == 1 ? 0 : 1;
        else
            g_menu_pos = menu_cycle(g_menu_pos, ROWS, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}
