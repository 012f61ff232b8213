/*
 * Formats single flight and system values into labelled boxes, and builds two stacked panels for
 * the VFR pages. Each box writes its value with snprintf into a small stack buffer and draws it
 * with the ems_ label or value-box helpers. The panels step 15 rows down from y 165, with a grey
 * label at x 0 and the value at x 115. Unit suffixes are placed from g_text_x1, so each is drawn
 * only after its value.
 */
#include "display/vfr_readouts.h"

#include <cstdio>

#include "display/engine_gauges.h"
#include "display/flight_boxes.h"
#include "display/fuel_widgets.h"
#include "display/main_display.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "nav/nav_state.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/flight_log.h"
#include "unitdata/fuel_system.h"
#include "unitdata/gps.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

constexpr int16_t LABEL_X = 0, VALUE_X = 115, ROW = 15;
// Indexed by SettingsRecord.pressure_unit: 0 is millibars and 1 is inches of mercury.
const char PRESSURE_TEXTS[2][7] = {"mb", "\"Hg"};

// White value; highlighted on rows y + 1 .. y + 15 outside its alarm (red, blinking) or caution.
void value(int16_t x, int16_t y, const char *text, bool alarm, bool caution = false)
{
    ems_value_box(x, y, text, 8, GFX_ALIGN_LEFT, int16_t(y + 1), int16_t(y + 15), 2, alarm, caution);
}

void label(int16_t y, const char *text)
{
    ems_label(LABEL_X, y, text, GFX_ALIGN_LEFT, LABEL_GREY);
}

} // namespace

void ins_gps_fix_label(int16_t x, int16_t y)
{
    if (g_gps_fix == 2)
        ems_label(x, y, "2D", GFX_ALIGN_LEFT, WHITE);
    else if (g_gps_fix == 3)
        ems_label(x, y, "3D", GFX_ALIGN_LEFT, WHITE);
    else
        ems_label(x, y, "AQ", GFX_ALIGN_LEFT, RED);
}

void ins_volts_box(int16_t x, int16_t y)
{
    const SettingsRecord &s = g_settings;
    char text[16];
    // g_volts is held in tenths of a volt, so 138 prints as 13.8.
    std::snprintf(text, sizeof text, "%.1f", g_volts * 0.1);
    // Unlike the other readouts, the caution box blinks too.
    const bool caution = g_volts < s.volts_low_caution || g_volts > s.volts_high_caution;
    // The alarm comes from ems_outside against the alarm limits. The caution uses the separate
    // caution limits and shows only on frames where g_blink is 1.
    value(x, y, text, ems_outside(g_volts, s.volts_low_alarm, s.volts_high_alarm), caution && g_blink == 1);
}

void ins_co_box(int16_t x, int16_t y)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_sensor_co_ppm);
    value(x, y, text, (g_alarm_flags & ALARM_CO) != 0);
}

void ins_heading_box(int16_t x, int16_t y)
{
    const SettingsRecord &s = g_settings;
    gfx_draw_rect(x, y, int16_t(x + 53), int16_t(y + 24), LABEL_GREY);
    char text[16];
    // Three digits with leading zeros, so 7 shows as 007. heading_mode 1 picks g_heading and any
    // other value picks g_heading_mag.
    std::snprintf(text, sizeof text, "%03d", s.heading_mode == 1 ? g_heading : g_heading_mag);
    // With compass_display 2 the number is magenta and is crossed out while GPS is not valid.
    // Other modes cross it out when no compass is present.
    const bool track = s.compass_display == 2;
    gfx_text_fixed(int16_t(x + 4), int16_t(y + 2), text, 0, 20, track ? MAGENTA : WHITE);
    if (track ? g_gps_valid == 0 : g_compass_present == 0)
        ins_red_cross(x, y, int16_t(x + 53), int16_t(y + 24));
}

void ins_tas_box(int16_t x, int16_t y)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_tas);
    ems_label(x, y, "TAS", GFX_ALIGN_CENTRE, LABEL_GREY);
    ems_label(x, int16_t(y + 15), text, GFX_ALIGN_CENTRE, WHITE);
}

void ins_gs_box(int16_t x, int16_t y)
{
    char text[16];
    // Ground speed is shown only while g_gps_valid is exactly 1; otherwise dashes appear.
    if (g_gps_valid == 1)
        std::snprintf(text, sizeof text, "%d", g_gps_speed);
    else
        std::snprintf(text, sizeof text, "---");
    ems_label(x, y, "GS", GFX_ALIGN_CENTRE, LABEL_GREY);
    ems_label(x, int16_t(y + 15), text, GFX_ALIGN_CENTRE, WHITE);
}

