// Navigation state toward the active destination (a GOTO or a route leg), and the texts and
// units that the displays show of it.
#pragma once
#include <cstddef>
#include <cstdint>

struct WaypointRecord;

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

// One candidate of the nearest list: where its record lies and how far it is.
struct NearestEntry {
    uint32_t distance;   // whole km
    int32_t offset;      // byte position of the record in its file
    uint8_t source;      // NEAREST_NAVDATA or NEAREST_USER
};
constexpr uint8_t NEAREST_USER = 0;      // "SDCARD\WAYPOINT.EWD"
constexpr uint8_t NEAREST_NAVDATA = 1;   // "SDCARD\NAVIDATA.EWD"
constexpr int NEAREST_MAX = 100;
extern NearestEntry g_nearest_list[NEAREST_MAX];   // ascending distance
extern uint32_t g_nearest_count;

// Distance-unit suffixes by SettingsRecord.speed_unit: "sm", "km", "nm".
extern const char NAV_DISTANCE_SUFFIX[3][3];
// The suffix of the pilot's distance unit; an out-of-range unit reads "km".
const char *nav_distance_suffix();

// Great-circle distance in km between two positions in degrees.
float nav_distance_km(float lat1, float lon1, float lat2, float lon2);
// Initial great-circle bearing from point 1 to point 2, whole degrees 0..359.
int16_t nav_bearing_deg(float lat1, float lon1, float lat2, float lon2);
// Distance to go and cross-track error toward the destination; once a pass while a
// destination is active.
void nav_update();
// The main loop's navigation step: bearings to the destination, then nav_update.
void nav_pass();
// Adds one candidate to the nearest list in order of distance; a full list drops the farthest.
void nav_nearest_insert(uint32_t distance, int32_t offset, uint8_t source);

// The record becomes the destination, the leg starting at the present position; the waypoint
// alarm of the destination before ends.
void nav_fly_to(const WaypointRecord &r);
// "<distance><suffix>" of `km` in the pilot's distance unit, as the lists show it.
void nav_format_distance(char *text, size_t size, uint32_t km);

// Time to go "h:mm" (or "--:--") into text (at least 8 bytes); sets g_nav_ete_seconds.
void nav_format_ete(char *text);
// Arrival time "hh:mm" (or "--:--") into text (at least 8 bytes); format the time to go first.
void nav_format_eta(char *text);
// Kilometres in the pilot's distance unit (statute miles, km or nautical miles).
int32_t nav_distance_to_unit(uint32_t km);
