#include "nav/nav_state.h"

#include <cstdio>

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

namespace {

const char NO_TIME[] = "--:--";

bool ground_speed_known()
{
    return g_gps_speed_mph != 0 && g_gps_valid == 1;
}

} // namespace

void nav_format_ete(char *text)
{
    if (!ground_speed_known()) {
        std::snprintf(text, 8, "%s", NO_TIME);
        g_nav_ete_seconds = 0;
        return;
    }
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
    rtc_secs_to_datetime(g_local_seconds + g_nav_ete_seconds, t);
    std::snprintf(text, 8, "%02d:%02d", t.hour % 100, t.minute % 100);
}

int32_t nav_distance_to_unit(uint32_t km)
{
    switch (g_settings.speed_unit) {
    case 0: return int32_t(km * 0.6214);
    case 1: return int32_t(km);
    case 2: return int32_t(km * 0.5399);
    default: return int32_t(km);
    }
}
