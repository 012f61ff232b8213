/*
 * Draws main page 7 from the receiver globals and formats the GPS texts that other screens reuse.
 * scr_gps_page clears the screen and draws three blocks in turn: the information column on the
 * left, then the sky plot and the signal bars on the right. If no receiver data has been seen, it
 * overlays a red cross. The sky plot and the bars walk the same g_gps_sats slots, capped at
 * twelve, and colour a satellite green when its id appears in g_gps_fix_sat_ids.
 */
#include "display/gps_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "display/flight_boxes.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "unitdata/gps.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"

namespace {

constexpr uint8_t FONT_TITLE = 10, FONT_TEXT = 8;
constexpr int SATS_SHOWN = 12;   // the page has room for twelve satellites

// Indexed by month number 1 to 12; entry 0 serves as the fallback for an out-of-range month.
const char MONTH_NAMES[13][5] = {"JAN", "JAN", "FEB", "MAR", "APR", "MAY", "JUNE",
                                 "JULY", "AUG", "SEPT", "OCT ", "NOV", "DEC"};

// Degrees, minutes and seconds come from one rounded count, so the minutes never read 60.
void format_position(float degrees, char *buffer, char positive, char negative, bool three_digit_degrees)
{
    // The hemisphere letter comes from the sign before the magnitude is taken, so -0.5 latitude
    // begins with 'S'.
    buffer[0] = degrees >= 0 ? positive : negative;
    double v = std::fabs(degrees);
    // The negated test also catches NaN, which fails every comparison.
    if (!(v <= 360))
        v = 0;   // no position the unit can hold, shown as none
    char *out = buffer + 1;
    const size_t room = GPS_POSITION_TEXT_SIZE - 1;
    const int width = three_digit_degrees ? 3 : 2;
    switch (g_settings.latlon_format) {
    case 1: {
        // For example, 12.5 degrees is 4500000 hundredths, giving 12 degrees, 30 minutes and 00.00
        // seconds; a value just under a whole second rounds up into it instead of printing 60.
        const unsigned hundredths = unsigned(std::lround(v * 360000));   // of a second of arc
        std::snprintf(out, room, "%0*u\xB0%02u'%02u.%02u", width, hundredths / 360000 % 1000, hundredths / 6000 % 60,
                      hundredths / 100 % 60, hundredths % 100);
        break;
    }
    case 2: {
        const unsigned units = unsigned(std::lround(v * 100000));   // of 1e-5 degree
        std::snprintf(out, room, "%0*u.%05u\xB0", width, units / 100000 % 1000, units % 100000);
        break;
    }
    default: {
        // For example, 12.5 degrees gives 750000 thousandths, printed as 12 degrees and 30.000
        // minutes; the % 1000 keeps the degrees to three digits.
        const unsigned thousandths = unsigned(std::lround(v * 60000));   // of a minute of arc
        std::snprintf(out, room, "%0*u\xB0%02u.%03u", width, thousandths / 60000 % 1000, thousandths / 1000 % 60,
                      thousandths % 1000);
        break;
    }
    }
}

// A block title centred on x between two rules through its middle row.
void title(int16_t x, int16_t y, const char *text, int16_t left0, int16_t left1, int16_t right0, int16_t right1)
{
    // Both rules run through row y + 10, beside the title text.
    gfx_hline(left0, left1, int16_t(y + 10), LABEL_GREY);
    gfx_text(x, y, text, 0, FONT_TITLE, GFX_ALIGN_CENTRE, LABEL_GREY);
    gfx_hline(right0, right1, int16_t(y + 10), LABEL_GREY);
}

void info_row(int16_t y, const char *label, const char *value)
{
    gfx_text(0, y, label, 0, FONT_TEXT, GFX_ALIGN_LEFT, LABEL_GREY);
    gfx_text(157, y, value, 0, FONT_TEXT, GFX_ALIGN_LEFT, WHITE);
}

uint8_t speed_unit()
{
    return g_settings.speed_unit < 3 ? g_settings.speed_unit : 0;
}

bool in_fix(uint8_t id)
{
    // Slot id 0 marks an empty satellite slot, so it never counts as in the fix even when the fix
    // list holds zeros.
    if (id == 0)
        return false;
    for (int i = 0; i < SATS_SHOWN; i++)
        if (g_gps_fix_sat_ids[i] == id)
            return true;
    return false;
}

int sats_shown()
{
    return std::min<int>(g_gps_sats_in_view, SATS_SHOWN);
}

void sun_text(char *buffer, size_t size)
{
    if (g_gps_valid != 1) {
        std::snprintf(buffer, size, "--:--/--:--");
        return;
    }
    // Where the sun does not rise or set that day its time stays dashed.
    char rise[GPS_SUN_TEXT_SIZE] = "--:--", set[GPS_SUN_TEXT_SIZE] = "--:--";
    // Each event is formatted right after its own gps_sunrise_sunset call, because both calls
    // leave their result in the shared g_sun_event_hours.
    if (gps_sunrise_sunset(1))
        gps_format_sun_time(g_sun_event_hours, rise);
    if (gps_sunrise_sunset(0))
        gps_format_sun_time(g_sun_event_hours, set);
    std::snprintf(buffer, size, "%s/%s", rise, set);
}

// The receiver's accuracy in feet, or as stored with km/h.
void append_accuracy(char *buffer, size_t size, int32_t value, bool last)
{
    // The value is multiplied by 3.28084 unless the speed unit is 1. For example, 305 becomes
    // about 1000.7 and prints ">999". A trailing slash separates it from the next value unless it
    // is last.
    const double a = speed_unit() == 1 ? value : value * 3.28084;
    const size_t used = std::strlen(buffer);
    if (a <= 999)
        std::snprintf(buffer + used, size - used, last ? "%.0f" : "%.0f/", a);
    else
        std::snprintf(buffer + used, size - used, last ? ">999" : ">999/");
}

} // namespace

