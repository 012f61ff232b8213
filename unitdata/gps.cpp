#include "unitdata/gps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "unitdata/air_data.h"
#include "unitdata/autopilot.h"
#include "unitdata/minmax.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/rtc.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

float g_gps_lat, g_gps_lon;
uint16_t g_gps_speed_mph;
uint16_t g_gps_speed;
int16_t g_gps_track;
int16_t g_gps_track_mag;
int32_t g_gps_alt_m, g_gps_alt_ft;
int32_t g_gps_alt2_ft, g_gps_alt3_ft;
uint8_t g_gps_sats_used;
uint8_t g_gps_fix;
uint8_t g_gps_valid;
uint8_t g_gps_fix_sat_ids[16];
float g_gps_pdop, g_gps_hdop, g_gps_vdop;
uint8_t g_gps_sats_in_view;
GpsSatellite g_gps_sats[16];
int32_t g_gps_vspeed;
float g_gps_variation;
int32_t g_gps_bank, g_gps_pitch;
int32_t g_gps_turn;
float g_sun_event_hours;
uint8_t g_gps_rx_seen;
uint8_t g_gps_sentence_seen;

int32_t g_gps_raw_lon, g_gps_raw_lat;
uint32_t g_gps_raw_alt;
uint32_t g_gps_raw_height2, g_gps_raw_height3;
int32_t g_gps_raw_vspeed;
int32_t g_gps_raw_speed;
uint32_t g_gps_raw_track;

void gps_binary_position()
{
    g_gps_lon = float(g_gps_raw_lon * 1e-7);
    g_gps_lat = float(g_gps_raw_lat * 1e-7);
    g_gps_alt_m = int32_t(g_gps_raw_alt / 1000);
    g_gps_alt_ft = int32_t(g_gps_alt_m * 3.28083989501);
    g_gps_alt2_ft = int32_t(g_gps_raw_height2 * 3.28084 * 0.001);
    g_gps_alt3_ft = int32_t(g_gps_raw_height3 * 3.28084 * 0.001);
}

namespace {

int32_t s_last_track;    // 1e-5 degree, for the turn between two updates
int32_t s_turn_state;

void gps_attitude(int32_t track)
{
    if (g_ias_mph < 21) {
        g_gps_bank = 0;
        g_gps_pitch = 0;
        g_gps_turn = 0;
        return;
    }
    int32_t change = track - s_last_track;
    s_last_track = track;
    if (change > 1000000)
        change -= 36000000;
    else if (change < -1000000)
        change += 36000000;
    int32_t rate = change / 2500;
    g_gps_bank = std::clamp((int32_t(g_ias_mph / 8) * -rate) / 3, int32_t(-900), int32_t(900));
    s_turn_state = (3 * s_turn_state + 4 * rate) / 4;
    g_gps_turn = s_turn_state / 4;
    int32_t climb = g_gps_fix == 3 ? -2 * g_gps_vspeed : g_vsi;
    int32_t forward = std::max(int32_t(g_ias_mph) * 88, int32_t(6160));   // ft/min
    g_gps_pitch = climb == 0 ? 0 : int32_t(std::atan(double(climb) / forward) * 572.9577951);
}

} // namespace

void gps_track_update()
{
    g_gps_vspeed = g_gps_raw_vspeed;
    int32_t s = g_gps_raw_speed;   // cm/s
    g_gps_speed_mph = uint16_t(s * 0.0223693629);
    switch (g_settings.speed_unit) {
    case 1: g_gps_speed = uint16_t(s * 0.036); break;
    case 2: g_gps_speed = uint16_t(s * 0.0194384449); break;
    default: g_gps_speed = g_gps_speed_mph; break;
    }
    sens_minmax_raise(g_minmax.gps_speed_max, g_gps_speed);

    // Standing still the GPS track wanders; with a compass the heading stands in for it.
    int32_t track;
    if (g_gps_speed_mph < 5 && g_compass_present == 1) {
        g_gps_track = g_heading;
        track = int32_t(g_heading) * 100000;
    } else {
        track = int32_t(g_gps_raw_track);
        g_gps_track = nav_wrap_degrees(track / 100000);
    }
    g_gps_track_mag = nav_wrap_degrees(g_gps_track - gps_variation());
    if (g_settings.compass_display == 2) {
        g_heading_mag = g_gps_track_mag;
        g_heading = g_gps_track;
    }

    if (g_gps_valid == 1 && g_settings.attitude_source == 1) {
        g_ahrs_present = 1;
        g_ahrs_timeout = 3;
        gps_attitude(track);
    } else {
        g_gps_bank = 0;
        g_gps_pitch = 0;
        g_gps_turn = 0;
    }
}

