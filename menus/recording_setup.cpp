/*
 * The DATA RECORDING SETUP page and the creation of the recording file. Row 0 is an action; rows 1
 * to 4 are on/off switches, and rows 2 to 4 are shown only while recording is set exactly to 1. A
 * push on row 0 with a card mounted opens the confirmation box. A YES there creates the file
 * through hal_card_create and shows DONE or FILE ERROR, which return to this page on row 0 through
 * back_here.
 */
#include "menus/recording_setup.h"

#include <cinttypes>
#include <cstdio>

#include "display/alarm_banner.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

uint32_t g_rec_free_space;

namespace {

constexpr uint8_t ROW_CREATE = 0;
constexpr uint8_t ROWS_OFF = 2;
constexpr uint8_t ROWS_ON = 5;

// Records hold no data in this unit: the file is created empty.
const char REC_FILE[] = "SDCARD\\RECORD.DAT";

// field is nullptr for the action row, which the +/- handler skips.
struct RecRow {
    const char *label;
    uint8_t *field;
};

const RecRow kRows[ROWS_ON] = {
    {"CREATE RECORDING FILE ON SD CARD", nullptr},
    {"DATA RECORDING: ", &g_settings.rec_enabled},
    {"RECORD ENGINE DATA: ", &g_settings.rec_engine},
    {"RECORD ATTITUDE DATA: ", &g_settings.rec_attitude},
    {"RECORD GPS DATA: ", &g_settings.rec_gps},
};

// Only a value of exactly 1 shows the extra rows. A damaged 2 shows "?" and two rows.
uint8_t row_count()
{
    return g_settings.rec_enabled == 1 ? ROWS_ON : ROWS_OFF;
}

void back_here()
{
    g_menu_pos = ROW_CREATE;
    g_return_screen = menu_data_rec_setup;
}

} // namespace

void rec_clear_status()
{
    g_rec_free_space = 0;
}

void menu_data_rec_setup()
{
    uint8_t rows = row_count();
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    menu_header("", "DATA RECORDING SETUP");
    menu_scrollbar(g_menu_pos, rows);
    menu_action_line(ROW_CREATE, kRows[ROW_CREATE].label);
    for (uint8_t r = 1; r < rows; r++)
        menu_line(int8_t(r), kRows[r].label, menu_choice(MENU_OFF_ON, *kRows[r].field));
    if (g_sd_card_mounted == 1) {
        char text[40];
        // Widened to 64 bits so that the multiplication by 1024 cannot overflow. A
        // g_rec_free_space of 1000 shows 1024 MB.
        std::snprintf(text, sizeof text, "FREE DISK SPACE: %" PRIu64 " MB", uint64_t(g_rec_free_space) * 1024 / 1000);
        gfx_text(0, 230, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
    }
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_DATA_REC_ENTRY);
        break;
    case KEY_PUSH:
        if (g_menu_pos != ROW_CREATE) {
            g_menu_edit = menu_toggle(g_menu_edit);
        } else if (g_sd_card_mounted == 1) {
            g_menu_pos = 0;
            g_current_screen = menu_data_rec_create_confirm;
        } else {
            g_return_screen = menu_data_rec_setup;
            g_current_screen = scr_msg_insert_sd_card;
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        if (g_menu_edit) {
            if (uint8_t *field = kRows[g_menu_pos].field)
                *field = *field == 1 ? 0 : 1;
        } else {
            g_menu_pos = menu_cycle(g_menu_pos, rows, g_key_event == KEY_PLUS);
        }
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_data_rec_create_confirm()
{
    MenuConfirm choice = menu_confirm("DATA RECORDING SETUP", "CREATE REC FILE", "EXISTING RECORDING FILE",
                                      "WILL BE ERASED, CONTINUE");
    if (choice == MENU_CONFIRM_PENDING)
        return;
    // Set before every outcome, so a NO, the insert-card box and the DONE or FILE ERROR box all
    // come back to row 0.
    back_here();
    if (choice == MENU_CONFIRM_NO)
        g_current_screen = menu_data_rec_setup;
    else if (g_sd_card_mounted == 1)
        menu_data_rec_create();
    else
        g_current_screen = scr_msg_insert_sd_card;
}

void menu_data_rec_create()
{
    back_here();
    // An earlier recording is erased: the file emptied, and DONE only once it and its folder are
    // on the card.
    g_current_screen = hal_card_create(REC_FILE, HAL_CREATE_EMPTY) == 0 ? scr_msg_done : scr_msg_file_error;
}
