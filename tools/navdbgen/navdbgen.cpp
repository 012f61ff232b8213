// navdbgen: the sample card's nav database and user waypoint file from two text lists.
//   navdbgen LIST_DIR CARD_DIR
// reads navdata.txt and waypoints.txt from LIST_DIR and writes NAVIDATA.EWD and WAYPOINT.EWD
// into CARD_DIR. Each list line is "short | long name | type | latitude | longitude | feet";
// '#' starts a comment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nav/navdb.h"

namespace {

std::string trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

int32_t units(double degrees)
{
    return int32_t(std::lround(degrees * WPT_UNITS_PER_DEGREE));
}

bool read_list(const std::string &path, std::vector<WaypointRecord> &out)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "navdbgen: cannot read %s\n", path.c_str());
        return false;
    }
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
        if (f.size() != 6 || f[0].empty() || f[0].size() > WPT_NAME_SIZE || f[1].size() > WPT_DESC_SIZE) {
            std::fprintf(stderr, "navdbgen: %s:%d: bad line\n", path.c_str(), number);
            return false;
        }
        WaypointRecord r{};
        r.lat = units(std::stod(f[3]));
        r.lon = units(std::stod(f[4]));
        r.altitude = std::stoi(f[5]) + 1000;
        r.type = uint8_t(std::stoi(f[2]));
        r.name_len = uint8_t(f[0].size());
        std::memcpy(r.name, f[0].data(), f[0].size());
        r.desc_len = uint8_t(f[1].size());
        std::memcpy(r.desc, f[1].data(), f[1].size());
        out.push_back(r);
    }
    return true;
}

int bin_of(const WaypointRecord &r)
{
    return int(r.lon / WPT_UNITS_PER_DEGREE) + 180;   // whole degrees toward zero, as the unit looks them up
}

bool write_file(const std::string &path, const std::vector<char> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "navdbgen: cannot write %s\n", path.c_str());
    return ok;
}

template <typename T> void append(std::vector<char> &bytes, const T &v)
{
    const char *p = reinterpret_cast<const char *>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
}

std::vector<char> navdata_file(std::vector<WaypointRecord> records)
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
    std::vector<char> bytes;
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: navdbgen LIST_DIR CARD_DIR\n");
        return 2;
    }
    const std::string lists = argv[1], card = argv[2];
    std::vector<WaypointRecord> navdata, user;
    if (!read_list(lists + "/navdata.txt", navdata) || !read_list(lists + "/waypoints.txt", user))
        return 1;
    std::vector<char> wpt_bytes;
    for (const auto &r : user)
        append(wpt_bytes, r);
    if (!write_file(card + "/NAVIDATA.EWD", navdata_file(navdata)) || !write_file(card + "/WAYPOINT.EWD", wpt_bytes))
        return 1;
    return 0;
}
