#include "display/quick_menus.h"

#include "display/alarm_banner.h"
#include "display/autopilot_popup.h"
#include "display/fuel_popups.h"
#include "display/main_display.h"
#include "display/minmax_page.h"
#include "display/popups.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/compass_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "nav/infopages.h"
#include "unitdata/autopilot.h"
#include "unitdata/fuel_system.h"
#include "unitdata/flight_log.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

QuickRow g_quick_menu_list[QUICK_MENU_MAX_ROWS];

namespace {

uint8_t s_row_count;   // rows of g_quick_menu_list in use

constexpr uint8_t OPEN_TIME = 20;   // slow ticks (seconds) an untouched menu stays open

const char *const kLabels[QR_KINDS] = {
    "MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "LEVEL PITCH",
    "REALIGN AHRS", "AP PREFLIGHT", "START FLIGHT", "MARK WAYPT", "TRANSPONDER", "FUEL TOTALS",
    "FUEL REFILL", "CRUISE MODE", "LEAN MODE", "WIG-WAG", "CHECKLISTS", "INFO PAGES", "EXIT",
};

void open_popup(ScreenFn popup)
{
    g_popup_screen = popup;
}

void open_bug_popup(ScreenFn popup)
{
    g_popup_screen = popup;
    g_menu_pos = 0;
}

void act_backlight() { open_popup(pop_backlight); }
void act_heading_bug() { open_bug_popup(pop_heading_bug); }
void act_altitude_bug() { open_bug_popup(pop_altitude_bug); }
void act_wigwag() { open_bug_popup(pop_wigwag); }
void act_cruise_mode() { open_popup(pop_cruise_mode); }
void act_lean_mode() { open_popup(pop_lean_mode); }
void act_minmax() { open_popup(pop_minmax); }
void act_fuel_totals() { open_popup(pop_fuel_totals); }
void act_exit() { g_popup_timeout = 0; }

void act_checklists()
{
    g_infolist_kind = INFOLIST_CHECKLISTS;
    sd_infolist_open();
}

void act_info_pages()
{
    g_infolist_kind = INFOLIST_INFO_PAGES;
    sd_infolist_open();
}

void act_fuel_refill()
{
    if (g_settings.tank1_mode == TANK_CALCULATED)
        pop_fuel_level_tank1_open();
    else if (g_settings.tank2_mode == TANK_CALCULATED)
        pop_fuel_level_tank2_open();
}

// The bank steps come first when there is a bank servo to test.
void act_ap_preflight()
{
    g_ap_preflight_step = g_settings.ap_bank_servo ? 0 : 4;
    open_popup(pop_ap_preflight);
}

void act_start_stop()
{
    log_start_stop_flight();
    g_popup_timeout = 0;
}

// A row without an action belongs to a window this unit does not have yet: its push is taken
// and nothing happens.
void (*const kActions[QR_KINDS])() = {
    pop_quick_menu_open_main_menu, // QR_MENU
    act_backlight,                 // QR_BACKLIGHT
    act_minmax,                    // QR_MINMAX
    pop_timer_open,                // QR_TIMER
    act_heading_bug,               // QR_HEADING_BUG
    act_altitude_bug,              // QR_ALTITUDE_BUG
    ahrs_level_pitch,              // QR_LEVEL_PITCH
    ahrs_realign,                  // QR_REALIGN_AHRS
    act_ap_preflight,              // QR_AP_PREFLIGHT
    act_start_stop,                // QR_START_STOP
    nav_mark_waypoint,             // QR_MARK_WAYPT
    pop_xpdr_squawk_open,          // QR_TRANSPONDER
    act_fuel_totals,               // QR_FUEL_TOTALS
    act_fuel_refill,               // QR_FUEL_REFILL
    act_cruise_mode,               // QR_CRUISE_MODE
    act_lean_mode,                 // QR_LEAN_MODE
    act_wigwag,                    // QR_WIGWAG
    act_checklists,                // QR_CHECKLISTS
    act_info_pages,                // QR_INFO_PAGES
    act_exit,                      // QR_EXIT
};

bool flight_row_shown() { return g_settings.flight_detect_auto == 0; }
bool ahrs_rows_shown() { return g_ahrs_present == 1; }
bool xpdr_row_shown() { return g_settings.xpdr_type != 0; }
bool flow_sender_on() { return g_settings.flow1_on == 1 || g_settings.flow2_on == 1; }

bool ap_preflight_shown()
{
    return (g_settings.ap_bank_servo || g_settings.ap_pitch_servo) && !ap_preflight_hidden();
}

// Manual level entry only exists for the fuel systems that keep tank contents.
bool fuel_refill_shown()
{
    return ems_fuel_has_endurance() && (g_settings.tank1_mode == TANK_CALCULATED || g_settings.tank2_mode == TANK_CALCULATED);
}

struct RowList {
    QuickRow *rows;
    uint8_t count;
    void add(QuickRow r, bool shown = true)
    {
        if (shown && count < QUICK_MENU_MAX_ROWS)
            rows[count++] = r;
    }
};

// The rows every menu shares at the top of its list, from the bug windows to the transponder.
void add_flight_rows(RowList &l)
{
    l.add(QR_HEADING_BUG);
    l.add(QR_ALTITUDE_BUG);
    l.add(QR_LEVEL_PITCH, ahrs_rows_shown());
    l.add(QR_REALIGN_AHRS, ahrs_rows_shown());
    l.add(QR_AP_PREFLIGHT, ap_preflight_shown());
    l.add(QR_START_STOP, flight_row_shown());
    l.add(QR_MARK_WAYPT);
    l.add(QR_TRANSPONDER, xpdr_row_shown());
}

ScreenFn menu_of_page(uint8_t page)
{
    switch (page) {
    case 1: return pop_quick_menu_ems;
    case 3:
    case 4: return pop_quick_menu_mode34;
    case 5: return pop_quick_menu_engine;
    case 6:
    case 7: return pop_quick_menu_short;
    case 8: return pop_quick_menu_checklist;
    default: return pop_quick_menu_std;
    }
}

// One frame of the open menu: frame, rows bottom up, the row under the cursor acting on a push,
// then the rotary moving the cursor round the rows.
void quick_menu_frame()
{
    uint8_t rows = s_row_count;
    if (rows == 0) {
        g_popup_timeout = 0;
        return;
    }
    if (g_menu_pos >= rows)
        g_menu_pos = uint8_t(rows - 1);

    // Rows are 18 pixels apart; the longest lists close up so that the frame stays on screen.
    int16_t pitch = rows * 18 <= 257 ? 18 : int16_t(257 / rows);
    gfx_fill_rect(351, int16_t(258 - pitch * rows), 478, 270, BLACK);
    gfx_draw_rect(350, int16_t(257 - pitch * rows), 479, 271, WHITE);

    for (uint8_t r = 0; r < rows; r++) {
        QuickRow row = g_quick_menu_list[r];
        gfx_text(360, int16_t(247 - pitch * r), pop_quick_menu_label(row), 0, 8, 1, r == g_menu_pos ? RED : WHITE);
        if (g_key_event == KEY_PUSH && g_menu_pos == r) {
            g_popup_timeout = OPEN_TIME;
            g_key_event = KEY_NONE;
            if (kActions[row])
                kActions[row]();
        }
    }

    // '+' steps towards the bottom row, '-' towards the top
    if (g_key_event == KEY_PLUS || g_key_event == KEY_MINUS) {
        g_popup_timeout = OPEN_TIME;
        g_menu_pos = menu_cycle(g_menu_pos, rows, g_key_event == KEY_MINUS);
    }
    g_key_event = KEY_NONE;
}

} // namespace

