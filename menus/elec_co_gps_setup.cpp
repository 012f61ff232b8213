/*
 * Draws the ELEC SYSTEM, CO MONITOR and GPS set-up pages. Each call clamps or resets the shared
 * cursor, draws from g_settings and the values the connected devices report, then handles one
 * g_key_event and clears it. Switching on a device that uses a serial link claims its port with
 * cfg_serial_port_take. Some rows appear only for certain choices, so each page works out its row
 * count before drawing.
 */
#include "menus/elec_co_gps_setup.h"

#include <cstdio>

#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/elec_link.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

constexpr int16_t INFO_X = 0;

constexpr uint8_t ELEC_VPX = 1;
constexpr uint8_t CO_GUARDIAN = 1;
constexpr uint8_t CO_ROWS_ON = 2;
constexpr uint8_t CO_ROW_RESET = 1;
constexpr uint8_t GPS_INTERNAL = 0;
constexpr uint8_t GPS_BAUD_9600 = 3;   // what the internal receiver talks at
constexpr uint8_t GPS_ROWS = 5;
constexpr uint8_t GPS_ROWS_NMEA = 6;
constexpr uint8_t LATLON_FORMATS = 3;
constexpr uint8_t CDI_SCALES = 4;
// The ten entries of kBaudRate; both the GPS and the NMEA baud indices cycle over them.
constexpr uint8_t BAUD_RATES = 10;

const char *const kElecSystem[] = {"NONE", "VERTICAL POWER VP-X"};
const char *const kElecModel[] = {"", "GEN-1", "PRO", "SPORT"};
const char *const kCoMonitor[] = {"NONE", "CO GUARDIAN"};
const char *const kLatlonFormat[LATLON_FORMATS] = {"d\xB0m.mmm", "d\xB0m's.s", "d.dddd\xB0"};
const char *const kCdiScale[CDI_SCALES] = {"1", "2", "5", "10"};
const char *const kDistanceUnit[] = {"sm", "km", "nm"};
const char *const kGpsSource[] = {"INTERNAL", "EXTERNAL"};
const char *const kBaudRate[BAUD_RATES] = {"1200",  "2400",  "4800",  "9600",  "14400",
                                          "19200", "28800", "38400", "57600", "115200"};

void info_line(int16_t y, const char *text)
{
    gfx_text(INFO_X, y, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
}

void gps_edit(uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    switch (row) {
    case 0: s.latlon_format = menu_cycle(s.latlon_format, LATLON_FORMATS, up); break;
    case 1: s.cdi_display = menu_toggle(s.cdi_display); break;
    case 2: s.cdi_scale = menu_cycle(s.cdi_scale, CDI_SCALES, up); break;
    case 3:
        s.gps_source = menu_toggle(s.gps_source);
        // Choosing the internal GPS forces its baud index back to 9600 (index 3), so it matches
        // the receiver.
        if (s.gps_source == GPS_INTERNAL)
            s.gps_baud = GPS_BAUD_9600;
        break;
    // Row 4 is the baud rate for an external source and the NMEA output switch for the internal
    // one, the same as menu_gps_setup draws it.
    case 4:
        if (s.gps_source != GPS_INTERNAL) {
            s.gps_baud = menu_cycle(s.gps_baud, BAUD_RATES, up);
        } else {
            s.nmea_out_enabled = menu_toggle(s.nmea_out_enabled);
            if (s.nmea_out_enabled)
                cfg_serial_port_take(PORT_NMEA);
        }
        break;
    // The NMEA baud row exists only with the internal source and NMEA output on.
    case 5: s.nmea_out_baud = menu_cycle(s.nmea_out_baud, BAUD_RATES, up); break;
    default: break;
    }
}

} // namespace

void menu_elec_setup()
{
    SettingsRecord &s = g_settings;
    // The page has only one row, so the cursor is always row 0.
    g_menu_pos = 0;
    menu_header("", "ELEC SYSTEM SETUP");
    menu_line(0, "SYSTEM: ", menu_choice(kElecSystem, s.elec_system));
    if (s.elec_system == ELEC_VPX) {
        char text[40];
        // The hardware model reported by the VP-X selects a kElecModel text; index 0 gives an
        // empty name.
        std::snprintf(text, sizeof text, "HARDWARE: VP-X %s", menu_choice(kElecModel, g_elec_hw_model));
        info_line(212, text);
        std::snprintf(text, sizeof text, "SOFTWARE VER: %d.%d", g_elec_sw_major, g_elec_sw_minor);
        info_line(230, text);
    }
    menu_scrollbar(g_menu_pos, 1);
    menu_softkeys(MENU_KEYS_BACK);

    if (g_key_event == KEY_SOFT1) {
        menu_leave();
    } else if (g_key_event == KEY_SOFT2) {
        menu_enter(MAIN_MENU_ELEC_ENTRY);
    } else if (g_key_event == KEY_PUSH) {
        g_menu_edit = menu_toggle(g_menu_edit);
    } else if (menu_value_key()) {
        s.elec_system = menu_toggle(s.elec_system);
        if (s.elec_system == ELEC_VPX)
            cfg_serial_port_take(PORT_ELEC);
        // The electrical page is there exactly while the system is.
        s.page_enabled[ELEC_PAGE] = s.elec_system == ELEC_VPX ? 1 : 0;
    }
    g_key_event = KEY_NONE;
}

