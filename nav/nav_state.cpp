/*
 * Computes navigation toward the active destination: haversine distance, initial bearing,
 * cross-track error, the nearest list and the time texts. nav_fly_to sets the destination and
 * starts the leg at the present position. While g_goto_active is 1, nav_pass computes the true and
 * magnetic bearings and then calls nav_update for distance and cross-track. nav_nearest_insert
 * keeps g_nearest_list sorted by distance and capped at NEAREST_MAX. nav_format_ete must run
 * before nav_format_eta, because the arrival time adds the g_nav_ete_seconds that nav_format_ete
 * stores.
 */
#include "nav/nav_state.h"

#include <cmath>
#include <cstdio>

#include "nav/waypoints.h"
#include "unitdata/alarm_words.h"
#include "unitdata/autopilot.h"
#include "unitdata/gps.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"

uint8_t g_goto_active;
float g_nav_dest_lat, g_nav_dest_lon;
float g_nav_leg_start_lat, g_nav_leg_start_lon;
char g_nav_dest_name[NAV_DEST_NAME_SIZE];
int32_t g_nav_distance_km;
float g_nav_xtrack_nm;
int32_t g_nav_xtrack;
int16_t g_nav_bearing, g_nav_bearing_mag;
uint32_t g_nav_ete_seconds;
NearestEntry g_nearest_list[NEAREST_MAX];
uint32_t g_nearest_count;

// Indexed by g_settings.speed_unit: 0 statute miles, 1 km, 2 nautical miles, the same order
// nav_distance_to_unit uses.
const char NAV_DISTANCE_SUFFIX[3][3] = {"sm", "km", "nm"};

