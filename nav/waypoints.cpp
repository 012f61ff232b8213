#include "nav/waypoints.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "menus/menu_framework.h"
#include "unitdata/hal.h"
#include "unitdata/sd_card.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

const char WPT_TYPE_NAMES[WPT_TYPES + 1][17] = {
    "WAYPOINT",   "AIRPORT",  "MAJOR AIRPORT", "SEAPLANE BASE", "AIRFIELD",  "PRIVATE AIRFIELD",
    "ULTRALIGHT FIELD", "INTERSECTION", "HELIPORT", "TACAN", "NDB/DME", "NDB", "VOR/DME",
    "VORTAC",     "FAN MARKER", "VOR",       "REP-PT",        "LFR",       "UHF-NDB",
    "M-NDB",      "M-NDB/DME", "LOM",        "LMM",           "LOC/SDF",   "MLS/ISMLS",
    "OTHER NAV",  "NO TYPE"};

const char WPT_FILE_PATH[] = "SDCARD\\WAYPOINT.EWD";
const char WPT_TEMP_PATH[] = "SDCARD\\TEMP.EWD";

WaypointRecord g_wpt_record;
WaypointRecord g_wpt_page[WPT_PAGE_ROWS];
uint8_t g_wpt_page_rows;
uint32_t g_wpt_count;
FILE *g_wpt_file;
uint8_t g_user_wpt_open;
uint32_t g_wpt_edit_index;
uint8_t g_wpt_edit_mode;
char g_wpt_short_name[WPT_NAME_SIZE + 1];
char g_wpt_long_name[WPT_DESC_SIZE + 1];
char g_wpt_lat_text[WPT_POS_TEXT_SIZE];
char g_wpt_lon_text[WPT_POS_TEXT_SIZE];
int32_t g_wpt_alt_entry;

namespace {

constexpr long RECORD_SIZE = sizeof(WaypointRecord);
// Where earlier firmware set the waypoint file, and every route file, aside while the new one
// took its name. Only the waypoint file takes it back: a route's aside copy carries no route
// name, and a route is only ever rewritten where its file is there.
const char REPLACED_PATH[] = "SDCARD\\REPLACED.TMP";

// The characters at positions first..last of a position text, as a number.
double field(const char *text, int first, int last)
{
    char part[WPT_POS_TEXT_SIZE] = {};
    int n = 0;
    for (int i = 0; i <= last && i < WPT_POS_TEXT_SIZE && text[i]; i++)
        if (i >= first)
            part[n++] = text[i];
    return std::strtod(part, nullptr);
}

constexpr int64_t MM_PER_10_FEET = 3048;

// The record the editor opened and its fields as they showed it (nav_wpt_editor_opened).
struct Opened {
    bool valid;
    WaypointRecord record;
    char short_name[WPT_NAME_SIZE + 1];
    char long_name[WPT_DESC_SIZE + 1];
    char lat[WPT_POS_TEXT_SIZE];
    char lon[WPT_POS_TEXT_SIZE];
    int32_t alt_entry;
};
Opened s_opened;

// Positions of a latitude (degree_digits 2) or longitude (3) text by the position format: the
// text in the last digit of its format, then once to the nearest stored unit.
int32_t parse_position(const char *text, int degree_digits, char negative)
{
    const int d = degree_digits;   // the longitude's fields lie one place further right
    int64_t digits;
    switch (g_settings.latlon_format) {
    case 1:
        digits = int64_t(field(text, 1, d)) * 360000 + std::llround(field(text, d + 2, d + 3) * 6000) +
                 std::llround(field(text, d + 5, d + 9) * 100);
        break;
    case 2:
        digits = std::llround(field(text, 1, d + 6) * 100000);
        break;
    default:
        digits = int64_t(field(text, 1, d)) * 60000 + std::llround(field(text, d + 2, d + 7) * 1000);
        break;
    }
    int64_t value = nav_round_div(digits * WPT_UNITS_PER_DEGREE, nav_position_digits_per_degree());
    if (text[0] == negative)
        value = -value;
    // Degrees are taken as typed; only what a 32-bit field cannot hold is cut.
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < -INT32_MAX)
        value = -INT32_MAX;
    return int32_t(value);
}

