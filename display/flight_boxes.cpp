/*
 * Draws the flight display's small readouts and annunciations; each function reads the shared unit
 * globals and settings and paints its values at the position it is given. Much of the placement is
 * relative: after each gfx_text the code reads g_text_x0 and g_text_x1 as the span of the text
 * just drawn, and uses the returned x as its end. So highlighted and every unit label must come
 * straight after the gfx_text of their value. ins_wind_calc stores its result in g_wind_speed and
 * raises the wind maximum in g_minmax, while ins_wind_draw works out its arrow again from the same
 * inputs. The formatting helpers write into caller buffers of at least 16 bytes.
 */
#include "display/flight_boxes.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "display/horizon.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "nav/nav_state.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/autopilot.h"
#include "unitdata/flight_log.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/minmax.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"
#include "unitdata/unit_state.h"

uint8_t g_co_link_ok;
uint8_t g_xpdr_link_ok;
int16_t g_xpdr_r_flag;
// Written only by ins_wind_calc and saturated at 65535; it keeps its last value while the wind is
// not shown.
uint16_t g_wind_speed;

namespace {

constexpr double PI = 3.14159265358979323846;

// White one-pixel outline with the inside filled black, so a box drawn over the horizon or tapes
// hides what lies under it.
void framed_box(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    gfx_draw_rect(x0, y0, x1, y1, WHITE);
    gfx_fill_rect(int16_t(x0 + 1), int16_t(y0 + 1), int16_t(x1 - 1), int16_t(y1 - 1), BLACK);
}

// A left-aligned value in font 9 on a coloured background, as alarm and caution readouts show it.
void highlighted(int16_t x, int16_t y, const char *text, uint8_t fill, uint8_t ink)
{
    // The fill runs from 2 pixels left of the value's start to its end, rows y+1..y+16, and the
    // value is then drawn again over it; the caller must have just drawn the same text at x, y.
    gfx_fill_rect(int16_t(g_text_x0 - 2), int16_t(y + 1), g_text_x1, int16_t(y + 16), fill);
    gfx_text(x, y, text, 0, 9, 1, ink);
}

// Both wind functions draw nothing unless the GPS is valid, ground speed is above 5 mph and
// compass_display is 1.
bool wind_shown()
{
    return g_gps_valid == 1 && g_gps_speed_mph > 5 && g_settings.compass_display == 1;
}

// Heading minus track, in radians.
double wind_delta()
{
    // For example, heading 90 and track 80 give 10 degrees, about 0.1745 rad; the sign follows
    // heading minus track.
    return (g_heading - g_gps_track) * PI / 180.0;
}

} // namespace

void ins_baro_box(int16_t x)
{
    framed_box(x, 0, int16_t(x + 70), 20);
    char text[16];
    if (g_settings.pressure_unit == 1) {
        // g_qnh is scaled to inches here and divided by 1000 for millibars below, so 1013250 shows
        // "29.92" IN or "1013" mB, the millibars truncated.
        std::snprintf(text, sizeof text, "%4.2f", g_qnh * 0.000029530756);
        gfx_text(int16_t(x + 25), 2, text, 0, 9, 0, WHITE);
        gfx_text(int16_t(x + 51), 4, "IN", 0, 8, 1, WHITE);
    } else {
        std::snprintf(text, sizeof text, "%4u", unsigned(g_qnh / 1000));
        gfx_text(int16_t(x + 25), 2, text, 0, 9, 0, WHITE);
        gfx_text(int16_t(x + 46), 4, "mB", 0, 8, 1, WHITE);
    }
}

void ins_density_alt_box(int16_t x)
{
    char text[16];
    // An OAT outside -99..99 shows dashes in place of the density altitude.
    if (g_oat_c < -99 || g_oat_c > 99)
        std::snprintf(text, sizeof text, "-----");
    else
        std::snprintf(text, sizeof text, "%ld", long(g_density_alt));
    gfx_text(x, 190, text, 0, 9, 2, WHITE);
    // The label is placed from the value's left edge, so it stays against the value whatever its
    // width.
    gfx_text(int16_t(g_text_x0 - 2), 192, "DA:", 0, 8, 2, WHITE);
}

void ins_pfd_tas_box()
{
    framed_box(0, 251, 66, 271);
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_tas);
    gfx_text(3, 254, "TAS", 0, 8, 1, WHITE);
    gfx_text(64, 253, text, 0, 9, 2, WHITE);
}

