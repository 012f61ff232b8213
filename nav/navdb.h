// The nav database "SDCARD\NAVIDATA.EWD" and the nearest search over it and over the user
// waypoint file; the name search; the close operations of the list screens' read streams.
#pragma once
#include <cstdint>
#include <cstdio>

#include "nav/waypoints.h"

// Header of the nav database (little-endian).
struct NavDataHeader {
    char magic[8];          // "NAVIDATA", no terminator
    int32_t flags;          // must be 0
    uint8_t unused1[398];
    uint16_t version;       // 5 or more
    uint8_t unused2[56];
    int32_t record_offset;  // byte offset of record 0
    int32_t index_offset;   // byte offset of the longitude index
    uint8_t unused3[20];
};
static_assert(sizeof(NavDataHeader) == 496, "the nav database header is 496 bytes");

// One bin of the longitude index: bin b holds the longitudes trunc(lon) + 180 == b.
struct NavDataIndexEntry {
    int32_t count;   // records in the bin
    int32_t first;   // record number of the bin's first record
};
static_assert(sizeof(NavDataIndexEntry) == 8);

struct NavDataRecord {
    WaypointRecord wpt;
    uint8_t unused[4];
};
static_assert(sizeof(NavDataRecord) == 52);

constexpr int NAVDATA_BINS = 360;
// The nearest scan's bins from the aircraft's whole longitude: its own bin first, then its
// neighbours east and west; nav_wrap_bin carries them across the antimeridian.
constexpr int NAVDATA_BIN_STEPS[5] = {180, 181, 179, 182, 178};
// The nearest scan skips records this far north or south of the aircraft, or farther.
constexpr int32_t NAVDATA_LAT_WINDOW = 5 * WPT_UNITS_PER_DEGREE;
constexpr uint16_t NAVDATA_MIN_VERSION = 5;
extern const char NAVDATA_PATH[];   // "SDCARD\\NAVIDATA.EWD"

extern FILE *g_navdata_file;
extern uint8_t g_navdata_open;      // 1 while g_navdata_file is open and passed the header check
extern NavDataHeader g_navdata_header;

// Name search: the typed name, how many of its characters count, the matches found (in
// g_wpt_page, each with its type byte set to the source NEAREST_NAVDATA).
constexpr int SEARCH_TEXT_SIZE = 6;
constexpr int SEARCH_MAX_MATCHES = 9;
extern char g_search_text[SEARCH_TEXT_SIZE + 1];
extern uint8_t g_search_len;           // 1..6
extern uint8_t g_search_match_count;   // 0..9

// Any bin number brought into 0..359.
int nav_wrap_bin(int bin);
// Whole km from the present position to a record.
uint32_t nav_wpt_distance_km(const WaypointRecord &r);
// True when the display-type settings let waypoints of this type into the lists.
bool nav_type_admitted(uint8_t type);
// Clears the nearest list and adds the admitted nav-database records near the aircraft; the
// stream stays open for the list's page loads.
void nav_nearest_navdata();
// Adds every admitted user waypoint to the nearest list and counts them in g_wpt_count; the
// stream stays open. False when the card failed to open or read the file; a file that is not
// there holds no waypoints.
bool nav_nearest_user();
// Looks for admitted nav-database records whose names begin with the typed name.
void nav_search_navdata();
void nav_navdata_close();
void nav_user_close();
