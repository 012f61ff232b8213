/*
 * Draws two complete main pages from the current settings and live state. Each page clears the
 * screen, places the round airspeed, altimeter and vertical-speed gauges and the small readouts at
 * fixed positions, then fills the lower-left panel that g_vfr_panel selects. Wind, heading and the
 * compass-rose or G-meter choice each follow their own settings field. The engine variant uses a
 * narrower layout and finishes with a grey divider.
 */
#include "display/vfr_pages.h"

#include <cstdio>

#include "display/compass_rose.h"
#include "display/dial_gauges.h"
#include "display/engine_gauges.h"
#include "display/engine_page.h"
#include "display/flight_boxes.h"
#include "display/main_display.h"
#include "display/vfr_readouts.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/fuel_system.h"
#include "unitdata/settings.h"

namespace {

// Value column of the registration and CO rows; it is the same x that the shared panels use for
// their values.
constexpr int16_t VALUE_X = 115;

void grey_label(int16_t y, const char *text)
{
    ems_label(0, y, text, GFX_ALIGN_LEFT, LABEL_GREY);
}

// Registration and, with a CO detector fitted, its reading; crossed out while its link is down.
void page3_data_extras()
{
    const SettingsRecord &s = g_settings;
    grey_label(225, "Aircraft Reg:");
    // One byte larger than the field, so the bounded %.*s copy still prints a registration that
    // fills the whole field with no terminator.
    char reg[sizeof s.registration + 1];
    std::snprintf(reg, sizeof reg, "%.*s", int(sizeof s.registration), s.registration);
    ems_label(VALUE_X, 225, reg, GFX_ALIGN_LEFT, WHITE);
    if (s.co_monitor != 1)
        return;
    // gfx_text returns an x that becomes the right edge of the red cross drawn over the CO label.
    const int16_t end = gfx_text(0, 240, "CO PPM:", 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
    if (g_co_link_ok == 0)
        ins_red_cross(0, 242, end, 254);
    ins_co_box(VALUE_X, 240);
}

} // namespace

void scr_vfr_page()
{
    const SettingsRecord &s = g_settings;
    gfx_clear_screen();
    ins_asi_dial(87, 67);
    ins_tas_box(18, 120);
    ins_gs_box(15, 0);
    ins_altimeter_dial(393, 67);
    if (s.compass_display != 0)
        ins_heading_box(197, 170);
    ins_density_alt_box(165, 0);
    ins_vsi_dial(1, 240, 67);

    // Any nonzero panel value shows the data panel here, whereas the engine page maps only 1 to
    // it.
    if (g_vfr_panel == 0) {
        ins_times_panel();
    } else {
        ins_data_panel();
        page3_data_extras();
    }
    ins_gps_fix_label(450, 5);
    if (s.wind_display == 1) {
        ins_wind_calc(224, 205);
        ins_wind_draw(224, 240, 0);
    }
    if (s.nav_gforce_display == 0) {
        ins_compass_rose(320, 216);
        ins_nav_box(420, 165);
    } else {
        ins_g_meter(380, 217);
    }
}

void scr_vfr_engine_page()
{
    const SettingsRecord &s = g_settings;
    gfx_clear_screen();
    ins_asi_dial(87, 67);
    ins_tas_box(18, 120);
    ins_gs_box(15, 0);
    ins_altimeter_dial(267, 67);
    if (s.compass_display != 0)
        ins_heading_box(151, 0);
    ins_density_alt_box(178, 35);
    ins_vsi_dial(0, 267, 217);

    // Values above 2 draw no panel at all; case 2 moves the compass rose or the G meter into the
    // panel area.
    switch (g_vfr_panel) {
    case 0:
        ins_times_panel();
        break;
    case 1:
        ins_data_panel();
        if (ems_fuel_has_endurance()) {
            ems_endurance_rows(0, 225, "Fuel Endur:", VALUE_X, 240, "Fuel Range:", VALUE_X);
            ins_fuel_at_wpt(0, 255);
        }
        break;
    case 2:
        if (s.nav_gforce_display == 0) {
            ins_compass_rose(55, 216);
            ins_nav_box(155, 165);
        } else {
            ins_g_meter(100, 217);
        }
        break;
    default:
        break;
    }
    ins_gps_fix_label(317, 5);
    if (s.wind_display == 1) {
        ins_wind_calc(178, 85);
        ins_wind_draw(178, 120, 0);
    }
    // Grey divider down x 340, from row 0 to row 271.
    gfx_vline(0, 271, 340, LABEL_GREY);
}
