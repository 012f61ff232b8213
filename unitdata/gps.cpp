#include "unitdata/gps.h"

#include <algorithm>
#include <cmath>

#include "unitdata/air_data.h"
#include "unitdata/autopilot.h"
#include "unitdata/hal.h"
#include "unitdata/minmax.h"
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

int16_t wrap_degrees(int32_t degrees)
{
    int32_t d = nav_wrap_range(degrees, 0, 360);
    return int16_t(d == 360 ? 0 : d);
}

int16_t track_variation()
{
    if (g_gps_valid == 1 && g_settings.variation_mode == 0)
        return int16_t(g_gps_variation);
    return g_settings.variation_manual;
}

void raise_speed_max()
{
    if (g_gps_speed > g_minmax.gps_speed_max) {
        g_minmax.gps_speed_max = g_gps_speed;
        hal_idle_hook();
    }
}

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
    raise_speed_max();

    // Standing still the GPS track wanders; with a compass the heading stands in for it.
    int32_t track;
    if (g_gps_speed_mph < 5 && g_compass_present == 1) {
        g_gps_track = g_heading;
        track = int32_t(g_heading) * 100000;
    } else {
        track = int32_t(g_gps_raw_track);
        g_gps_track = wrap_degrees(track / 100000);
    }
    g_gps_track_mag = wrap_degrees(g_gps_track - track_variation());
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
