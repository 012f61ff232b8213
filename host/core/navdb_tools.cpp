/*
 * Developer listings that read the nav database through the card layer and write their findings
 * into the communications memo as text lines. Each record goes through shown and utf8_of_unit_text
 * before it is printed, and every file read goes through read_at. "All" and "Search" print the
 * header without checking it and walk the index. "In Long" and "Internal Memory" open the file
 * only if its header passes the unit's checks. "In Long" refills the unit's nearest list with file
 * offsets, and "Internal Memory" reads those records back from the same file, so it shows only
 * what an earlier scan stored. "Icons" prints any file's bytes as hex text.
 */
#include "host/core/navdb_tools.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/card.h"
#include "host/core/host.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "unitdata/gps.h"
#include "unitdata/sd_card.h"

const char NAVDB_TOOLS_PATH[] = "SDCARD\\NAVIDATA\\NAVIDATA.EWD";

namespace {

constexpr long RECORD_SIZE = sizeof(NavDataRecord);
constexpr long ICON_MAX_BYTES = 100000;
constexpr int ICON_BYTES_PER_LINE = 10;

// Lines longer than 255 characters are cut short by vsnprintf. The attribute lets the compiler
// check each call's arguments against its format.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// The shown part of a name field: zero bytes as blanks, or (by_length) ended at the length byte.
std::string shown(const char *field, int shown_chars, uint8_t len, bool by_length)
{
    std::string s;
    // For example, the field "AB\0\0" with 4 shown characters and a length of 2 gives "AB" by
    // length, and "AB  " otherwise.
    const int n = by_length && len < shown_chars ? len : shown_chars;
    for (int i = 0; i < n; i++) {
        if (!field[i] && by_length)
            break;
        s += field[i] ? field[i] : ' ';
    }
    return s;
}

// The unit's texts are in its own 8-bit character set, Latin-1 (its fonts draw Latin-1's
// characters at the codes above 127; 0xB0 is the degree sign); the memo holds UTF-8.
std::string utf8_of_unit_text(const std::string &unit)
{
    std::string s;
    for (const char c : unit) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            s += c;
        } else {
            // This is the two-byte UTF-8 form of a Latin-1 code. For example, 0xB0 gives 0xC2 then
            // 0xB0, since 0xB0 >> 6 is 2 and 0xB0 & 0x3F is 0x30.
            s += char(0xC0 | code >> 6);
            s += char(0x80 | (code & 0x3F));
        }
    }
    return s;
}

// A record's names and position as the memo shows them.
struct Names {
    std::string short_name, long_name, lat, lon;
};

Names names_of(const WaypointRecord &r, bool by_length)
{
    char lat[WPT_POS_TEXT_SIZE], lon[WPT_POS_TEXT_SIZE];
    nav_format_lat(r.lat, lat);
    nav_format_lon(r.lon, lon);
    return {utf8_of_unit_text(shown(r.name, WPT_NAME_SIZE, r.name_len, by_length)),
            utf8_of_unit_text(shown(r.desc, WPT_DESC_SIZE, r.desc_len, by_length)), utf8_of_unit_text(lat),
            utf8_of_unit_text(lon)};
}

bool read_at(FILE *f, long offset, void *to, size_t size)
{
    // A negative offset is refused before any seek. Only a read of the whole size counts as
    // success, so a record cut short by the end of the file fails.
    return offset >= 0 && std::fseek(f, offset, SEEK_SET) == 0 && std::fread(to, size, 1, f) == 1;
}

bool read_header(FILE *f, NavDataHeader &h)
{
    return read_at(f, 0, &h, sizeof h);
}

bool header_accepted(const NavDataHeader &h)
{
    // Same acceptance test as the unit's: the flags must be zero, the magic must match, and the
    // version must be at least the minimum.
    return h.flags == 0 && std::memcmp(h.magic, "NAVIDATA", 8) == 0 && h.version >= NAVDATA_MIN_VERSION;
}