void gps_format_sun_time(float hours, char *buffer)
{
    // The negated test rejects NaN as well as times two days or more away.
    if (!(std::fabs(hours) < 48)) {
        std::snprintf(buffer, GPS_SUN_TEXT_SIZE, "--:--");
        return;
    }
    // Times past midnight wrap back a day and negative times wrap forward. For example, 25.5 gives
    // 01:30, and -0.5 truncates to h 0 with minutes 30, which becomes 23:30.
    int h = int(hours);
    int minutes = int((hours - float(h)) * 60);
    if (hours >= 24) {
        h -= 24;
    } else if (hours < 0) {
        minutes = int((hours - float(h) + 1) * 60);
        h += 23;
        if (minutes == 60) {   // a whole hour before midnight, -1.0 is 23:00
            minutes = 0;
            h++;
        }
    }
    std::snprintf(buffer, GPS_SUN_TEXT_SIZE, "%02d:%02d", h % 100, minutes % 100);
}

float gps_frac(float x)
{
    return x - std::trunc(x);
}

void gps_format_lat(float degrees, char *buffer)
{
    format_position(degrees, buffer, 'N', 'S', false);
}

void gps_format_lon(float degrees, char *buffer)
{
    format_position(degrees, buffer, 'E', 'W', true);
}

void gps_format_track(char *buffer)
{
    const bool true_track = g_settings.heading_mode == 1;
    const char reference = true_track ? 'T' : 'M';
    if (g_gps_valid == 1)
        std::snprintf(buffer, GPS_TRACK_TEXT_SIZE, "%d\xB0%c", true_track ? g_gps_track : g_gps_track_mag, reference);
    else
        std::snprintf(buffer, GPS_TRACK_TEXT_SIZE, "---\xB0%c", reference);
}

void gps_info_text()
{
    title(120, 0, "GPS INFORMATION", 0, 20, 220, 240);
    char text[80];

    // Fix 3 reads as 3D and fix 2 as 2D; any other value reads as still acquiring.
    info_row(25, "STATUS:", g_gps_fix == 3 ? "3D FIX" : g_gps_fix == 2 ? "2D FIX" : "ACQUIRING");
    const DateTime &t = g_utc_time;
    std::snprintf(text, sizeof text, "%d %s %d", t.day, MONTH_NAMES[t.month <= 12 ? t.month : 0], t.year);
    info_row(45, "ZULU DATE:", text);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    info_row(65, "ZULU TIME:", text);
    gps_format_lat(g_gps_lat, text);
    info_row(85, "LATITUDE:", text);
    gps_format_lon(g_gps_lon, text);
    info_row(105, "LONGITUDE:", text);

    // Any altitude setting other than 1 falls back to index 0, which picks g_gps_alt_ft and text
    // 0.
    const uint8_t alt_unit = g_settings.altitude_unit == 1 ? 1 : 0;
    if (g_gps_fix == 3)
        std::snprintf(text, sizeof text, "%d %s", int(alt_unit == 1 ? g_gps_alt_m : g_gps_alt_ft),
                      ALTITUDE_UNIT_TEXTS[alt_unit]);
    else
        std::snprintf(text, sizeof text, "----- %s", ALTITUDE_UNIT_TEXTS[alt_unit]);
    info_row(125, "GPS ALTITUDE:", text);
    if (g_gps_valid == 1)
        std::snprintf(text, sizeof text, "%d %s", g_gps_speed, SPEED_UNIT_TEXTS[speed_unit()]);
    else
        std::snprintf(text, sizeof text, "--- %s", SPEED_UNIT_TEXTS[speed_unit()]);
    info_row(145, "SOG:", text);
    gps_format_track(text);
    info_row(165, "COG:", text);
    std::snprintf(text, sizeof text, "%d/%d", g_gps_sats_used, g_gps_sats_in_view);
    info_row(185, "SV USED/TRACKED:", text);

    // NMEA receivers give dilutions; the simulator's binary receiver gives accuracies instead.
    if (g_gps_sentence_seen == 0) {
        std::snprintf(text, sizeof text, "%.1f/%.1f/%.1f", double(g_gps_pdop), double(g_gps_hdop),
                      double(g_gps_vdop));
        info_row(205, "PDOP/HDOP/VDOP:", text);
    } else {
        std::snprintf(text, sizeof text, "%.0f/", double(g_gps_pdop) * 0.01);
        append_accuracy(text, sizeof text, g_gps_alt2_ft, false);
        append_accuracy(text, sizeof text, g_gps_alt3_ft, true);
        info_row(205, "PDOP/HACC/VACC:", text);
    }

    sun_text(text, sizeof text);
    info_row(225, "SUNRISE/SUNSET:", text);

    // Automatic variation is shown only with a valid fix. Whole degrees and the fraction's minutes
    // are printed separately, so -3.5 prints 3 degrees 30 W.
    if (g_gps_valid == 1 && g_settings.variation_mode == 0) {
        const float v = g_gps_variation;
        const float whole = std::fabs(std::trunc(v));
        std::snprintf(text, sizeof text, "%.0f\xB0%.0f%c", double(whole), double(gps_frac(std::fabs(v)) * 60),
                      v >= 0 ? 'E' : 'W');
        info_row(245, "MAG VAR (AUTO):", text);
    } else {
        // Manual variation is whole degrees, with negative meaning west.
        const int manual = g_settings.variation_manual;
        std::snprintf(text, sizeof text, manual < 0 ? "%d\xB0 W" : "%d\xB0 E", std::abs(manual));
        info_row(245, "MAG VAR (MAN):", text);
    }
}

