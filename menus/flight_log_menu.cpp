/*
 * Runs the FLIGHT LOG settings page, its log view and its erase confirmation, each a screen
 * function called once per frame that draws, acts on g_key_event and then clears it. On the
 * settings page, rows 0..3 are actions and rows 4..7 are values edited in place: PUSH on a value
 * row toggles edit mode in g_menu_edit, and while it is on, PLUS and MINUS change the value
 * instead of moving the cursor. The two detection-threshold rows exist only while automatic
 * detection is on, so the row count is read again each frame. Leaving the view or the confirmation
 * returns here with the cursor on the row that opened it.
 */
#include "menus/flight_log_menu.h"

#include <cstdio>

#include "display/alarm_banner.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/flight_log.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

// Kept across frames, and reset to 0 each time VIEW FLIGHT LOG is pushed.
uint16_t g_log_view_offset;

namespace {

// Manual detection shows rows 0..5; automatic detection adds the minimum RPM and ASI rows, 6 and
// 7.
constexpr uint8_t ROWS_MANUAL = 6;
constexpr uint8_t ROWS_AUTOMATIC = 8;
constexpr uint8_t ROW_EXPORT_LOG = 0;
constexpr uint8_t ROW_EXPORT_CSV = 1;
constexpr uint8_t ROW_VIEW = 2;
constexpr uint8_t ROW_ERASE = 3;
constexpr uint8_t ROW_PILOT = 4;
constexpr uint8_t ROW_DETECT = 5;
constexpr uint8_t ROW_MIN_RPM = 6;
constexpr uint8_t ROW_MIN_ASI = 7;

// Indexed by flight_detect_auto, where 0 is manual and 1 is automatic.
const char *const kDetectModes[] = {"MANUAL", "AUTOMATIC"};

uint8_t row_count()
{
    return g_settings.flight_detect_auto == 1 ? ROWS_AUTOMATIC : ROWS_MANUAL;
}

// g_return_screen is set first, so both the export and the insert-card message return to this
// page. The cursor stays on the pushed row and edit mode is dropped.
void export_row(uint8_t row, void (*export_file)())
{
    g_return_screen = menu_flight_log;
    if (g_sd_card_mounted == 1)
        export_file();
    else
        g_current_screen = scr_msg_insert_sd_card;
    g_menu_pos = row;
    g_menu_edit = 0;
}

void push(uint8_t row)
{
    switch (row) {
    case ROW_EXPORT_LOG: export_row(ROW_EXPORT_LOG, log_export_log_file); break;
    case ROW_EXPORT_CSV: export_row(ROW_EXPORT_CSV, log_export_csv_file); break;
    case ROW_VIEW:
        g_log_view_offset = 0;
        g_current_screen = menu_flight_log_view;
        break;
    case ROW_ERASE:
        // The confirm screen is entered with g_menu_pos at 0, and the cursor is set back to the
        // ERASE row when that screen finishes.
        g_menu_pos = 0;
        g_current_screen = menu_flight_log_erase_confirm;
        break;
    // Value rows toggle edit mode on PUSH instead of acting.
    default: g_menu_edit = menu_toggle(g_menu_edit); break;
    }
}

void edit(uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    // A step past either end of a range lands on the other end.
    int32_t step = menu_step_delta(up);
    switch (row) {
    // The uint8_t cast wraps the pilot number, so 255 + 1 gives 0 and 0 − 1 gives 255. It always
    // moves by one, whatever the step multiplier.
    case ROW_PILOT: s.pilot_number = uint8_t(s.pilot_number + (up ? 1 : -1)); break;
    // Turning detection to manual removes rows 6 and 7. The cursor is on row 5 here, so it stays
    // valid.
    case ROW_DETECT: s.flight_detect_auto = menu_toggle(s.flight_detect_auto); break;
    case ROW_MIN_RPM:
        // The RPM value moves by ten times the step, so a delta of 1 changes it by 10.
        s.flight_detect_rpm = uint32_t(menu_step_wrap(s.flight_detect_rpm, 10 * step, RPM_FLOOR, RPM_TOP));
        break;
    case ROW_MIN_ASI:
        s.flight_detect_asi = uint16_t(menu_step_wrap(s.flight_detect_asi, step, FLIGHT_DETECT_ASI_MIN, FLIGHT_DETECT_ASI_MAX));
        break;
    default: break;
    }
}

} // namespace

