/*
 * Keeps the current route's shared state and its one read stream: nav_route_totals closes any
 * earlier stream, opens the route file, counts its whole records and sums the legs between
 * neighbours, then leaves the stream open; nav_route_close releases it.
 */
#include "nav/routes.h"

#include "nav/nav_state.h"
#include "nav/waypoints.h"
#include "unitdata/hal.h"
#include "unitdata/sd_card.h"

uint8_t g_route_edit_mode;
uint8_t g_route_active;
FILE *g_route_file;
uint8_t g_route_open;
uint32_t g_route_wpt_count;
int32_t g_route_total_km;

void nav_route_close()
{
    // Only a stream marked open is closed, and both globals are reset either way.
    if (g_route_open == 1 && g_route_file)
        std::fclose(g_route_file);
    g_route_file = nullptr;
    g_route_open = 0;
}

uint32_t nav_leg_km(const WaypointRecord &from, const WaypointRecord &to)
{
    return uint32_t(nav_distance_km(nav_wpt_degrees(from.lat), nav_wpt_degrees(from.lon), nav_wpt_degrees(to.lat),
                                    nav_wpt_degrees(to.lon)));
}

bool nav_route_totals(const char *path)
{
    g_route_wpt_count = 0;
    nav_route_close();
    bool missing;
    g_route_file = sd_file_open(path, "rb", missing);
    if (!g_route_file)
        return missing;
    g_route_open = 1;
    g_route_total_km = 0;
    if (std::fseek(g_route_file, 0, SEEK_SET) != 0)
        return false;
    int64_t total = 0;
    WaypointRecord r, before;
    // A damaged tail shorter than a record ends the route.
    while (std::fread(&r, sizeof r, 1, g_route_file) == 1) {
        if (g_route_wpt_count > 0)
            total += nav_leg_km(before, r);
        before = r;
        g_route_wpt_count++;
    }
    // Capped so that a very long route reads INT32_MAX km instead of wrapping.
    g_route_total_km = int32_t(total < INT32_MAX ? total : INT32_MAX);
    return !std::ferror(g_route_file);
}
