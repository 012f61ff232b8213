// The pilot's own waypoints: the 48-byte waypoint record shared by the waypoint file, the route
// files and the nav database, the waypoint file "SDCARD\WAYPOINT.EWD" and the page buffer of the
// list screens.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int32_t WPT_UNITS_PER_DEGREE = 180000;   // the unit of a stored latitude or longitude

// One waypoint as the card files store it (little-endian, no padding).
struct WaypointRecord {
    int32_t lat;        // 1/180000 degree, south negative
    int32_t lon;        // 1/180000 degree, west negative
    int32_t altitude;   // feet + 1000
    uint8_t type;       // 0..25 (WPT_TYPE_NAMES); in g_wpt_page the source instead (NEAREST_*)
    uint8_t name_len;   // characters of name in use, 0..6
    char name[6];       // no terminator; unused places hold 0
    uint8_t desc_len;   // characters of desc in use, 0..27
    char desc[27];
};
static_assert(sizeof(WaypointRecord) == 48, "the card files hold 48-byte waypoint records");

constexpr int WPT_NAME_SIZE = 6;
constexpr int WPT_DESC_SIZE = 27;
constexpr int WPT_TYPES = 26;           // types the editor steps through
constexpr int WPT_TYPE_NO_TYPE = 26;    // "NO TYPE"
constexpr int WPT_PAGE_ROWS = 11;
constexpr int WPT_POS_TEXT_SIZE = 16;   // the longest position text is 13 characters

extern const char WPT_TYPE_NAMES[WPT_TYPES + 1][17];

extern const char WPT_FILE_PATH[];   // "SDCARD\\WAYPOINT.EWD"
extern const char WPT_TEMP_PATH[];   // "SDCARD\\TEMP.EWD"

extern WaypointRecord g_wpt_record;                 // the writer's record; the rewrite's buffer
extern WaypointRecord g_wpt_page[WPT_PAGE_ROWS];    // the rows a list screen shows
extern uint8_t g_wpt_page_rows;
extern uint32_t g_wpt_count;          // records of an admitted type in the waypoint file
extern FILE *g_wpt_file;              // read stream a list screen pages through
extern uint8_t g_user_wpt_open;       // 1 while g_wpt_file is open
extern uint32_t g_wpt_edit_index;     // record picked in the list for EDIT, VIEW or DELETE

// Editor fields the writer builds the record from.
enum : uint8_t { WPT_MODE_NEW, WPT_MODE_EDIT, WPT_MODE_VIEW, WPT_MODE_DELETE, WPT_MODE_MARK };
extern uint8_t g_wpt_edit_mode;
extern char g_wpt_short_name[WPT_NAME_SIZE + 1];   // blank-padded, terminated
extern char g_wpt_long_name[WPT_DESC_SIZE + 1];
extern char g_wpt_lat_text[WPT_POS_TEXT_SIZE];     // "N45\xB030.000" and the other layouts
extern char g_wpt_lon_text[WPT_POS_TEXT_SIZE];
extern int32_t g_wpt_alt_entry;                    // WPT_ALT_MIN..WPT_ALT_MAX in the altitude unit
constexpr int32_t WPT_ALT_MIN = -1000, WPT_ALT_MAX = 99999;

// Degrees of a stored latitude or longitude, in the float the distance and bearing take.
float nav_wpt_degrees(int32_t units);

// Texts, stored units and altitudes convert into each other to the nearest, so that a typed
// position or altitude shows again as typed (seconds to the 0.02" one stored unit holds).
// The last digit of a position text in the position format, counted in one degree.
int64_t nav_position_digits_per_degree();
// num / den to the nearest, halves away from zero; den > 0.
int64_t nav_round_div(int64_t num, int64_t den);
// The editor's altitude entry of a stored altitude, in the altitude unit.
int32_t nav_alt_entry_of(int32_t stored);
// The editor shows record r (EDIT, VIEW). Until the next save, a field still as it showed it
// is saved with the record's own bytes: an untouched field never moves by the rounding of
// its text.
void nav_wpt_editor_opened(const WaypointRecord &r);

// Short and long name of a record as terminated text; a damaged length counts only the
// characters the field holds.
void nav_wpt_name(const WaypointRecord &r, char *text);   // at least 7 bytes
void nav_wpt_desc(const WaypointRecord &r, char *text);   // at least 28 bytes

// Saves the editor's waypoint: appended in NEW and MARK, record g_wpt_edit_index otherwise.
// False when the card refused it; the file is then as it was.
bool nav_wpt_file_write();
// Removes record n. False when the card refused it or there is no record n; the file is then
// as it was.
bool nav_wpt_file_delete(uint32_t n);
// Reads the page that starts at record `first` from g_wpt_file into g_wpt_page. False when the
// card failed a seek or read (the page then ends before the row it failed on).
bool nav_wpt_load_page(int32_t first);
// Power-on: a waypoint file that a power loss under earlier firmware left set aside gets its
// name back.
void nav_wpt_file_restore();

// Writes the `count` records of `from` (read from its current position) into the new file
// `temp`: record `drop` left out and `with` written before record `put` (after the last when
// `put` is `count`); UINT32_MAX names no record. g_wpt_record is the copy buffer. On failure
// the copy is removed.
bool nav_records_rewrite(FILE *from, uint32_t count, const char *temp, uint32_t drop, uint32_t put,
                         const WaypointRecord *with);
// Number of whole 48-byte records in an open file; a damaged tail does not count. False when
// the length cannot be told.
bool nav_wpt_records_in(FILE *f, uint32_t &count);
// The page slot of the highlighted list row (g_menu_pos from the page's top g_menu_top); -1 when
// that row was not loaded, so that a row the pilot was not shown is never acted on.
int nav_wpt_page_slot();