void menu_flight_log()
{
    uint8_t rows = row_count();
    // A cursor left on row 6 or 7 after detection went to manual, or left there by another page,
    // goes back to the top.
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    menu_header("", "FLIGHT LOG");
    menu_scrollbar(g_menu_pos, rows);
    menu_action_line(ROW_EXPORT_LOG, "EXPORT FLIGHT LOG TO SD CARD (.LOG)");
    menu_action_line(ROW_EXPORT_CSV, "EXPORT FLIGHT LOG TO SD CARD (.CSV)");
    menu_action_line(ROW_VIEW, "VIEW FLIGHT LOG");
    menu_action_line(ROW_ERASE, "ERASE FLIGHT LOG");
    // Reused for each value row; every snprintf into it is bounded by its size.
    char text[24];
    std::snprintf(text, sizeof text, "%d", g_settings.pilot_number);
    menu_line(ROW_PILOT, "PILOT NUMBER: ", text);
    menu_line(ROW_DETECT, "FLIGHT DETECT: ", menu_choice(kDetectModes, g_settings.flight_detect_auto));
    // Threshold rows are drawn only in automatic mode, which matches row_count.
    if (rows == ROWS_AUTOMATIC) {
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(g_settings.flight_detect_rpm));
        menu_line(ROW_MIN_RPM, "FLIGHT DETECT MINIMUM RPM: ", text);
        std::snprintf(text, sizeof text, "%d %s", g_settings.flight_detect_asi,
                      menu_choice(SPEED_UNIT_TEXTS, g_settings.speed_unit));
        menu_line(ROW_MIN_ASI, "FLIGHT DETECT MINIMUM ASI: ", text);
    }
    menu_softkeys(MENU_KEYS_BACK);
    // The RPM row moves in tens, so its step reads ten times the multiplier.
    if (g_menu_pos == ROW_MIN_RPM)
        menu_step_label(g_menu_step == 1 ? "X10" : "X100");
    else if (g_menu_pos == ROW_MIN_ASI)
        menu_step_multiplier();

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_FLIGHT_LOG_ENTRY);
        break;
    case KEY_SOFT3:
        menu_step_next(10);
        break;
    case KEY_PUSH:
        push(g_menu_pos);
        break;
    case KEY_PLUS:
    case KEY_MINUS: {
        bool up = g_key_event == KEY_PLUS;
        // In edit mode, PLUS and MINUS change the value under the cursor; otherwise they move the
        // cursor, wrapping over the rows shown.
        if (g_menu_edit)
            edit(g_menu_pos, up);
        else
            g_menu_pos = menu_cycle(g_menu_pos, rows, up);
        break;
    }
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_flight_log_view()
{
    menu_header("FLIGHT LOG", "VIEW FLIGHT LOG");
    // The scrollbar tracks the first entry shown out of the 200.
    menu_scrollbar(g_log_view_offset, FLIGHT_LOG_VIEW_ROWS);
    struct Heading { int16_t x, y; const char *text; };
    // Column headings can take two lines: y 47 is the upper line, 62 the lower, and 55 centres a
    // one-line heading between them.
    static const Heading kHeadings[] = {
        {40, 55, "TIME"},     {125, 47, "FLIGHT"},  {135, 62, "TIME"},    {195, 55, "PILOT"},
        {253, 47, "ALT MAX"}, {253, 62, "ASI MAX"}, {331, 47, "VSI MIN"}, {331, 62, "VSI MAX"},
        {406, 47, "HOBBS"},   {406, 62, "MAINT"},
    };
    for (const Heading &h : kHeadings)
        gfx_text(h.x, h.y, h.text, 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
    gfx_hline(0, 462, 80, LABEL_GREY);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        // BACK returns to FLIGHT LOG with the cursor on VIEW FLIGHT LOG.
        menu_show(menu_flight_log, ROW_VIEW);
        break;
    case KEY_PLUS:
        // The offset stays within 0..199 with no wrap: PLUS stops at 199 and MINUS stops at 0.
        if (g_log_view_offset + 1 < FLIGHT_LOG_VIEW_ROWS)
            g_log_view_offset++;
        break;
    case KEY_MINUS:
        if (g_log_view_offset > 0)
            g_log_view_offset--;
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_flight_log_erase_confirm()
{
    MenuConfirm choice =
        menu_confirm("FLIGHT LOG", "ERASE FLIGHT LOG", "ARE YOU SURE YOU WANT TO", "ERASE THE FLIGHT LOG");
    // While no choice has been made, the screen stays up and nothing else changes.
    if (choice == MENU_CONFIRM_PENDING)
        return;
    if (choice == MENU_CONFIRM_YES) {
        // After erasing, the done message is shown, and it returns to FLIGHT LOG through
        // g_return_screen.
        log_flight_log_erase();
        g_return_screen = menu_flight_log;
        g_current_screen = scr_msg_done;
    } else {
        g_current_screen = menu_flight_log;
    }
    // Either way, the cursor lands back on the ERASE row.
    g_menu_pos = ROW_ERASE;
}