void ins_pfd_gs_box()
{
    framed_box(0, 0, 60, 20);
    char text[16];
    if (g_gps_valid == 1)
        std::snprintf(text, sizeof text, "%3d", g_gps_speed);
    else
        std::snprintf(text, sizeof text, "---");
    gfx_text(3, 3, "GS", 0, 8, 1, WHITE);
    gfx_text_fixed(29, 4, text, 0, 12, WHITE);
}

void ins_pfd_gforce(int16_t x)
{
    char text[16];
    // g_gforce is in tenths and always shows its sign: 12 gives "+1.2", -5 gives "-0.5".
    std::snprintf(text, sizeof text, "%+.1f", g_gforce * 0.1);
    gfx_text(x, 210, text, 0, 9, 2, WHITE);
    gfx_text(int16_t(x + 13), 212, "G", 0, 8, 2, WHITE);
}

void ins_red_cross(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    // One line runs x0,y0 to x1,y1 and the other x0,y1 to x1,y0, so together they cross the whole
    // rectangle.
    gfx_draw_thick_line(x0, y0, x1, y1, RED);
    gfx_draw_thick_line(x0, y1, x1, y0, RED);
}

void ins_page_red_cross()
{
    ins_red_cross(50, 50, 429, 221);
}

void ins_format_oat(char *buffer)
{
    // Readings at or above 301 in °F or 151 in °C show dashes. In °C, 151 gives "---" and 150
    // gives "150".
    if (g_oat >= (g_settings.oat_unit == 1 ? 301 : 151))
        std::snprintf(buffer, 16, "---");
    else
        std::snprintf(buffer, 16, "%d", g_oat);
}

bool ins_oat_alarm()
{
    const SettingsRecord &s = g_settings;
    return alarm_outside(g_oat, s.oat_low_alarm, s.oat_low_alarm_on, s.oat_high_alarm, s.oat_high_alarm_on);
}

void ins_pfd_oat_box(int16_t x, int16_t y)
{
    char text[16];
    ins_format_oat(text);
    gfx_text(x, y, text, 0, 9, 1, WHITE);
    // The red fill appears only on blink-on frames, so an OAT alarm flashes.
    if (ins_oat_alarm() && g_blink == 1)
        highlighted(x, y, text, RED, WHITE);
    // The unit is placed 3 pixels past the right edge of the value just drawn.
    gfx_text(int16_t(g_text_x1 + 3), int16_t(y + 2), g_settings.oat_unit == 1 ? "\xB0" "F" : "\xB0" "C", 0, 8, 1, WHITE);
}

void ins_pfd_volts_box(int16_t x, int16_t y)
{
    const SettingsRecord &s = g_settings;
    char text[16];
    // g_volts is in tenths: 138 shows "13.8". Alarm limits are checked first, so an alarm flashes
    // red in place of the steady yellow caution.
    std::snprintf(text, sizeof text, "%.1f", g_volts * 0.1);
    gfx_text(x, y, text, 0, 9, 1, WHITE);
    // The alarm limits apply whether or not their alarms are switched on.
    if (g_volts < s.volts_low_alarm || g_volts > s.volts_high_alarm) {
        if (g_blink == 1)
            highlighted(x, y, text, RED, WHITE);
    } else if (g_volts < s.volts_low_caution || g_volts > s.volts_high_caution) {
        highlighted(x, y, text, YELLOW, BLACK);
    }
    gfx_text(int16_t(g_text_x1 + 3), int16_t(y + 2), "V", 0, 8, 1, WHITE);
}

void ins_format_stopwatch(char *buffer)
{
    // A negative timer shows as 0 and hours wrap at 256; 3725 s gives "1:02:05".
    const int32_t t = g_timer_seconds < 0 ? 0 : g_timer_seconds;
    const int hours = (t / 3600) % 256, rest = t % 3600;
    std::snprintf(buffer, 16, "%1d:%02d:%02d", hours, rest / 60, rest % 60);
}

void ins_format_flight_time(char *buffer)
{
    // On blink-on frames of a running flight the colon becomes a space: 2 h 5 min shows "2 05",
    // then "2:05".
    std::snprintf(buffer, 16, g_flight_running == 1 && g_blink == 1 ? "%d %02d" : "%d:%02d", g_flight_hours,
                  g_flight_minutes);
}

