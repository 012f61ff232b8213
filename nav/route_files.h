// Route files: one file "SDCARD\<name>.ERT" a route, a flat array of waypoint records in flying
// order. Creating, renaming and listing them, and the rewrites that add and remove waypoints.
#pragma once
#include <cstdint>

#include "nav/waypoints.h"

constexpr int ROUTE_NAME_LEN = 8;           // as entered, blanks included
constexpr int ROUTE_LIST_SLOTS = 8;
constexpr int ROUTE_LIST_NAME_SIZE = 20;
constexpr int ROUTE_PATH_SIZE = 30;

extern const char ROUTE_DIR[];          // "SDCARD\\"
extern const char ROUTE_TEMP_PATH[];    // "SDCARD\\TEMP.ERT"

extern char g_route_name[ROUTE_PATH_SIZE];       // the name being entered (8 characters)
extern char g_route_old_path[ROUTE_PATH_SIZE];   // listed file name of the route being renamed
extern char g_route_path[ROUTE_PATH_SIZE];       // full path of the route edited or viewed
extern char g_route_display_name[ROUTE_PATH_SIZE];
extern char g_route_active_path[ROUTE_PATH_SIZE];   // full path of the route being flown
extern char g_route_list_names[ROUTE_LIST_SLOTS][ROUTE_LIST_NAME_SIZE];   // empty slot: ""
extern uint16_t g_route_file_count;    // route files in the folder
extern uint16_t g_route_dir_entries;   // all files of the folder
extern uint16_t g_route_list_index;    // the selected route file among them
extern WaypointRecord g_wpt_selected;  // the waypoint picked for adding to a route
// The leg into each row of a loaded route page from the row above it, whole km (row 0: none).
extern uint32_t g_route_page_leg_km[WPT_PAGE_ROWS];

// True for a folder entry whose name ends in ERT (any case), the rewrites' scratch copy aside.
bool nav_is_route_file(const char *name);
// Counts the route files and all files of the card folder; false when there is no folder.
bool nav_route_scan_folder();
// Creates the empty route `name` (8 characters) unless it exists. True only once the route file
// and its folder are on the card.
bool nav_route_file_create(const char *name);
// Renames the listed route g_route_old_path to the entry g_route_name and shows the result;
// a new name that is taken is refused, never overwritten.
void nav_route_rename();
// Whether the route file `path` is there to be changed. A route that has gone leaves the screen
// as it is; one the card cannot tell about shows FILE ERROR.
bool nav_route_there(const char *path);
// Fills g_route_list_names with the page of route files that ends at `index`.
void nav_route_list_page(uint16_t index);
// Writes g_wpt_selected as the first waypoint of g_route_path and shows the result.
void nav_route_write_first();
// Puts g_wpt_selected directly after waypoint n of g_route_path (first into an empty route).
bool nav_route_insert_wpt(uint32_t n);
// Removes waypoint n of g_route_path.
bool nav_route_remove_wpt(uint32_t n);
// Reads up to `rows` waypoints from record `first` on out of g_route_file into g_wpt_page, and
// their legs into g_route_page_leg_km. False when the card failed a seek or read (the page then
// ends before the row it failed on); the end of the file is no failure.
bool nav_route_load_page(int32_t first, uint8_t rows);
// Opens the route file `path` (nav_route_totals) and loads its first page of `rows` rows with
// the cursor on its first waypoint. False when the route could not be read.
bool nav_route_first_page(const char *path, uint8_t rows);
// Joins "SDCARD\" and a listed file name into `path`.
void nav_route_full_path(char *path, const char *name);
