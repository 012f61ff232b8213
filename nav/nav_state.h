// Navigation state toward the active destination (a GOTO or a route leg), and the texts and
// units that the displays show of it.
#pragma once
#include <cstdint>

constexpr int NAV_DEST_NAME_SIZE = 8;   // up to 6 characters of a waypoint name, terminated

extern uint8_t g_goto_active;            // 1 while a destination is active
extern float g_nav_dest_lat, g_nav_dest_lon;            // degrees, north and east positive
extern float g_nav_leg_start_lat, g_nav_leg_start_lon;  // present position when the leg started
extern char g_nav_dest_name[NAV_DEST_NAME_SIZE];
extern int32_t g_nav_distance_km;        // whole km to go
extern float g_nav_xtrack_nm;            // cross-track, nautical miles
extern int32_t g_nav_xtrack;             // cross-track, tenths of a nautical mile
extern int16_t g_nav_bearing, g_nav_bearing_mag;   // 0..359
extern uint32_t g_nav_ete_seconds;       // time to go as last formatted; 0 when there is none

// Time to go "h:mm" (or "--:--") into text (at least 8 bytes); sets g_nav_ete_seconds.
void nav_format_ete(char *text);
// Arrival time "hh:mm" (or "--:--") into text (at least 8 bytes); format the time to go first.
void nav_format_eta(char *text);
// Kilometres in the pilot's distance unit (statute miles, km or nautical miles).
int32_t nav_distance_to_unit(uint32_t km);
