// navdbgen: the sample card's nav database and user waypoint file from two text lists.
//   navdbgen LIST_DIR CARD_DIR
// reads navdata.txt and waypoints.txt from LIST_DIR and writes NAVIDATA.EWD and WAYPOINT.EWD
// into CARD_DIR. Each list line is "short | long name | type | latitude | longitude | feet";
// '#' starts a comment. A field that the record cannot hold stops the tool, and nothing is written.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "nav/navdb.h"
#include "common/tool_io.h"

namespace {

const char kFields[] = "short | long name | type | latitude | longitude | feet";

std::string trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

int32_t units(double degrees)
{
    return int32_t(std::lround(degrees * WPT_UNITS_PER_DEGREE));
}

// One list line as a record; "" when it is good, else what is wrong with it.
std::string parse_record(const std::vector<std::string> &f, WaypointRecord &r)
{
    auto quoted = [](const std::string &s) { return "\"" + s + "\""; };
    if (f.size() != 6)
        return std::to_string(f.size()) + " fields; a line is " + kFields;
    if (f[0].empty() || f[0].size() > WPT_NAME_SIZE)
        return "short name " + quoted(f[0]) + " is not 1 to " + std::to_string(WPT_NAME_SIZE) + " characters";
    if (f[1].size() > WPT_DESC_SIZE)
        return "long name " + quoted(f[1]) + " is longer than " + std::to_string(WPT_DESC_SIZE) + " characters";
    const auto type = parse_integer(f[2], 0, WPT_TYPES - 1);
    if (!type)
        return "type " + quoted(f[2]) + " is not a whole number from 0 to " + std::to_string(WPT_TYPES - 1);
    const auto lat = parse_decimal(f[3], -90, 90);
    if (!lat)
        return "latitude " + quoted(f[3]) + " is not a number of degrees from -90 to 90";
    const auto lon = parse_decimal(f[4], -180, 180);
    if (!lon)
        return "longitude " + quoted(f[4]) + " is not a number of degrees from -180 to 180";
    const auto feet = parse_integer(f[5], WPT_ALT_MIN, WPT_ALT_MAX);
    if (!feet)
        return "elevation " + quoted(f[5]) + " is not a whole number of feet from " + std::to_string(WPT_ALT_MIN) +
               " to " + std::to_string(WPT_ALT_MAX);
    r = WaypointRecord{};
    r.lat = units(*lat);
    r.lon = units(*lon);
    r.altitude = int32_t(*feet + 1000);
    r.type = uint8_t(*type);
    r.name_len = uint8_t(f[0].size());
    std::memcpy(r.name, f[0].data(), f[0].size());
    r.desc_len = uint8_t(f[1].size());
    std::memcpy(r.desc, f[1].data(), f[1].size());
    return {};
}

bool read_list(const std::string &path, std::vector<WaypointRecord> &out)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file(path, bytes, error)) {
        print_failure("navdbgen", error);
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');)
            f.push_back(trim(part));
        WaypointRecord r;
        const std::string fault = parse_record(f, r);
        if (!fault.empty()) {
            print_failure("navdbgen", path + ":" + std::to_string(number) + ": " + fault);
            return false;
        }
        out.push_back(r);
    }
    return true;
}

int bin_of(const WaypointRecord &r)
{
    // Whole degrees toward zero, as the unit looks them up; 180 E falls in 180 W's bin, where the
    // unit's wrap of the bin number finds it.
    return (int(r.lon / WPT_UNITS_PER_DEGREE) + 180) % NAVDATA_BINS;
}

template <typename T> void append(std::string &bytes, const T &v)
{
    const char *p = reinterpret_cast<const char *>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
}

std::string navdata_file(std::vector<WaypointRecord> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const WaypointRecord &a, const WaypointRecord &b) { return bin_of(a) < bin_of(b); });
    NavDataHeader h{};
    std::memcpy(h.magic, "NAVIDATA", 8);
    h.version = NAVDATA_MIN_VERSION;
    h.index_offset = sizeof(NavDataHeader);
    h.record_offset = int32_t(sizeof(NavDataHeader) + NAVDATA_BINS * sizeof(NavDataIndexEntry));
    const int32_t total = int32_t(records.size());
    std::memcpy(h.unused2 + (464 - 412), &total, sizeof total);   // the record count the dump tools show
    std::string bytes;
    append(bytes, h);
    int32_t first = 0;
    for (int b = 0; b < NAVDATA_BINS; b++) {
        NavDataIndexEntry e{0, first};
        for (const auto &r : records)
            e.count += bin_of(r) == b;
        first += e.count;
        append(bytes, e);
    }
    for (const auto &r : records) {
        NavDataRecord n{};
        n.wpt = r;
        append(bytes, n);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = tool_arguments(argc, argv, "usage: navdbgen LIST_DIR CARD_DIR\n", 2, 2);
    const std::string &lists = args[0], &card = args[1];
    std::vector<WaypointRecord> navdata, user;
    if (!read_list(lists + "/navdata.txt", navdata) || !read_list(lists + "/waypoints.txt", user))
        return 1;
    std::string wpt_bytes;
    for (const auto &r : user)
        append(wpt_bytes, r);
    const std::string error = write_outputs({file_output(card + "/NAVIDATA.EWD", navdata_file(navdata)),
                                             file_output(card + "/WAYPOINT.EWD", wpt_bytes)});
    if (!error.empty()) {
        print_failure("navdbgen", error);
        return 1;
    }
    return 0;
}