void header_lines(const NavDataHeader &h)
{
    int32_t waypoints;
    // The count is copied from a fixed byte offset of the header with memcpy, so the read does not
    // depend on that offset being aligned.
    std::memcpy(&waypoints, reinterpret_cast<const uint8_t *>(&h) + 464, sizeof waypoints);
    // The first magic byte is printed as a signed number.
    host_memo_add(format("%d", int(int8_t(h.magic[0]))));
    host_memo_add(format("%d", int(h.flags)));
    host_memo_add(format("%d", int(h.version)));
    host_memo_add(format("%d", int(sizeof h)));
    host_memo_add(format("%d", int(h.index_offset)));
    host_memo_add(format("Num Waypoint:%d, FP:%d", int(waypoints), int(h.record_offset)));
}

// Walks the index bin by bin and its records in file order, calling `each` for every record
// until it returns false. Counts and offsets of the file are not trusted: a read that fails
// ends the walk.
template <typename Each>
void walk(FILE *f, const NavDataHeader &h, bool print_bins, Each each)
{
    long record = 0;
    for (int bin = 0; bin < NAVDATA_BINS; bin++) {
        NavDataIndexEntry e;
        // Index entries lie 8 bytes apart from the index offset, one per bin. The bin number less
        // 180 is printed as the bin's longitude.
        if (!read_at(f, long(h.index_offset) + 8L * bin, &e, sizeof e))
            return;
        if (print_bins)
            host_memo_add(format("Longitude:%d, WP:%d, FP %d", bin - 180, int(e.count), int(e.first)));
        for (int32_t i = 0; i < e.count; i++, record++) {
            NavDataRecord r;
            // Records are found by a running count across all bins, not by the entry's first
            // field, so the walk reads the record area in file order.
            if (!read_at(f, long(h.record_offset) + RECORD_SIZE * record, &r, sizeof r) || !each(r.wpt))
                return;
        }
    }
}

// The tools' database, or nullptr after saying in the memo, as "Icons" does, that it is missing.
FILE *open_database()
{
    // The file is opened through card_open, unlike the Icons file, which is opened by std::fopen
    // directly.
    FILE *f = card_open(NAVDB_TOOLS_PATH, "rb");
    if (!f)
        host_memo_add(format("%s: cannot open", NAVDB_TOOLS_PATH));
    return f;
}

// The header lines of the tools' database, unchecked, and the walk over it.
template <typename Each>
void list_database(bool print_bins, Each each)
{
    FILE *f = open_database();
    if (!f)
        return;
    NavDataHeader h;
    if (read_header(f, h)) {
        header_lines(h);
        walk(f, h, print_bins, each);
    }
    std::fclose(f);
}

// Opens the tools' database and checks its header as the unit does.
FILE *open_checked(NavDataHeader &h)
{
    FILE *f = open_database();
    if (!f)
        return nullptr;
    if (!read_header(f, h) || !header_accepted(h)) {
        std::fclose(f);
        return nullptr;
    }
    // The flag is set only once the header has been accepted.
    g_navdata_open = 1;
    return f;
}

} // namespace

void navdb_tool_all()
{
    list_database(true, [](const WaypointRecord &r) {
        const Names n = names_of(r, false);
        host_memo_add(format("%s %s %s %s,", n.short_name.c_str(), n.long_name.c_str(), n.lat.c_str(), n.lon.c_str()));
        return true;
    });
}