uint8_t pop_quick_menu_build(uint8_t page, QuickRow *rows)
{
    RowList l{rows, 0};
    l.add(QR_MENU);
    l.add(QR_BACKLIGHT);
    l.add(QR_MINMAX);
    ScreenFn menu = menu_of_page(page);
    if (menu == pop_quick_menu_std) {
        l.add(QR_TIMER);
        add_flight_rows(l);
    } else if (menu == pop_quick_menu_ems) {
        l.add(QR_TIMER);
        l.add(QR_FUEL_TOTALS, flow_sender_on());
        l.add(QR_FUEL_REFILL, fuel_refill_shown());
        add_flight_rows(l);
    } else if (menu == pop_quick_menu_mode34) {
        l.add(QR_TIMER);
        l.add(QR_FUEL_TOTALS, page == 4 && flow_sender_on());
        l.add(QR_FUEL_REFILL, page == 4 && fuel_refill_shown());
        l.add(QR_HEADING_BUG);
        l.add(QR_START_STOP, flight_row_shown());
        l.add(QR_MARK_WAYPT);
    } else if (menu == pop_quick_menu_engine) {
        l.add(QR_TIMER);
        l.add(QR_FUEL_TOTALS, flow_sender_on());
        l.add(QR_CRUISE_MODE, g_settings.egt_channels != 0 || g_settings.cht_channels != 0);
        l.add(QR_LEAN_MODE, g_settings.egt_channels != 0);
        l.add(QR_FUEL_REFILL, fuel_refill_shown());
        l.add(QR_START_STOP, flight_row_shown());
        l.add(QR_MARK_WAYPT);
    } else if (menu == pop_quick_menu_short) {
        l.add(QR_START_STOP, flight_row_shown());
        l.add(QR_MARK_WAYPT);
        l.add(QR_WIGWAG, page == 6);
    } else {
        l.add(QR_CHECKLISTS);
        l.add(QR_INFO_PAGES);
        l.add(QR_START_STOP, flight_row_shown());
        l.add(QR_MARK_WAYPT);
    }
    l.add(QR_EXIT);
    return l.count;
}

const char *pop_quick_menu_label(QuickRow row)
{
    if (row == QR_START_STOP && g_flight_running)
        return "STOP FLIGHT";
    return row < QR_KINDS ? kLabels[row] : "";
}

void pop_quick_menu_open()
{
    uint8_t page = g_main_page_index;
    s_row_count = pop_quick_menu_build(page, g_quick_menu_list);
    g_quick_menu_rows = s_row_count;
    g_menu_pos = uint8_t(s_row_count - 1);
    g_popup_screen = menu_of_page(page);
    g_popup_timeout = OPEN_TIME;
}

void pop_quick_menu_std() { quick_menu_frame(); }
void pop_quick_menu_ems() { quick_menu_frame(); }
void pop_quick_menu_mode34() { quick_menu_frame(); }
void pop_quick_menu_engine() { quick_menu_frame(); }
void pop_quick_menu_short() { quick_menu_frame(); }
void pop_quick_menu_checklist() { quick_menu_frame(); }

void pop_quick_menu_open_main_menu()
{
    g_popup_timeout = 0;
    // A compass calibration in flight goes straight to its set-up page, on the row that ends it
    // while the compass settings still offer it.
    if (g_compass_cal_active == 0) {
        menu_open(menu_main);
    } else {
        menu_open(menu_compass_setup);
        g_menu_pos = menu_compass_row_of(COMPASS_ROW_IN_FLIGHT_CAL);
    }
}