void gps_sky_view()
{
    title(375, 0, "SKYVIEW", 270, 320, 430, 479);

    gfx_vline(40, 60, 286, LABEL_GREY);
    gfx_text(282, 20, "N", 0, FONT_TEXT, GFX_ALIGN_LEFT, LABEL_GREY);
    static const int16_t ARROW[][2] = {{285, 41}, {287, 41}, {284, 42}, {285, 42}, {287, 42}, {288, 42},
                                       {283, 43}, {284, 43}, {285, 43}, {287, 43}, {288, 43}, {289, 43}};
    for (const auto &p : ARROW)
        gfx_put_pixel(p[0], p[1], LABEL_GREY);

    gfx_hline(371, 379, 86, LABEL_GREY);
    gfx_vline(82, 90, 375, LABEL_GREY);
    gfx_draw_circle(375, 86, 60, LABEL_GREY);
    gfx_draw_circle(375, 86, 30, LABEL_GREY);

    char text[8];
    for (int i = 0; i < sats_shown(); i++) {
        const GpsSatellite &sat = g_gps_sats[i];
        if (sat.id == 0)
            continue;
        // Azimuth is turned back 90 degrees so that north plots straight up, taking gfx_cos_deg
        // and gfx_sin_deg as cosine and sine in degrees. Azimuth 0 gives a = 270, cos 0 and sin
        // -1, so the label sits r above centre; azimuth 90 lands to the right.
        int a = sat.azimuth - 90;
        if (a < 0)
            a += 360;
        // Elevation 90 maps to the centre, 45 to radius 30 and 0 to radius 60, matching the two
        // rings drawn above.
        const int r = (90 - sat.elevation) * 2 / 3;
        const int x = int(gfx_cos_deg(a) * float(r) + 376);
        const int y = int(gfx_sin_deg(a) * float(r) + 79);
        // Labels whose point falls outside the plot's square are skipped.
        if (x > 305 && x < 445 && y > 16 && y < 156) {
            std::snprintf(text, sizeof text, "%d", sat.id);
            gfx_text(int16_t(x), int16_t(y), text, 0, FONT_TEXT, GFX_ALIGN_CENTRE, in_fix(sat.id) ? GREEN : RED);
        }
    }
}

void gps_signal_quality()
{
    title(375, 150, "SIGNAL QUALITY", 270, 285, 465, 479);
    gfx_hline(270, 479, 243, LABEL_GREY);

    // The scale tops out at the strongest of all twelve slots plus 5, so top is at least 5 and the
    // division below is never by zero. With a best of 45, top is 50 and that bar is 45*78/50 = 70
    // px tall.
    int top = 0;
    for (int i = 0; i < SATS_SHOWN; i++)
        top = std::max<int>(top, g_gps_sats[i].snr);
    top += 5;

    char text[8];
    int16_t x = 274;
    for (int i = 0; i < sats_shown(); i++, x = int16_t(x + 17)) {
        const GpsSatellite &sat = g_gps_sats[i];
        const int h = sat.snr * 78 / top;
        gfx_fill_rect(x, int16_t(243 - h), int16_t(x + 11), 243, in_fix(sat.id) ? GREEN : RED);
        std::snprintf(text, sizeof text, "%d", sat.id);
        // Ids alternate between two rows so that neighbouring labels only 17 px apart do not
        // overlap.
        gfx_text(int16_t(x + 4), i % 2 == 0 ? 246 : 259, text, 0, FONT_TEXT, GFX_ALIGN_CENTRE, WHITE);
    }
}

void scr_gps_page()
{
    gfx_clear_screen();
    gps_info_text();
    gps_sky_view();
    gps_signal_quality();
    // The cross is drawn last so it lies over everything else on the page.
    if (g_gps_rx_seen == 0)
        ins_page_red_cross();
}