void navdb_tool_in_long()
{
    NavDataHeader h;
    FILE *f = open_checked(h);
    if (!f)
        return;
    // In double, where the unit's own scan rounds the product to float first.
    const int32_t lat = int32_t(g_gps_lat * double(WPT_UNITS_PER_DEGREE));
    const int32_t lon = int32_t(g_gps_lon * double(WPT_UNITS_PER_DEGREE));
    // The nearest list starts empty on every scan, so only this scan's accepted records are left
    // in it.
    g_nearest_count = 0;
    // int() truncates toward zero. The bins visited are this whole longitude plus each step,
    // wrapped into range.
    const int whole = int(g_gps_lon);
    for (int step : NAVDATA_BIN_STEPS) {
        const int bin = nav_wrap_bin(whole + step);
        host_memo_add("Tile Number");
        host_memo_add(format("%d", int(lat)));
        host_memo_add(format("%d", int(lon)));
        host_memo_add(format("%d", bin));
        NavDataIndexEntry e;
        // If the index entry cannot be read, that bin is skipped and the scan goes on with the
        // next bin.
        if (!read_at(f, long(h.index_offset) + 8L * bin, &e, sizeof e))
            continue;
        host_memo_add(format("%d", int(e.count)));
        const char *verdict = "";
        int32_t distance = 0;
        for (int32_t i = 0; i < e.count; i++) {
            const long offset = long(h.record_offset) + RECORD_SIZE * (long(e.first) + i);
            NavDataRecord r;
            if (!read_at(f, offset, &r, sizeof r))
                break;
            // Only types up to 6, and type 8, are tested against the latitude window. Records of
            // any other type are still listed.
            if (r.wpt.type <= 6 || r.wpt.type == 8) {
                // The sums are done in 64 bits, so a latitude near the int32 limits cannot
                // overflow. A record is accepted only if it lies strictly inside the window on
                // both sides.
                if (int64_t(r.wpt.lat) >= int64_t(lat) + NAVDATA_LAT_WINDOW ||
                    int64_t(r.wpt.lat) <= int64_t(lat) - NAVDATA_LAT_WINDOW) {
                    verdict = "Rejected - ";
                } else {
                    distance = int32_t(nav_wpt_distance_km(r.wpt));
                    verdict = "Accepted - ";
                    // The record's file offset is stored so that "Internal Memory" can read it
                    // back.
                    nav_nearest_insert(uint32_t(distance), int32_t(offset), NEAREST_NAVDATA);
                }
            }
            const Names n = names_of(r.wpt, false);
            host_memo_add(format("%s %s %s %s %s %d %d", verdict, n.short_name.c_str(), n.long_name.c_str(),
                                 n.lat.c_str(), n.lon.c_str(), int(r.wpt.lat), int(distance)));
        }
    }
    std::fclose(f);
}

void navdb_tool_internal_memory()
{
    host_memo_clear();
    NavDataHeader h;
    FILE *f = open_checked(h);
    if (f) {
        // The loop is bounded by both the stored count and the list's capacity.
        for (uint32_t i = 0; i < g_nearest_count && i < uint32_t(NEAREST_MAX); i++) {
            const NearestEntry &e = g_nearest_list[i];
            NavDataRecord r;
            if (!read_at(f, long(e.offset), &r, sizeof r))
                continue;
            const Names n = names_of(r.wpt, true);
            host_memo_add(format("%s %s %s %s %d", n.short_name.c_str(), n.long_name.c_str(), n.lat.c_str(),
                                 n.lon.c_str(), int(e.distance)));
        }
        std::fclose(f);
    }
    // The count is printed even when the database failed to open.
    host_memo_add(format("%u", unsigned(g_nearest_count)));
}

void navdb_tool_search()
{
    int read = 0;
    // The count reaches 11 on the eleventh call, so the walk stops after reading 11 records.
    list_database(false, [&read](const WaypointRecord &) { return ++read < 11; });
}

void navdb_tool_icons(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        host_memo_add(format("%s: cannot open", path));
        return;
    }
    // A negative length means the size could not be read.
    long length = sd_file_length(f);
    if (length < 0) {
        std::fclose(f);
        host_memo_add(format("%s: cannot read", path));
        return;
    }
    // Files over 100000 bytes are listed only up to that size.
    if (length > ICON_MAX_BYTES)
        length = ICON_MAX_BYTES;
    std::vector<unsigned char> bytes(size_t(length), 0);
    const size_t got = length > 0 ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    std::fclose(f);
    // A short read leaves only the bytes actually read.
    bytes.resize(got);
    // The line count is rounded up, so 23 bytes make 3 lines.
    const size_t lines = (got + ICON_BYTES_PER_LINE - 1) / ICON_BYTES_PER_LINE;
    for (size_t line = 0; line < lines; line++) {
        std::string text;
        for (int k = 0; k < ICON_BYTES_PER_LINE; k++) {
            const size_t at = line * ICON_BYTES_PER_LINE + size_t(k);
            text += format("0x%02x,", at < got ? bytes[at] : 0);   // past the end: zero
        }
        host_memo_add(text);
    }
    // The number of zero entries padding the last line is printed, for example 7 when 23 bytes
    // fill 30 entries. An empty file prints no byte lines and a padding count of 0.
    host_memo_add(format("%d", int(lines * ICON_BYTES_PER_LINE - got)));
}