// Copies a blank-padded editor text into a record field and trims trailing blanks down to
// position 1.
void put_text(const char *text, char *field_out, uint8_t &len, int size)
{
    int n = 0;
    while (n < size && text[n])
        n++;
    std::memset(field_out, 0, size_t(size));
    std::memcpy(field_out, text, size_t(n));
    len = uint8_t(n);
    for (int i = size - 1; i >= 1 && field_out[i] == ' '; i--) {
        field_out[i] = 0;
        len--;
    }
}

// Feet + 1000 of an altitude entry; metres go to the nearest foot.
int32_t stored_altitude(int32_t entry)
{
    const int64_t feet = g_settings.altitude_unit == 1 ? nav_round_div(int64_t(entry) * 10000, MM_PER_10_FEET) : entry;
    return int32_t(feet + 1000);
}

void build_record()
{
    const uint8_t type = g_wpt_record.type;
    std::memset(&g_wpt_record, 0, sizeof g_wpt_record);
    WaypointRecord &r = g_wpt_record;
    r.type = type;
    r.lat = parse_position(g_wpt_lat_text, 2, 'S');
    r.lon = parse_position(g_wpt_lon_text, 3, 'W');
    r.altitude = stored_altitude(g_wpt_alt_entry);
    put_text(g_wpt_short_name, r.name, r.name_len, WPT_NAME_SIZE);
    put_text(g_wpt_long_name, r.desc, r.desc_len, WPT_DESC_SIZE);
    const bool keep = g_wpt_edit_mode == WPT_MODE_EDIT && s_opened.valid;
    s_opened.valid = false;   // the opened record serves one save
    if (!keep)
        return;
    const WaypointRecord &was = s_opened.record;
    if (std::strcmp(g_wpt_lat_text, s_opened.lat) == 0)
        r.lat = was.lat;
    if (std::strcmp(g_wpt_lon_text, s_opened.lon) == 0)
        r.lon = was.lon;
    if (g_wpt_alt_entry == s_opened.alt_entry)
        r.altitude = was.altitude;
    if (std::strcmp(g_wpt_short_name, s_opened.short_name) == 0) {
        r.name_len = was.name_len;
        std::memcpy(r.name, was.name, sizeof r.name);
    }
    if (std::strcmp(g_wpt_long_name, s_opened.long_name) == 0) {
        r.desc_len = was.desc_len;
        std::memcpy(r.desc, was.desc, sizeof r.desc);
    }
}

} // namespace

float nav_wpt_degrees(int32_t units)
{
    return float(units * (1.0 / WPT_UNITS_PER_DEGREE));
}

int64_t nav_position_digits_per_degree()
{
    switch (g_settings.latlon_format) {
    case 1: return 360000;   // hundredths of a second
    case 2: return 100000;   // hundred-thousandths of a degree
    default: return 60000;   // thousandths of a minute
    }
}

int64_t nav_round_div(int64_t num, int64_t den)
{
    return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
}

int32_t nav_alt_entry_of(int32_t stored)
{
    const int64_t feet = int64_t(stored) - 1000;
    const int64_t alt = g_settings.altitude_unit == 1 ? nav_round_div(feet * MM_PER_10_FEET, 10000) : feet;
    return int32_t(alt < WPT_ALT_MIN ? WPT_ALT_MIN : alt > WPT_ALT_MAX ? WPT_ALT_MAX : alt);
}

void nav_wpt_editor_opened(const WaypointRecord &r)
{
    s_opened.valid = true;
    s_opened.record = r;
    std::memcpy(s_opened.short_name, g_wpt_short_name, sizeof s_opened.short_name);
    std::memcpy(s_opened.long_name, g_wpt_long_name, sizeof s_opened.long_name);
    std::memcpy(s_opened.lat, g_wpt_lat_text, sizeof s_opened.lat);
    std::memcpy(s_opened.lon, g_wpt_lon_text, sizeof s_opened.lon);
    s_opened.alt_entry = g_wpt_alt_entry;
}

bool nav_wpt_records_in(FILE *f, uint32_t &count)
{
    const long length = sd_file_length(f);
    if (length < 0)
        return false;
    const long records = length / RECORD_SIZE;
    count = records > long(UINT32_MAX) ? UINT32_MAX : uint32_t(records);
    return true;
}

int nav_wpt_page_slot()
{
    const int slot = g_menu_pos - g_menu_top;
    return slot >= 0 && slot < g_wpt_page_rows ? slot : -1;
}