void ins_format_hobbs(char *buffer)
{
    // The tenth is g_hobbs_hundredths / 10, truncated, so 123 and 47 give "123.4".
    std::snprintf(buffer, 16, "%d.%d", g_hobbs_time, g_hobbs_hundredths / 10);
}

bool ins_timer_expired(uint16_t hours, uint8_t minutes)
{
    return hours == 0 && minutes == 0;
}

// The stopwatch line shows only while the timer runs and the flight line only when enabled; local
// time always shows.
void ins_pfd_timers()
{
    char text[16];
    if (g_timer_on == 1) {
        gfx_text(59, 172, "T:", 0, 8, 1, WHITE);
        ins_format_stopwatch(text);
        gfx_text(77, 170, text, 0, 9, 1, WHITE);
    }
    if (g_settings.flight_timer_display == 1) {
        gfx_text(59, 192, "F:", 0, 8, 1, WHITE);
        std::snprintf(text, sizeof text, "%d", g_flight_hours);
        // The flight time is drawn in pieces rather than through ins_format_flight_time. The
        // minutes go at the hours' end plus 7 whether or not the colon is drawn, so they do not
        // shift as it blinks.
        const int16_t end = gfx_text(77, 190, text, 0, 9, 1, WHITE);
        // The colon blinks while a flight runs.
        if (!(g_flight_running == 1 && g_blink == 1))
            gfx_text(end, 190, ":", 0, 9, 1, WHITE);
        std::snprintf(text, sizeof text, "%02d", g_flight_minutes);
        gfx_text(int16_t(end + 7), 190, text, 0, 9, 1, WHITE);
    }
    gfx_text(59, 212, "L:", 0, 8, 1, WHITE);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", g_local_time.hour, g_local_time.minute, g_local_time.second);
    gfx_text(77, 210, text, 0, 9, 1, WHITE);
}

void ins_wind_calc(int16_t x, int16_t y)
{
    if (!wind_shown())
        return;
    const double tas = g_tas, gs = g_gps_speed;
    const double s = std::sin(wind_delta() / 2);
    // This is the law of cosines, tas² + gs² − 2·tas·gs·cos δ, with 1 − cos δ written as
    // 2·sin²(δ/2). For example, tas 100 and gs 90 with δ 0 give 10.
    const double speed = std::sqrt(s * (4 * tas * gs * s) + (tas - gs) * (tas - gs));
    g_wind_speed = speed > 65535 ? 65535 : uint16_t(speed);
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_wind_speed);
    gfx_text(x, y, text, 0, 9, 0, WHITE);
    // A new maximum is stored at once and hal_idle_hook is called after it.
    if (g_wind_speed > g_minmax.wind_max) {
        g_minmax.wind_max = g_wind_speed;
        hal_idle_hook();
    }
}

void ins_wind_draw(int16_t x, int16_t y, uint8_t large)
{
    if (!wind_shown())
        return;
    const double tas = g_tas, gs = g_gps_speed, delta = wind_delta();
    // The angle of the difference between the TAS vector along the heading and the GS along the
    // track. It is measured from the track, which is why the track is added next, with the sum
    // wrapped into 0..2π.
    const double r = std::atan2(tas * std::sin(delta), tas * std::cos(delta) - gs);
    double t = std::fmod(r + g_gps_track * PI / 180.0, 2 * PI);
    if (t < 0)
        t += 2 * PI;
    // The result in degrees is made relative to the heading and wrapped into 0..360; adding 90 and
    // wrapping again keeps w in 0..359, so u 300 gives 30.
    double u = std::fmod(t * 180.0 / PI - g_heading, 360.0);
    if (u < 0)
        u += 360;
    double w = u + 90;
    if (w >= 360)
        w -= 360;
    // Where the wind comes from, relative to the nose, as a screen angle.
    const int angle = int(w);
    const int length = large ? 20 : 13, barb = large ? 15 : 9;
    // A point at the given radius from x, y, with its angle wrapped by nav_wrap_degrees before the
    // lookup.
    auto at = [x, y](int a, int radius) {
        a = nav_wrap_degrees(a);
        return GfxPoint{int16_t(x + int(radius * gfx_cos_deg(a))), int16_t(y + int(radius * gfx_sin_deg(a)))};
    };
    // The shaft runs from the opposite side through the centre to the head, and two barbs at ±35
    // degrees, shorter than the shaft, meet it at the head. Lengths are 20/15 large and 13/9
    // small.
    const GfxPoint head = at(angle, length), tail = at(angle - 180, length);
    const GfxPoint left = at(angle + 35, barb), right = at(angle - 35, barb);
    gfx_draw_thick_line(tail.x, tail.y, head.x, head.y, WHITE);
    gfx_draw_thick_line(left.x, left.y, head.x, head.y, WHITE);
    gfx_draw_thick_line(right.x, right.y, head.x, head.y, WHITE);
}

