// Route state shared by the main display, the menus and the route screens, and the read stream
// on the current route file.
#pragma once
#include <cstdint>
#include <cstdio>

struct WaypointRecord;

// What the route screens are doing: 0 nothing; the route screens set their own modes (6: choose
// a route to fly). Leaving the menus ends any of them.
extern uint8_t g_route_edit_mode;
extern uint8_t g_route_active;        // 1 while a route is being flown
extern FILE *g_route_file;            // read stream on the current route file
extern uint8_t g_route_open;          // 1 while g_route_file is open
extern uint32_t g_route_wpt_count;    // records of the current route file
extern int32_t g_route_total_km;      // sum of the route's legs, whole km

// Opens the route file `path`, counts its records and sums its legs; the stream stays open
// for the route page loader. False when the card failed to open or read it; a route that is not
// there reads as an empty one.
bool nav_route_totals(const char *path);
void nav_route_close();
// The leg from one waypoint to the next, whole km.
uint32_t nav_leg_km(const WaypointRecord &from, const WaypointRecord &to);