void menu_co_monitor_setup()
{
    SettingsRecord &s = g_settings;
    const bool on = s.co_monitor == CO_GUARDIAN;
    // The RESET row exists only while CO GUARDIAN is selected.
    const uint8_t rows = on ? CO_ROWS_ON : 1;
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    menu_header("", "CO MONITOR SETUP");
    menu_line(0, "CO MONITOR: ", menu_choice(kCoMonitor, s.co_monitor));
    menu_scrollbar(g_menu_pos, rows);
    if (on) {
        menu_action_line(CO_ROW_RESET, "RESET CO GUARDIAN");
        char text[40];
        info_line(176, g_co_unit_fault == 0 ? "STATUS: UNIT OK" : "STATUS: UNIT FAIL");
        std::snprintf(text, sizeof text, "MODEL: %s", g_co_model);
        info_line(194, text);
        std::snprintf(text, sizeof text, "SOFTWARE VER: %s", g_co_version);
        info_line(212, text);
        std::snprintf(text, sizeof text, "SERIAL NUMBER: %s", g_co_serial);
        info_line(230, text);
    }
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1: menu_leave(); break;
    case KEY_SOFT2: menu_enter(MAIN_MENU_CO_ENTRY); break;
    case KEY_PUSH:
        // The done box is set up first, and then the reset is asked of the monitor.
        if (g_menu_pos == CO_ROW_RESET) {
            g_return_screen = menu_co_monitor_setup;
            g_current_screen = scr_msg_done;
            hal_co_monitor_reset();
        } else {
            g_menu_edit = menu_toggle(g_menu_edit);
        }
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // Edit mode can only be entered on row 0, because PUSH on row 1 resets instead. A toggle
        // that removes row 1 therefore never leaves the cursor on a missing row.
        if (g_menu_edit) {
            s.co_monitor = menu_toggle(s.co_monitor);
            if (s.co_monitor == CO_GUARDIAN)
                cfg_serial_port_take(PORT_CO);
        } else if (on) {
            g_menu_pos = menu_cycle(g_menu_pos, CO_ROWS_ON, g_key_event == KEY_PLUS);
        }
        break;
    default: break;
    }
    g_key_event = KEY_NONE;
}

// Six rows only with the internal GPS and NMEA output on, which adds NMEA BAUD RATE.
uint8_t menu_gps_rows()
{
    const SettingsRecord &s = g_settings;
    return s.gps_source == GPS_INTERNAL && s.nmea_out_enabled ? GPS_ROWS_NMEA : GPS_ROWS;
}

void menu_gps_setup()
{
    const SettingsRecord &s = g_settings;
    const uint8_t rows = menu_gps_rows();
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    menu_header("", "GPS SETUP");
    char scale[16];
    // The scale text joins the scale with a distance unit chosen by speed_unit; for example, scale
    // 2 and speed_unit 2 give "5nm".
    std::snprintf(scale, sizeof scale, "%s%s", menu_choice(kCdiScale, s.cdi_scale),
                  menu_choice(kDistanceUnit, s.speed_unit));
    menu_line(0, "POSITION FORMAT: ", menu_choice(kLatlonFormat, s.latlon_format));
    menu_line(1, "EFIS CDI DISPLAY: ", menu_choice(MENU_OFF_ON, s.cdi_display));
    menu_line(2, "CDI SCALE: ", scale);
    menu_line(3, "GPS: ", menu_choice(kGpsSource, s.gps_source));
    if (s.gps_source != GPS_INTERNAL)
        menu_line(4, "GPS BAUD RATE: ", menu_choice(kBaudRate, s.gps_baud));
    else
        menu_line(4, "NMEA OUTPUT: ", menu_choice(MENU_OFF_ON, s.nmea_out_enabled));
    if (rows == GPS_ROWS_NMEA)
        menu_line(5, "NMEA BAUD RATE: ", menu_choice(kBaudRate, s.nmea_out_baud));
    menu_scrollbar(g_menu_pos, rows);
    menu_softkeys(MENU_KEYS_BACK);

    if (g_key_event == KEY_SOFT1)
        menu_leave();
    else if (g_key_event == KEY_SOFT2)
        menu_enter(MAIN_MENU_GPS_ENTRY);
    else if (menu_value_or_cursor_keys(rows))
        gps_edit(g_menu_pos, g_key_event == KEY_PLUS);
    g_key_event = KEY_NONE;
}