void ins_density_alt_box(int16_t x, int16_t y)
{
    char text[16];
    // Density altitude is shown only while OAT lies strictly between -100 and 100; outside that
    // range dashes replace it.
    if (g_oat_c > -100 && g_oat_c < 100)
        std::snprintf(text, sizeof text, "%ld", long(g_density_alt));
    else
        std::snprintf(text, sizeof text, "-----");
    ems_label(x, y, "DA", GFX_ALIGN_CENTRE, LABEL_GREY);
    ems_label(x, int16_t(y + 15), text, GFX_ALIGN_CENTRE, WHITE);
}

void ins_fuel_at_wpt(int16_t x, int16_t y)
{
    if (g_goto_active != 1)
        return;
    ems_label(x, y, g_main_page_index == 5 ? "FUEL AT WPT:" : "Fuel at WPT:", GFX_ALIGN_LEFT, LABEL_GREY);
    char text[16];
    if (g_fuel_endurance == FUEL_NOT_AVAILABLE)
        std::snprintf(text, sizeof text, "---");
    else
        std::snprintf(text, sizeof text, "%ld", long(g_fuel_at_destination));
    // Highlighted as an alarm when the fuel left at the waypoint is negative.
    value(int16_t(x + VALUE_X), y, text, g_fuel_at_destination < 0);
    // Starts empty; ems_append_fuel_unit adds the fuel unit's text.
    char unit[4] = "";
    ems_append_fuel_unit(unit);
    // g_text_x1 is read after the value box is drawn, and the unit goes 2 pixels to the right of
    // it.
    ems_label(int16_t(g_text_x1 + 2), y, unit, GFX_ALIGN_LEFT, LABEL_GREY);
}

void ins_times_panel()
{
    char text[24];
    label(165, "Flight Time:");
    ins_format_flight_time(text);
    value(VALUE_X, 165, text, false);

    label(180, "Zulu Time:");
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", g_utc_time.hour, g_utc_time.minute, g_utc_time.second);
    value(VALUE_X, 180, text, false);

    label(195, "Local Time:");
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", g_local_time.hour, g_local_time.minute, g_local_time.second);
    value(VALUE_X, 195, text, false);

    label(210, "Timer:");
    ins_format_stopwatch(text);
    value(VALUE_X, 210, text, false);

    label(225, "Hobbs:");
    ins_format_hobbs(text);
    value(VALUE_X, 225, text, false);

    label(240, "Maintenance:");
    std::snprintf(text, sizeof text, "%d", g_maint_timer);
    // Of the seven rows, only the maintenance and airframe timers can show an alarm, decided by
    // ins_timer_expired against their minute limits.
    value(VALUE_X, 240, text, ins_timer_expired(g_maint_timer, g_maint_minutes));

    label(255, "Airframe:");
    std::snprintf(text, sizeof text, "%d", g_airframe_timer);
    value(VALUE_X, 255, text, ins_timer_expired(g_airframe_timer, g_airframe_minutes));
}

void ins_data_panel()
{
    const SettingsRecord &s = g_settings;
    char text[24];
    // Rows start at 165 and step by ROW, giving 165, 180, 195 and 210.
    int16_t y = 165;

    label(y, "Volts:");
    ins_volts_box(VALUE_X, y);
    ems_label(int16_t(g_text_x1 + 5), y, "V", GFX_ALIGN_LEFT, LABEL_GREY);

    y = int16_t(y + ROW);
    label(y, "OAT:");
    ins_format_oat(text);
    value(VALUE_X, y, text, ins_oat_alarm());
    ems_label(int16_t(g_text_x1 + 5), y, ems_pick(TEMP_UNIT_TEXTS, s.oat_unit), GFX_ALIGN_LEFT, LABEL_GREY);

    y = int16_t(y + ROW);
    // A zero or falling g_vsi labels the ratio as glide and a positive one as climb. g_glide_ratio
    // is in tenths, so 85 prints as 8.5.
    label(y, g_vsi <= 0 ? "Glide Ratio:" : "Climb Ratio:");
    std::snprintf(text, sizeof text, "%.1f", g_glide_ratio * 0.1);
    value(VALUE_X, y, text, false);

    y = int16_t(y + ROW);
    label(y, "Barometer:");
    // pressure_unit 1 scales to inches of mercury, and any other value divides by 1000. A reading
    // of 1013250 therefore shows as 29.92 or as 1013.
    if (s.pressure_unit == 1)
        std::snprintf(text, sizeof text, "%.2f", g_static_pressure * 0.0000295307562827);
    else
        std::snprintf(text, sizeof text, "%u", unsigned(g_static_pressure / 1000));
    value(VALUE_X, y, text, false);
    ems_label(int16_t(g_text_x1 + 5), y, ems_pick(PRESSURE_TEXTS, s.pressure_unit), GFX_ALIGN_LEFT, LABEL_GREY);
}
