#include "nav/navdb.h"

#include <cstring>

#include "nav/nav_state.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/sd_card.h"
#include "unitdata/settings.h"

const char NAVDATA_PATH[] = "SDCARD\\NAVIDATA.EWD";

FILE *g_navdata_file;
uint8_t g_navdata_open;
NavDataHeader g_navdata_header;
char g_search_text[SEARCH_TEXT_SIZE + 1];
uint8_t g_search_len;
uint8_t g_search_match_count;

namespace {

constexpr int64_t RECORD_SIZE = sizeof(NavDataRecord);

int64_t s_navdata_size;   // bytes in the open nav database

// The header as the unit accepts it: magic, flags and version, and an index and records
// that lie inside the file.
bool header_usable(const NavDataHeader &h, int64_t size)
{
    if (std::memcmp(h.magic, "NAVIDATA", 8) != 0 || h.flags != 0 || h.version < NAVDATA_MIN_VERSION)
        return false;
    return h.index_offset >= 0 && int64_t(h.index_offset) + NAVDATA_BINS * int64_t(sizeof(NavDataIndexEntry)) <= size &&
           h.record_offset >= 0 && h.record_offset <= size;
}

// Reads index entry `bin` and turns it into the file offset of its first record and a count
// of records that lie inside the file; counts and record numbers are not trusted.
bool read_bin(int bin, int64_t &pos, int32_t &count)
{
    NavDataIndexEntry e;
    if (std::fseek(g_navdata_file, long(g_navdata_header.index_offset + int64_t(bin) * 8), SEEK_SET) != 0 ||
        std::fread(&e, sizeof e, 1, g_navdata_file) != 1)
        return false;
    if (e.count <= 0 || e.first < 0)
        return false;
    pos = g_navdata_header.record_offset + RECORD_SIZE * e.first;
    // Record offsets go into the nearest list as 32-bit values.
    const int64_t end = s_navdata_size < INT32_MAX ? s_navdata_size : INT32_MAX;
    if (pos + RECORD_SIZE > end)
        return false;
    const int64_t fit = (end - pos) / RECORD_SIZE;
    count = int32_t(e.count < fit ? e.count : fit);
    return true;
}

// Reads the records of index bin `bin` in turn and hands each, with its offset, to `visit`
// until that returns false; a record that cannot be read ends the bin. False when `visit`
// stopped the reading.
template <typename Visit>
bool read_bin_records(int bin, Visit visit)
{
    int64_t pos;
    int32_t count;
    if (!read_bin(bin, pos, count) || std::fseek(g_navdata_file, long(pos), SEEK_SET) != 0)
        return true;
    for (int32_t i = 0; i < count; i++, pos += RECORD_SIZE) {
        NavDataRecord r;
        if (std::fread(&r, sizeof r, 1, g_navdata_file) != 1)
            break;
        if (!visit(r.wpt, pos))
            return false;
    }
    return true;
}

} // namespace

int nav_wrap_bin(int bin)
{
    return ((bin % NAVDATA_BINS) + NAVDATA_BINS) % NAVDATA_BINS;
}

uint32_t nav_wpt_distance_km(const WaypointRecord &r)
{
    return uint32_t(nav_distance_km(g_gps_lat, g_gps_lon, nav_wpt_degrees(r.lat), nav_wpt_degrees(r.lon)));
}

bool nav_type_admitted(uint8_t type)
{
    switch (type) {
    case 0: return g_settings.wpt_show_waypoints == 1;
    case 1: case 2: case 4: case 5: case 6: return g_settings.wpt_show_airports == 1;
    case 3: return g_settings.wpt_show_seaplane == 1;
    case 8: return g_settings.wpt_show_heliports == 1;
    default: return false;
    }
}

void nav_navdata_close()
{
    if (g_navdata_open == 1 && g_navdata_file)
        std::fclose(g_navdata_file);
    g_navdata_file = nullptr;
    g_navdata_open = 0;
}

void nav_user_close()
{
    if (g_user_wpt_open == 1 && g_wpt_file)
        std::fclose(g_wpt_file);
    g_wpt_file = nullptr;
    g_user_wpt_open = 0;
}

void nav_nearest_navdata()
{
    g_nearest_count = 0;
    nav_navdata_close();   // a stream left open is not lost
    g_navdata_file = hal_card_open(NAVDATA_PATH, "rb");
    if (!g_navdata_file)
        return;
    s_navdata_size = sd_file_length(g_navdata_file);
    if (std::fseek(g_navdata_file, 0, SEEK_SET) != 0 ||
        std::fread(&g_navdata_header, sizeof g_navdata_header, 1, g_navdata_file) != 1 ||
        !header_usable(g_navdata_header, s_navdata_size)) {
        std::fclose(g_navdata_file);
        g_navdata_file = nullptr;
        return;
    }
    g_navdata_open = 1;

    const int32_t plat = int32_t(float(g_gps_lat * WPT_UNITS_PER_DEGREE));
    const int plon = int(g_gps_lon);
    for (int step : NAVDATA_BIN_STEPS)
        read_bin_records(nav_wrap_bin(plon + step), [plat](const WaypointRecord &r, int64_t pos) {
            if (nav_type_admitted(r.type) && int64_t(plat) - NAVDATA_LAT_WINDOW < r.lat &&
                r.lat < int64_t(plat) + NAVDATA_LAT_WINDOW)
                nav_nearest_insert(nav_wpt_distance_km(r), int32_t(pos), NEAREST_NAVDATA);
            return true;
        });
}

bool nav_nearest_user()
{
    g_wpt_count = 0;
    nav_user_close();
    bool missing;
    g_wpt_file = sd_file_open(WPT_FILE_PATH, "rb", missing);
    if (!g_wpt_file)
        return missing;
    g_user_wpt_open = 1;
    if (std::fseek(g_wpt_file, 0, SEEK_SET) != 0)
        return false;
    WaypointRecord r;
    // A damaged tail shorter than a record ends the file.
    for (int64_t offset = 0; offset <= INT32_MAX && std::fread(&r, sizeof r, 1, g_wpt_file) == 1;
         offset += sizeof r) {
        if (!nav_type_admitted(r.type))
            continue;
        nav_nearest_insert(nav_wpt_distance_km(r), int32_t(offset), NEAREST_USER);
        g_wpt_count++;
    }
    return !std::ferror(g_wpt_file);
}

void nav_search_navdata()
{
    g_search_match_count = 0;
    if (g_navdata_open != 1 || !g_navdata_file)
        return;
    char key[SEARCH_TEXT_SIZE];
    for (int i = 0; i < SEARCH_TEXT_SIZE; i++)
        key[i] = sd_char_upper(g_search_text[i]);
    const size_t len = g_search_len < 1 ? 1 : g_search_len > SEARCH_TEXT_SIZE ? SEARCH_TEXT_SIZE : g_search_len;
    const auto match = [&key, len](const WaypointRecord &r, int64_t) {
        if (!nav_type_admitted(r.type))
            return true;
        char name[WPT_NAME_SIZE];
        for (int k = 0; k < WPT_NAME_SIZE; k++)
            name[k] = sd_char_upper(r.name[k]);
        if (std::strncmp(name, key, len) != 0)
            return true;
        g_wpt_page[g_search_match_count] = r;
        g_wpt_page[g_search_match_count].type = NEAREST_NAVDATA;
        if (g_search_match_count == SEARCH_MAX_MATCHES)
            return false;
        g_search_match_count++;
        return true;
    };
    for (int bin = 0; bin < NAVDATA_BINS; bin++)
        if (!read_bin_records(bin, match))
            return;
}