// ---- NMEA sentences ----
//
// The receiver hands over the text between '$' and '*', e.g. "GPRMC,123519,A,4807.038,N,...".
// A sentence is cut into its fields once, so that a short, long or damaged field can never shift
// the reading of the ones after it, and nothing is read past the sentence or its buffer.

namespace {

constexpr int NMEA_MAX_FIELDS = 24;   // GSV, the longest, has 20

struct NmeaField {
    const char *text;
    uint8_t length;
};

struct NmeaFields {
    NmeaField field[NMEA_MAX_FIELDS];
    uint8_t count;
};

void nmea_split(const char *sentence, NmeaFields &f)
{
    f.count = 0;
    int start = 0;
    for (int i = 0; i <= NMEA_MAX_CHARS; i++) {
        const char c = i < NMEA_MAX_CHARS ? sentence[i] : '\0';
        if (c != ',' && c != '\0')
            continue;
        if (f.count < NMEA_MAX_FIELDS)
            f.field[f.count++] = {sentence + start, uint8_t(i - start)};
        if (c == '\0')
            break;
        start = i + 1;
    }
}

// A field the sentence does not have reads as empty.
NmeaField nmea_field(const NmeaFields &f, int index)
{
    return index < f.count ? f.field[index] : NmeaField{"", 0};
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal number of a field: sign, digits, fraction; reading stops at the first other character.
// An empty field reads 0; a field that does not start with a number is refused.
bool nmea_number(const NmeaField &f, double &value)
{
    value = 0;
    if (f.length == 0)
        return true;
    int i = 0;
    bool negative = false;
    if (f.text[0] == '-' || f.text[0] == '+') {
        negative = f.text[0] == '-';
        i++;
    }
    bool digits = false;
    for (; i < f.length && is_digit(f.text[i]); i++) {
        value = value * 10 + (f.text[i] - '0');
        digits = true;
    }
    if (i < f.length && f.text[i] == '.') {
        double scale = 0.1;
        for (i++; i < f.length && is_digit(f.text[i]); i++) {
            value += (f.text[i] - '0') * scale;
            scale *= 0.1;
            digits = true;
        }
    }
    if (negative)
        value = -value;
    return digits;
}

// The field's number when it lies within low..high.
bool nmea_in_range(const NmeaField &f, double low, double high, double &value)
{
    return nmea_number(f, value) && value >= low && value <= high;
}

// Whole number of a satellite field; 0 (as empty) when out of low..high.
int nmea_sat_value(const NmeaField &f, int low, int high)
{
    double v;
    return nmea_in_range(f, low, high, v) ? int(v) : 0;
}

// Two decimal digits at text.
int two_digits(const char *text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

bool six_digits(const NmeaField &f)
{
    if (f.length < 6)
        return false;
    for (int i = 0; i < 6; i++)
        if (!is_digit(f.text[i]))
            return false;
    return true;
}

// "No time" as the unit reads it: fewer than two characters in the time field.
bool has_time(const NmeaFields &f)
{
    return nmea_field(f, 1).length >= 2;
}

// ddmm.mmmm with its hemisphere letter, in degrees; false for a value no receiver sends.
bool nmea_position(const NmeaField &value, const NmeaField &hemisphere, char negative_letter, char positive_letter,
                   double max_degrees, float &degrees)
{
    // A receiver still searching sends the fields empty; that is no position, not 0° 0°.
    double v;
    if (!value.length || !nmea_number(value, v) || v < 0)
        return false;
    const double whole = std::trunc(v / 100);
    if (whole > max_degrees || v - whole * 100 >= 60 || (whole == max_degrees && v != whole * 100))
        return false;
    const char letter = hemisphere.length ? hemisphere.text[0] : '\0';
    if (letter != negative_letter && letter != positive_letter)
        return false;
    degrees = gps_nmea_coord(float(letter == negative_letter ? -v : v));
    return true;
}

// Time hhmmss and date ddmmyy of a position sentence; false when either is not a real one.
bool nmea_date_time(const NmeaField &time, const NmeaField &date, DateTime &t)
{
    if (!six_digits(time) || !six_digits(date))
        return false;
    t.hour = uint8_t(two_digits(time.text));
    t.minute = uint8_t(two_digits(time.text + 2));
    t.second = uint8_t(two_digits(time.text + 4));
    t.day = uint8_t(two_digits(date.text));
    t.month = uint8_t(two_digits(date.text + 2));
    t.year = uint16_t(100 + two_digits(date.text + 4));   // years since 1900
    return t.hour < 24 && t.minute < 60 && t.second < 60 && t.day >= 1 && t.day <= 31 && t.month >= 1 &&
           t.month <= 12;
}

constexpr double MAX_KNOTS = 1000;
constexpr double MIN_ALT_M = -1000, MAX_ALT_M = 50000;
constexpr double MAX_DOP = 100;
constexpr int MAX_SAT_ID = 255;

} // namespace

float gps_nmea_coord(float ddmm)
{
    const float degrees = std::trunc(ddmm / 100);
    return degrees + (ddmm - 100 * degrees) / 60;
}

uint16_t gps_hex_value(const char *text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    uint16_t value = 0;
    for (;; text++) {
        const char c = *text;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return value;
        value = uint16_t(value * 16 + digit);
    }
}

int16_t gps_variation_with(bool fix)
{
    const float v = g_gps_variation;
    if (fix && g_settings.variation_mode == 0 && std::isfinite(v) && std::fabs(v) <= 360.0f)
        return int16_t(v);
    return g_settings.variation_manual;
}

int16_t gps_variation()
{
    return gps_variation_with(g_gps_valid == 1);
}

// GPRMC: time, status, latitude, N/S, longitude, E/W, speed (knots), track, date, ...
void gps_parse_rmc()
{
    NmeaFields f;
    nmea_split(g_nmea_rmc, f);
    if (!has_time(f))
        return;

    float lat, lon;
    if (nmea_position(nmea_field(f, 3), nmea_field(f, 4), 'S', 'N', 90, lat) &&
        nmea_position(nmea_field(f, 5), nmea_field(f, 6), 'W', 'E', 180, lon)) {
        g_gps_lat = lat;
        g_gps_lon = lon;
    }

    double knots;
    if (nmea_in_range(nmea_field(f, 7), 0, MAX_KNOTS, knots)) {
        g_gps_speed_mph = uint16_t(knots * 1.15077945);
        switch (g_settings.speed_unit) {
        case 1: g_gps_speed = uint16_t(knots * 1.852); break;
        case 2: g_gps_speed = uint16_t(knots); break;
        default: g_gps_speed = g_gps_speed_mph; break;
        }
        sens_minmax_raise(g_minmax.gps_speed_max, g_gps_speed);
    }

    double track;
    if (nmea_in_range(nmea_field(f, 8), 0, 360, track)) {
        g_gps_track = nav_wrap_degrees(int32_t(track));
        g_gps_track_mag = nav_wrap_degrees(g_gps_track - gps_variation());
    }

    DateTime t;
    if (g_settings.rtc_source == 1 && nmea_date_time(nmea_field(f, 1), nmea_field(f, 9), t))
        rtc_set_utc(t);
}

// GPGGA: time, latitude, N/S, longitude, E/W, quality, satellites, HDOP, altitude (m), ...
void gps_parse_gga()
{
    NmeaFields f;
    nmea_split(g_nmea_gga, f);
    if (!has_time(f))
        return;
    double v;
    if (nmea_in_range(nmea_field(f, 7), 0, 99, v))
        g_gps_sats_used = uint8_t(v);
    if (nmea_in_range(nmea_field(f, 9), MIN_ALT_M, MAX_ALT_M, v)) {
        g_gps_alt_m = int32_t(v);
        g_gps_alt_ft = int32_t(v * 3.28083989501);
    }
}

// GPGSA: mode, fix (1 none, 2 2D, 3 3D), twelve satellite identifiers, PDOP, HDOP, VDOP.
void gps_parse_gsa()
{
    NmeaFields f;
    nmea_split(g_nmea_gsa, f);
    const NmeaField fix = nmea_field(f, 2);
    if (fix.length != 1 || fix.text[0] < '1' || fix.text[0] > '3')
        return;
    g_gps_fix = uint8_t(fix.text[0] - '0');
    g_gps_valid = g_gps_fix > 1;
    std::fill(std::begin(g_gps_fix_sat_ids), std::end(g_gps_fix_sat_ids), 0);
    for (int i = 0; i < 12; i++)
        g_gps_fix_sat_ids[i] = uint8_t(nmea_sat_value(nmea_field(f, 3 + i), 0, MAX_SAT_ID));
    float *const dops[3] = {&g_gps_pdop, &g_gps_hdop, &g_gps_vdop};
    for (int i = 0; i < 3; i++) {
        double v;
        if (nmea_in_range(nmea_field(f, 15 + i), 0, MAX_DOP, v))
            *dops[i] = float(v);
    }
}

// GPGSV: message count, message number, satellites in view, then up to four satellites of
// identifier, elevation, azimuth and signal-to-noise ratio.
void gps_parse_gsv()
{
    NmeaFields f;
    nmea_split(g_nmea_gsv, f);
    double number, in_view;
    if (!nmea_in_range(nmea_field(f, 2), 1, 9, number) || !nmea_in_range(nmea_field(f, 3), 0, 99, in_view))
        return;
    const int n = int(number);
    g_gps_sats_in_view = uint8_t(in_view);
    constexpr int SLOTS = int(std::size(g_gps_sats));
    for (int i = g_gps_sats_in_view; i < SLOTS; i++)
        g_gps_sats[i] = GpsSatellite{};
    const int first = 4 * (n - 1);
    const int count = g_gps_sats_in_view < 4 * n ? g_gps_sats_in_view - first : 4;
    for (int k = 0; k < count && first + k < SLOTS; k++) {
        const int field = 4 + 4 * k;
        GpsSatellite &sat = g_gps_sats[first + k];
        sat.id = uint8_t(nmea_sat_value(nmea_field(f, field), 0, MAX_SAT_ID));
        sat.elevation = uint8_t(nmea_sat_value(nmea_field(f, field + 1), 0, 90));
        sat.azimuth = int16_t(nmea_sat_value(nmea_field(f, field + 2), 0, 359));
        sat.snr = uint8_t(nmea_sat_value(nmea_field(f, field + 3), 0, 99));
    }
}

// ---- Sunrise and sunset (Almanac for Computers, official zenith) ----

bool gps_sunrise_sunset(uint8_t which)
{
    constexpr float RAD = 3.14159265f / 180;
    const int day = g_utc_time.day, month = g_utc_time.month, year = g_utc_time.year;
    const int n = 275 * month / 9 - (month + 9) / 12 * (1 + (year - 4 * (year / 4) + 2) / 3) + day - 30;

    const float lng_hour = g_gps_lon / 15;
    const float t = float(n) + ((which == 1 ? 6 : 18) - lng_hour) / 24;
    const float m = 0.9856f * t - 3.289f;
    float l = m + 1.916f * std::sin(m * RAD) + 0.020f * std::sin(2 * m * RAD) + 282.634f;
    l -= 360 * std::floor(l / 360);
    float ra = std::atan(0.91764f * std::tan(l * RAD)) / RAD;
    ra -= 360 * std::floor(ra / 360);
    ra += 90 * std::floor(l / 90) - 90 * std::floor(ra / 90);
    ra /= 15;

    const float sin_dec = 0.39782f * std::sin(l * RAD);
    const float cos_dec = std::cos(std::asin(sin_dec));
    const float divisor = cos_dec * std::cos(g_gps_lat * RAD);
    if (std::fabs(divisor) < 1e-6f)
        return false;   // at the pole
    const float cos_h = (-0.01454f - sin_dec * std::sin(g_gps_lat * RAD)) / divisor;
    if (!(cos_h >= -1 && cos_h <= 1))
        return false;   // midnight sun or polar night
    float h = std::acos(cos_h) / RAD;
    if (which == 1)
        h = 360 - h;
    h /= 15;

    float ut = h + ra - 0.06571f * t - 6.622f - lng_hour;
    ut -= 24 * std::floor(ut / 24);
    const int offset = std::abs(int(g_settings.utc_offset));
    const float shift = float(offset / 60) + float(offset % 60) / 60;
    g_sun_event_hours = g_settings.utc_offset < 0 ? ut - shift : ut + shift;
    return true;
}
