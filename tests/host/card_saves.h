// The saves that rewrite a card file through a temporary copy, as the unit's screens make them:
// the settings SAVE, a waypoint save and a waypoint put into a route. Each needs its file on the
// card (a route TRIP.ERT of two records) and changes it.
#pragma once
#include <cstdio>
#include <cstring>

#include "display/screen.h"
#include "menus/misc_setup.h"
#include "menus/settings_file.h"
#include "nav/route_files.h"
#include "nav/routes.h"
#include "tests/firmware/card_fixture.h"
#include "unitdata/settings.h"

struct Save {
    const char *what;
    const char *file;   // the card file it rewrites
    const char *temp;   // its temporary copy
    bool (*run)();      // the save as the unit's screens make it; true when it says DONE
};

inline const Save kSaves[] = {
    {"settings save", "SETTINGS.VQ", "SETTINGS.TMP",
     [] {
         cfg_set_defaults();
         g_settings.wind_display = 0;
         g_return_screen = menu_misc_setup;
         cfg_save_settings_file();
         return g_current_screen == scr_msg_done;
     }},
    {"waypoint save", "WAYPOINT.EWD", "TEMP.EWD", [] { return save_new_waypoint("NEW", "NEW WAYPOINT"); }},
    {"route rewrite", "TRIP.ERT", "TEMP.ERT",
     [] {
         std::snprintf(g_route_path, sizeof g_route_path, "%s", "SDCARD\\TRIP.ERT");
         g_wpt_selected = WaypointRecord{};
         g_wpt_selected.name_len = 3;
         std::memcpy(g_wpt_selected.name, "NEW", 3);
         g_route_wpt_count = 2;
         return nav_route_insert_wpt(0);
     }},
};