bool nav_records_rewrite(FILE *from, uint32_t count, const char *temp, uint32_t drop, uint32_t put,
                         const WaypointRecord *with)
{
    FILE *to = sd_temp_create(temp);
    if (!to)
        return false;
    bool ok = true;
    for (uint32_t i = 0; ok && i <= count; i++) {
        if (i == put)
            ok = std::fwrite(with, RECORD_SIZE, 1, to) == 1;
        if (!ok || i == count)
            break;
        if (std::fread(&g_wpt_record, RECORD_SIZE, 1, from) != 1) {
            ok = false;
            break;
        }
        if (i != drop)
            ok = std::fwrite(&g_wpt_record, RECORD_SIZE, 1, to) == 1;
    }
    if (std::fclose(to) != 0)
        ok = false;
    if (!ok)
        hal_card_remove(temp);
    return ok;
}

void nav_wpt_name(const WaypointRecord &r, char *text)
{
    const int n = r.name_len < WPT_NAME_SIZE ? r.name_len : WPT_NAME_SIZE;
    std::memcpy(text, r.name, size_t(n));
    text[n] = 0;
}

void nav_wpt_desc(const WaypointRecord &r, char *text)
{
    const int n = r.desc_len < WPT_DESC_SIZE ? r.desc_len : WPT_DESC_SIZE;
    std::memcpy(text, r.desc, size_t(n));
    text[n] = 0;
}

bool nav_wpt_file_write()
{
    build_record();
    const WaypointRecord record = g_wpt_record;
    bool missing;
    FILE *from = sd_file_open(WPT_FILE_PATH, "rb", missing);
    bool ok = true;
    // A waypoint file still set aside (its restore at power-on failed) takes its name back
    // before a new file could take it and hide it there for good; while it cannot, nothing is
    // written.
    if (!from && missing) {
        ok = sd_file_restore(REPLACED_PATH, WPT_FILE_PATH);
        if (ok)
            from = sd_file_open(WPT_FILE_PATH, "rb", missing);
    }
    uint32_t count = 0;
    // Only a file that is not there starts empty: one that cannot be opened or measured is
    // never written over with the new record alone.
    ok = ok && (from ? nav_wpt_records_in(from, count) : missing);
    const bool append = g_wpt_edit_mode == WPT_MODE_NEW || g_wpt_edit_mode == WPT_MODE_MARK;
    const uint32_t put = append ? count : g_wpt_edit_index;
    // An edit names a record that exists; anything else would leave a hole in the file.
    ok = ok && put <= count && (append || put < count);
    if (ok && from)
        ok = std::fseek(from, 0, SEEK_SET) == 0;
    if (ok)
        ok = nav_records_rewrite(from, count, WPT_TEMP_PATH, append ? UINT32_MAX : put, put, &record);
    if (from)
        std::fclose(from);
    g_wpt_record = record;
    return ok && sd_file_replace(WPT_TEMP_PATH, WPT_FILE_PATH);
}

bool nav_wpt_file_delete(uint32_t n)
{
    FILE *from = hal_card_open(WPT_FILE_PATH, "rb");
    if (!from)
        return false;
    uint32_t count = 0;
    bool ok = nav_wpt_records_in(from, count) && n < count && nav_records_rewrite(from, count, WPT_TEMP_PATH, n, UINT32_MAX, nullptr);
    std::fclose(from);
    return ok && sd_file_replace(WPT_TEMP_PATH, WPT_FILE_PATH);
}

void nav_wpt_file_restore()
{
    // With the waypoint file there, the aside copy may be the last of a route whose name is
    // lost: it is left on the card, where nothing lists or reads it.
    sd_file_restore(REPLACED_PATH, WPT_FILE_PATH);
}

bool nav_wpt_load_page(int32_t first)
{
    if (g_sd_card_mounted != 1 || g_user_wpt_open != 1 || !g_wpt_file || first < 0)
        return true;
    g_wpt_page_rows = 0;
    if (std::fseek(g_wpt_file, long(first) * RECORD_SIZE, SEEK_SET) != 0)
        return false;
    for (uint32_t row = 0; row < WPT_PAGE_ROWS && row < g_wpt_count && g_menu_pos < g_wpt_count; row++) {
        WaypointRecord r;
        if (std::fread(&r, RECORD_SIZE, 1, g_wpt_file) != 1)
            return !std::ferror(g_wpt_file);   // the file may end here, whatever the count said
        g_wpt_page[row] = r;
        g_wpt_page_rows = uint8_t(row + 1);
    }
    return true;
}