void ins_pfd_cdi(int16_t cx)
{
    if (g_settings.cdi_display == 1) {
        static const double PIXELS_PER_TENTH[4] = {2.5, 1.25, 0.5, 0.25};
        // A cdi_scale past 3 uses the last factor. At scale 0, an xtrack of 20 moves the needle 50
        // px; the movement is clamped to ±95 px.
        double d = g_nav_xtrack * PIXELS_PER_TENTH[g_settings.cdi_scale < 4 ? g_settings.cdi_scale : 3];
        d = d < -95 ? -95 : d > 95 ? 95 : d;
        const int16_t n = int16_t(cx + int(d));
        // The needle is a hollow box; the centre bar and six dots, 25 px apart on each side, stay
        // fixed at cx.
        gfx_draw_rect(int16_t(n - 3), 226, int16_t(n + 3), 248, WHITE);
        gfx_fill_rect(int16_t(n - 2), 227, int16_t(n + 2), 247, BLACK);
        gfx_fill_rect(int16_t(cx - 2), 227, int16_t(cx + 2), 247, WHITE);
        for (int o : {-77, -52, -27, 22, 47, 72})
            gfx_fill_rect(int16_t(cx + o), 235, int16_t(cx + o + 5), 240, WHITE);
    }
    char name[NAV_DEST_NAME_SIZE + 1];
    // The precision caps the copy at NAV_DEST_NAME_SIZE characters even when g_nav_dest_name has
    // no terminator. The name shows whether or not the CDI is enabled.
    std::snprintf(name, sizeof name, "%.*s", NAV_DEST_NAME_SIZE, g_nav_dest_name);
    gfx_text(56, 102, name, 0, 8, 1, WHITE);
}

void ins_pfd_co_box(int16_t x)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_sensor_co_ppm);
    gfx_text(int16_t(x - 32), 172, text, 0, 9, 2, WHITE);
    // Saved because the "PPM" label below overwrites g_text_x0; the fill and the cross both start
    // from the value's left edge.
    const int16_t value_x0 = g_text_x0;
    if ((g_alarm_flags & ALARM_CO) && g_blink == 1) {
        gfx_fill_rect(int16_t(value_x0 - 2), 173, g_text_x1, 188, RED);
        gfx_text(int16_t(x - 32), 172, text, 0, 9, 2, WHITE);
    }
    // The end of "PPM" bounds the cross, so it covers both the value and its unit.
    const int16_t end = gfx_text(x, 174, "PPM", 0, 8, 2, WHITE);
    if (g_co_link_ok == 0)
        ins_red_cross(value_x0, 173, end, 188);
}

void ins_pfd_xpdr_box()
{
    static const char MODES[5][8] = {"OFF", "STBY", "GND", "ON", "ALT"};
    framed_box(0, 209, 56, 245);
    // A mode past 4 shows as OFF.
    const char *mode = MODES[g_xpdr_mode < 5 ? g_xpdr_mode : 0];
    // While replying, blink-off frames show IDENT in place of the mode, so the two alternate.
    if (g_xpdr_reply == 1 && g_blink != 1)
        mode = "IDENT";
    gfx_text(28, 212, mode, 0, 8, 0, WHITE);
    char text[16];
    // Padded to four digits, so 7 shows "0007"; values past 9999 keep their last four digits.
    std::snprintf(text, sizeof text, "%04d", g_settings.squawk % 10000);
    gfx_text(3, 226, text, 0, 9, 1, WHITE);
    if (g_xpdr_r_flag)
        gfx_text(43, 226, "R", 0, 9, 1, RED);
    if (g_xpdr_link_ok == 0)
        ins_red_cross(0, 209, 56, 245);
}

void ins_pfd_ap_label()
{
    gfx_text(102, 44, "AP", 0, 10, 1, RED);
}