namespace {

const char NO_TIME[] = "--:--";

bool ground_speed_known()
{
    // Requiring a non-zero speed keeps nav_format_ete from dividing by zero.
    return g_gps_speed_mph != 0 && g_gps_valid == 1;
}

// Degrees to radians with the factor held in extended precision, as the unit does.
constexpr long double DEG_TO_RAD = (1.0L / 180.0L) * 3.14159265358979323846264338327950288L;
constexpr double EARTH_RADIUS_KM = 6372.797560856;
constexpr double NM_PER_KM = 0.5399;
constexpr double RAD_PER_NM = 0.0002908882086657216;   // pi / 10800

// Truncation toward zero that never meets a value an int32 cannot hold (or NaN).
int32_t trunc_i32(double v)
{
    // The test is negated so that NaN also lands here, where v != v turns it into 0.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

} // namespace

// Haversine: a = sin²(dlon/2)·cosφ1·cosφ2 + sin²(dlat/2), c = 2·atan2(√a, √(1−a)), distance = R·c.
// For example, one degree of latitude gives c ≈ 0.017453 and about 111.2 km.
float nav_distance_km(float lat1, float lon1, float lat2, float lon2)
{
    const float dlat = float((lat2 - lat1) * DEG_TO_RAD);
    const float dlon = float((lon2 - lon1) * DEG_TO_RAD);
    const long double phi1 = lat1 * DEG_TO_RAD, phi2 = lat2 * DEG_TO_RAD;
    float a = float(std::pow(std::sin(dlon * 0.5), 2) * double(std::cos(phi2) * std::cos(phi1)) +
                    std::pow(std::sin(dlat * 0.5), 2));
    // Rounding can push a a hair outside 0..1 for antipodal points; the square roots need it inside.
    if (!(a > 0.0f))
        a = 0.0f;
    else if (a > 1.0f)
        a = 1.0f;
    const float c = float(2 * std::atan2(std::sqrt(double(a)), std::sqrt(1.0 - a)));
    return float(EARTH_RADIUS_KM * c);
}

// A position on the equator or the prime meridian is a real position: the bearing is computed
// for it like for any other (atan2 of two zeros is 0, north).
int16_t nav_bearing_deg(float lat1, float lon1, float lat2, float lon2)
{
    const float dlon = float((lon2 - lon1) * DEG_TO_RAD);
    const float phi1 = float(lat1 * DEG_TO_RAD), phi2 = float(lat2 * DEG_TO_RAD);
    const double y = std::sin(double(dlon)) * std::cos(double(phi2));
    const double x = std::cos(double(phi1)) * std::sin(double(phi2)) -
                     std::cos(double(dlon)) * (std::cos(double(phi2)) * std::sin(double(phi1)));
    const double theta = std::atan2(y, x);
    const float deg = float(theta * (1 / 3.14159265358979323846) * 180);
    // atan2 returns −180..180 degrees, and adding 360 before fmod maps this to 0..360. For
    // example, −90 becomes 270.
    const int32_t b = trunc_i32(std::fmod(double(deg) + 360, 360));
    return int16_t(b >= 0 && b < 360 ? b : 0);
}

void nav_update()
{
    const float d = nav_distance_km(g_gps_lat, g_gps_lon, g_nav_dest_lat, g_nav_dest_lon);
    g_nav_distance_km = trunc_i32(d);
    const float d_nm = float(d * NM_PER_KM);
    // Nautical miles times π/10800 give the arc in radians: 60 nm is about 0.01745 rad.
    const float d_ang = float(d_nm * RAD_PER_NM);
    // b1 points from the destination to the present position and b2 from the destination to the
    // leg start. Their difference drives the standard cross-track formula.
    const int16_t b1 = nav_bearing_deg(g_nav_dest_lat, g_nav_dest_lon, g_gps_lat, g_gps_lon);
    const float b1r = float(b1 * DEG_TO_RAD);
    const int16_t b2 = nav_bearing_deg(g_nav_dest_lat, g_nav_dest_lon, g_nav_leg_start_lat, g_nav_leg_start_lon);
    const float b2r = float(b2 * DEG_TO_RAD);
    const double xt = std::asin(std::sin(double(d_ang)) * std::sin(double(b1r - b2r)));
    // Radians of arc times 180·60/π give arc minutes, which equal nautical miles.
    g_nav_xtrack_nm = float(xt * 180 * 60 * (1 / 3.14159265358979323846));
    // For example, 1.27 nm is stored as 12.
    g_nav_xtrack = trunc_i32(double(g_nav_xtrack_nm) * 10);
}

void nav_pass()
{
    if (g_goto_active != 1)
        return;
    g_nav_bearing = nav_bearing_deg(g_gps_lat, g_gps_lon, g_nav_dest_lat, g_nav_dest_lon);
    g_nav_bearing_mag = nav_wrap_degrees(g_nav_bearing - gps_variation());
    nav_update();
}

void nav_nearest_insert(uint32_t distance, int32_t offset, uint8_t source)
{
    const NearestEntry entry = {distance, offset, source};
    uint32_t count = g_nearest_count > NEAREST_MAX ? NEAREST_MAX : g_nearest_count;
    uint32_t i = 0;
    // Because the test is <=, a new entry goes after equal distances, so ties keep their insertion
    // order.
    while (i < count && g_nearest_list[i].distance <= distance)
        i++;
    // i reaches NEAREST_MAX only when the list is full and every entry is no farther than the new
    // one.
    if (i == NEAREST_MAX)
        return;   // farther than everything in a full list
    // Entries from i move up one place; with a full list the farthest falls off.
    uint32_t last = count < NEAREST_MAX ? count : NEAREST_MAX - 1;
    for (uint32_t k = last; k > i; k--)
        g_nearest_list[k] = g_nearest_list[k - 1];
    g_nearest_list[i] = entry;
    if (count < NEAREST_MAX)
        count++;
    g_nearest_count = count;
}

const char *nav_distance_suffix()
{
    return NAV_DISTANCE_SUFFIX[g_settings.speed_unit < 3 ? g_settings.speed_unit : 1];
}

void nav_format_distance(char *text, size_t size, uint32_t km)
{
    std::snprintf(text, size, "%ld%s", long(nav_distance_to_unit(km)), nav_distance_suffix());
}

void nav_fly_to(const WaypointRecord &r)
{
    nav_wpt_name(r, g_nav_dest_name);
    g_nav_dest_lat = nav_wpt_degrees(r.lat);
    g_nav_dest_lon = nav_wpt_degrees(r.lon);
    g_nav_leg_start_lat = g_gps_lat;
    g_nav_leg_start_lon = g_gps_lon;
    g_goto_active = 1;
    alarm_clear(ALARM_WAYPOINT);
}

void nav_format_ete(char *text)
{
    if (!ground_speed_known()) {
        std::snprintf(text, 8, "%s", NO_TIME);
        g_nav_ete_seconds = 0;
        return;
    }
    // Km times 0.6214 give statute miles, and dividing by mph gives hours. For example, 100 km at
    // 50 mph gives 1.2428 h, so h = 1 and m = 14, which reads "1:14" and stores 4440 s.
    float hours_f = float(g_nav_distance_km * 0.6214 / g_gps_speed_mph);
    if (hours_f < 0)
        hours_f = 0;
    // Far destinations read "--:--" but still count their hours.
    const uint32_t h = hours_f > 1e6f ? 1000000u : uint32_t(hours_f);
    const uint32_t m = uint32_t((hours_f - float(h)) * 60) % 60;
    if (h > 99)
        std::snprintf(text, 8, "%s", NO_TIME);
    else
        std::snprintf(text, 8, "%u:%02u", unsigned(h), unsigned(m));
    g_nav_ete_seconds = h * 3600 + m * 60;
}

void nav_format_eta(char *text)
{
    if (!ground_speed_known()) {
        std::snprintf(text, 8, "%s", NO_TIME);
        g_nav_ete_seconds = 0;
        return;
    }
    DateTime t;
    // This relies on g_nav_ete_seconds from a preceding nav_format_ete.
    rtc_secs_to_datetime(g_local_seconds + g_nav_ete_seconds, t);
    // The %100 keeps each field to two digits, so "hh:mm" fits in 8 bytes.
    std::snprintf(text, 8, "%02d:%02d", t.hour % 100, t.minute % 100);
}

int32_t nav_distance_to_unit(uint32_t km)
{
    switch (g_settings.speed_unit) {
    case 0: return int32_t(km * 0.6214);
    case 1: return int32_t(km);
    case 2: return int32_t(km * 0.5399);
    // An unknown unit is treated as km, matching nav_distance_suffix.
    default: return int32_t(km);
    }
}
