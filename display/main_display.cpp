#include "display/main_display.h"

#include "display/alarm_banner.h"
#include "display/autopilot_popup.h"
#include "display/compass_rose.h"
#include "display/elec_page.h"
#include "display/engine_page.h"
#include "display/flight_pages.h"
#include "display/gps_page.h"
#include "display/quick_menus.h"
#include "display/screen.h"
#include "display/vfr_pages.h"
#include "gfx/draw.h"
#include "nav/goto_list.h"
#include "nav/infopages.h"
#include "nav/route_activation.h"
#include "nav/routes.h"
#include "unitdata/air_data.h"
#include "unitdata/autopilot.h"
#include "unitdata/engine.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

uint8_t g_main_page_index;
uint8_t g_quick_menu_rows;
uint8_t g_vfr_panel;

namespace {

// Altimeter-setting limits, exclusive: from 1013 hPa in whole steps the setting spans 941..1079.
constexpr uint32_t QNH_UPPER = 1080250;
constexpr uint32_t QNH_LOWER = 940250;
constexpr uint32_t QNH_STEP_HPA = 1000;
constexpr uint32_t QNH_STEP_INHG = 338;   // about 0.01 inHg

// The first enabled page from g_main_page_index on, stepping by `direction`; a page index from
// outside (a runner poke) is brought into range before the enable table is read.
void to_enabled_page(int direction)
{
    const int page = g_main_page_index % MAIN_PAGES;
    for (int k = 0; k < MAIN_PAGES; k++) {
        const int candidate = (page + direction * k + MAIN_PAGES) % MAIN_PAGES;
        if (g_settings.page_enabled[candidate] == 1) {
            g_main_page_index = uint8_t(candidate);
            return;
        }
    }
}

void draw_page()
{
    switch (g_main_page_index) {
    case 0:
        scr_pfd_full();
        break;
    case 1:
        scr_pfd_split();
        ems_engine_strip();
        break;
    case 2:
        scr_pfd_split();
        ins_compass_rose(410, 80);
        ins_nav_box(410, 150);
        break;
    case 3:
        scr_vfr_page();
        break;
    case 4:
        scr_vfr_engine_page();
        ems_engine_strip();
        break;
    case 5:
        scr_engine_page();
        break;
    case 6:
        scr_elec_page();
        break;
    case 7:
        scr_gps_page();
        break;
    case 8:
        scr_info_display();
        break;
    default:
        gfx_clear_screen();   // a page index from outside the nine
        break;
    }
}

void draw_overlays()
{
    if (g_compass_cal_active == 1)
        ahrs_compass_cal_box();
    if (g_popup2_timeout && g_popup2_screen)
        g_popup2_screen();
    if (g_popup_timeout && g_popup_screen)
        g_popup_screen();
    if (g_alarms_active == 1)
        alarm_banner();
    else
        g_alarm_led = 0;   // with alarms off no alarm is shown, so the lamp goes out
    if (g_ap_fault_active)
        ap_message_banner();
    else if (g_ap_advisory_active && g_settings.ap_pitch_servo)
        ap_vertical_advisory();
}

// The engine graphs of pages 1 and 4 start afresh when the page is reached from the side away from
// the other graph page: lean-find and cruise end on key 5 landing on page 1 or 3 and on key 1 landing
// on page 2 or 4, and carry over on every other step. The highlighted EGT and CHT channels always go
// back to the first of each.
void page_changed(uint8_t clears_a, uint8_t clears_b)
{
    hal_idle_hook();
    if (g_main_page_index == clears_a || g_main_page_index == clears_b) {
        g_cruise_mode = 0;
        g_lean_mode = 0;
        g_strip_shows_cht = 0;
    }
    g_egt_scan_index = 0;
    g_cht_scan_index = g_settings.egt_channels;
}

void page_back()
{
    g_main_page_index = g_main_page_index == 0 ? MAIN_PAGES - 1 : uint8_t(g_main_page_index - 1);
    scr_page_prev_enabled();
    page_changed(2, 4);
}

void page_forward()
{
    g_main_page_index = g_main_page_index >= MAIN_PAGES - 1 ? 0 : uint8_t(g_main_page_index + 1);
    scr_page_next_enabled();
    page_changed(1, 3);
}

void qnh_step(bool up)
{
    uint32_t step = g_settings.pressure_unit == 1 ? QNH_STEP_INHG : QNH_STEP_HPA;
    if (up) {
        if (g_qnh + step < QNH_UPPER)
            g_qnh += step;
    } else if (g_qnh > QNH_LOWER + step) {
        g_qnh -= step;
    }
}

void checklist_step(bool up)
{
    if (up) {
        if (g_checklist_scroll + 1 < g_checklist_count)
            g_checklist_scroll++;
    } else if (g_checklist_scroll > 0) {
        g_checklist_scroll--;
    }
}

void rotary(bool up)
{
    if (g_main_page_index <= 4)
        qnh_step(up);
    else if (g_main_page_index == 6)
        scr_elec_select_step(up);
    else if (g_main_page_index == 8)
        checklist_step(up);
}

// Only a unit with a servo has an autopilot to show.
void open_autopilot()
{
    if (!g_settings.ap_bank_servo && !g_settings.ap_pitch_servo)
        return;
    g_ap_fail_reason = AP_OK;
    g_popup_timeout = 10;
    g_popup_screen = pop_autopilot;
}

void handle_key()
{
    switch (g_key_event) {
    case KEY_SOFT1:
        page_back();
        break;
    case KEY_SOFT5:
        page_forward();
        break;
    case KEY_SOFT2:
        g_route_edit_mode = 0;
        if (g_main_page_index == 6)
            scr_elec_circuit_key(KEY_SOFT2);
        else if (g_sd_card_mounted == 1)
            nav_goto_list_open(g_current_screen);
        break;
    case KEY_SOFT4:
        if (g_main_page_index <= 2)
            open_autopilot();
        else if (g_main_page_index == 3)
            g_vfr_panel = g_vfr_panel == 0 ? 1 : 0;
        else if (g_main_page_index == 4)
            g_vfr_panel = g_vfr_panel >= 2 ? 0 : uint8_t(g_vfr_panel + 1);
        else if (g_main_page_index == 6)
            scr_elec_circuit_key(KEY_SOFT4);
        break;
    case KEY_PLUS:
        rotary(true);
        break;
    case KEY_MINUS:
        rotary(false);
        break;
    case KEY_PUSH:
        pop_quick_menu_open();
        break;
    case KEY_SOFT3:
        if (g_main_page_index == 6)
            scr_elec_circuit_key(KEY_SOFT3);
        else
            nav_routes_open();
        break;
    default:
        break;
    }
}

} // namespace

void scr_page_prev_enabled()
{
    to_enabled_page(-1);
}

void scr_page_next_enabled()
{
    to_enabled_page(1);
}

void scr_main_display()
{
    draw_page();
    draw_overlays();
    if (g_key_event == KEY_NONE)
        return;
    handle_key();
    g_key_event = KEY_NONE;
}
