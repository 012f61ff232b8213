/*
 * The MISCELLANEOUS SETUP page and its registration editor. The page has seven rows: four two-way
 * value rows, whose settings row_field returns, and three action rows that open the registration
 * editor or save or recall the settings file. The registration editor moves through the eight
 * characters of g_settings.registration with the push. After the last character it reports the
 * settings change and returns to the page with the cursor on the registration row.
 */
#include "menus/misc_setup.h"

#include <cstdio>

#include "display/alarm_banner.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "menus/settings_file.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

constexpr uint8_t ROWS = 7;
constexpr uint8_t ROW_REGISTRATION = 2;
constexpr uint8_t ROW_SAVE = 3;
constexpr uint8_t ROW_RECALL = 4;
constexpr uint8_t REGISTRATION_CHARS = 8;

const char *const kKovaProtocols[] = {"NORMAL", "EXTENDED"};
const char *const kNavGforce[] = {"NAV", "G-FORCE"};

// The two-way choice of a value row; nullptr for the action rows.
uint8_t *row_field(uint8_t row)
{
    switch (row) {
    case 0: return &g_settings.wind_display;
    case 1: return &g_settings.gforce_display;
    case 5: return &g_settings.kova_protocol;
    case 6: return &g_settings.nav_gforce_display;
    default: return nullptr;
    }
}

// The return screen is set before any branch, so a message box that returns to g_return_screen
// comes back to this page.
void card_action(uint8_t row)
{
    g_return_screen = menu_misc_setup;
    if (g_sd_card_mounted != 1)
        g_current_screen = scr_msg_insert_sd_card;
    else if (row == ROW_SAVE)
        cfg_save_settings_file();
    else
        cfg_recall_settings_file();
}

void back_to_misc_setup()
{
    g_menu_pos = ROW_REGISTRATION;
    g_current_screen = menu_misc_setup;
}

} // namespace

void menu_misc_setup()
{
    // g_menu_pos is shared, so a position left by a longer page is brought back onto row 0.
    if (g_menu_pos >= ROWS)
        g_menu_pos = 0;
    menu_header("", "MISCELLANEOUS SETUP");
    menu_scrollbar(g_menu_pos, ROWS);
    menu_line(0, "WIND SPEED/DIRECTION: ", menu_choice(MENU_OFF_ON, g_settings.wind_display));
    menu_line(1, "EFIS G-FORCE DISPLAY: ", menu_choice(MENU_OFF_ON, g_settings.gforce_display));
    menu_action_line(ROW_REGISTRATION, "AIRCRAFT REGISTRATION");
    menu_action_line(ROW_SAVE, "SAVE SETTINGS TO SD CARD");
    menu_action_line(ROW_RECALL, "RECALL SETTINGS FROM SD CARD");
    menu_line(5, "KOVA PROTOCOL: ", menu_choice(kKovaProtocols, g_settings.kova_protocol));
    menu_line(6, "NAV/G-FORCE DISPLAY: ", menu_choice(kNavGforce, g_settings.nav_gforce_display));
    menu_softkeys(MENU_KEYS_BACK);

    uint8_t *field = row_field(g_menu_pos);
    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_MISC_ENTRY);
        break;
    case KEY_PUSH:
        if (g_menu_pos == ROW_REGISTRATION) {
            menu_show(menu_registration_entry, 0);
        } else if (g_menu_pos == ROW_SAVE || g_menu_pos == ROW_RECALL) {
            card_action(g_menu_pos);
        } else {
            // On a value row the push goes through menu_cursor_keys, which toggles editing.
            menu_cursor_keys(ROWS);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // A two-way field flips whichever way the knob turns.
        if (g_menu_edit && field)
            *field = menu_toggle(*field);
        else
            menu_cursor_keys(ROWS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_registration_entry()
{
    if (g_menu_pos >= REGISTRATION_CHARS)
        g_menu_pos = 0;
    menu_header("MISCELLANEOUS", "AIRCRAFT REGISTRATION");
    gfx_text(240, 96, "USE THE ROTARY CONTROL", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 114, "TO SET THE AIRCRAFT REGISTRATION", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    menu_char_entry(g_settings.registration, REGISTRATION_CHARS);
    menu_softkeys(MENU_KEYS_BACK);

    // Safe to take here because g_menu_pos was brought below REGISTRATION_CHARS above. Turning
    // writes straight into g_settings.registration.
    char &c = g_settings.registration[g_menu_pos];
    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        back_to_misc_setup();
        break;
    case KEY_PUSH:
        // The push only advances. On the last character it reports the change and goes back. BACK
        // goes back without that report, though the characters already turned stay in g_settings.
        if (g_menu_pos + 1 < REGISTRATION_CHARS) {
            g_menu_pos++;
        } else {
            hal_settings_changed();
            back_to_misc_setup();
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        c = menu_char_step(c, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}
