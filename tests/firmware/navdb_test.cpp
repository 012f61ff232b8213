// The nav database: header checks, the longitude index and damaged index entries, the nearest
// scan around the aircraft (across the antimeridian too), the name search, the user-waypoint
// scan and route totals.
#include <gtest/gtest.h>

#include <cstring>

#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/routes.h"
#include "tests/firmware/card_fixture.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"

namespace {

// A test waypoint with its name, type code and position in degrees.
struct Place { const char *name; uint8_t type; double lat, lon; };

// Builds a waypoint record. Degrees are multiplied by 180000 and cast to int32_t, which truncates
// toward zero. Altitude is fixed at 1000. The name is copied without a terminator, and its length
// goes into name_len.
WaypointRecord record(const Place &p)
{
    WaypointRecord r{};
    r.lat = int32_t(p.lat * 180000);
    r.lon = int32_t(p.lon * 180000);
    r.altitude = 1000;
    r.type = p.type;
    r.name_len = uint8_t(std::strlen(p.name));
    std::memcpy(r.name, p.name, r.name_len);
    return r;
}

// Appends the raw bytes of v, padding included, in host byte order. This matches the way the unit
// reads its structs straight from the file.
template <typename T> void append(std::vector<char> &b, const T &v)
{
    const char *p = reinterpret_cast<const char *>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// A database file laid out as the unit expects: header, index, records sorted by bin.
struct NavFile {
    NavDataHeader header{};
    NavDataIndexEntry index[NAVDATA_BINS]{};
    std::vector<NavDataRecord> records;

    // Sets the magic and version 5, places the index right after the header and the records right
    // after the index, and sorts the places into their bins.
    explicit NavFile(std::vector<Place> places)
    {
        std::memcpy(header.magic, "NAVIDATA", 8);
        header.version = 5;
        header.index_offset = sizeof header;
        header.record_offset = int32_t(sizeof header + sizeof index);
        // The int cast truncates toward zero. Both 0.4 and −0.4 fall in bin 180, 179.6 falls in
        // bin 359, and −179.6 falls in bin 1.
        auto bin = [](const Place &p) { return int(p.lon) + 180; };
        // The stable sort keeps places in the same bin in their input order. That order is the one
        // the nearest and truncation tests trace through.
        std::stable_sort(places.begin(), places.end(), [&](const Place &a, const Place &b) { return bin(a) < bin(b); });
        for (const auto &p : places) {
            NavDataRecord n{};
            n.wpt = record(p);
            index[bin(p)].count++;
            records.push_back(n);
        }
        // Each entry's first is the running sum of the earlier counts, counted in records rather
        // than bytes. For ALPS, bin 188 starts at record 2, after SEA and FAR.
        int32_t first = 0;
        for (auto &e : index) {
            e.first = first;
            first += e.count;
        }
    }
    // Writes the header, every index entry, including empty ones, and then the records in bin
    // order.
    std::vector<char> bytes() const
    {
        std::vector<char> b;
        append(b, header);
        for (const auto &e : index)
            append(b, e);
        for (const auto &r : records)
            append(b, r);
        return b;
    }
};

// Reads each listed entry back from the file its source names, at its byte offset, and joins the
// names with spaces. The scans must have left that file open.
std::string nearest_names()
{
    std::string s;
    for (uint32_t i = 0; i < g_nearest_count; i++) {
        const NearestEntry &e = g_nearest_list[i];
        FILE *f = e.source == NEAREST_NAVDATA ? g_navdata_file : g_wpt_file;
        WaypointRecord r{};
        std::fseek(f, e.offset, SEEK_SET);
        EXPECT_EQ(std::fread(&r, sizeof r, 1, f), 1u);
        char name[8];
        nav_wpt_name(r, name);
        s += std::string(s.empty() ? "" : " ") + name;
    }
    return s;
}

// The aircraft sits at 47°N 8.5°E, in bin 188.
class NavDbTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        cfg_set_defaults();
        g_gps_lat = 47;
        g_gps_lon = 8.5f;
    }
    void TearDown() override
    {
        // Closes the three files the scans may have opened before the card fixture is torn down.
        nav_navdata_close();
        nav_user_close();
        nav_route_close();
        CardTest::TearDown();
    }
    // Writes the database under the name the scan opens, then runs the nearest scan on it.
    void scan(const NavFile &db)
    {
        put_file("NAVIDATA.EWD", db.bytes());
        nav_nearest_navdata();
    }
};

// The bins are SEA 186, FAR 187, NEAR/VOR/HELI 188, MID 189, WPT 190 and AWAY 191. The display
// groups used below are airports for types 1, 2 and 4, waypoints for 0, heliports for 8 and
// seaplane bases for 3.
const std::vector<Place> ALPS = {
    {"NEAR", 1, 47.1, 8.5}, {"MID", 4, 47.5, 9.2}, {"FAR", 2, 46.0, 7.3}, {"VOR", 15, 47.0, 8.6},
    {"HELI", 8, 47.0, 8.4}, {"WPT", 0, 48.0, 10.4}, {"SEA", 3, 47.3, 6.9}, {"AWAY", 1, 47.0, 11.5},
};

TEST_F(NavDbTest, NearestScanReadsTheFiveBinsAroundTheAircraftNearestFirst)
{
    scan(NavFile(ALPS));
    ASSERT_EQ(g_navdata_open, 1);
    // AWAY lies three bins east and VOR's type is in no display group.
    EXPECT_EQ(nearest_names(), "HELI NEAR MID SEA FAR WPT");
    for (uint32_t i = 1; i < g_nearest_count; i++)
        EXPECT_LE(g_nearest_list[i - 1].distance, g_nearest_list[i].distance);
}

TEST_F(NavDbTest, DisplayGroupsChooseTheTypesListed)
{
    struct Case { uint8_t airports, waypoints, heliports, seaplane; const char *listed; };
    // Each case rebuilds the database and scans again. With every group off, the list is empty.
    const Case cases[] = {{1, 0, 0, 0, "NEAR MID FAR"}, {0, 1, 0, 0, "WPT"}, {0, 0, 1, 0, "HELI"},
                          {0, 0, 0, 1, "SEA"},           {0, 0, 0, 0, ""}};
    for (auto c : cases) {
        g_settings.wpt_show_airports = c.airports;
        g_settings.wpt_show_waypoints = c.waypoints;
        g_settings.wpt_show_heliports = c.heliports;
        g_settings.wpt_show_seaplane = c.seaplane;
        scan(NavFile(ALPS));
        EXPECT_EQ(nearest_names(), c.listed);
    }
}

TEST_F(NavDbTest, NearestScanAcrossTheAntimeridian)
{
    const std::vector<Place> pacific = {
        {"E1795", 1, -17.0, 179.6}, {"W1795", 1, -17.0, -179.6}, {"E1775", 1, -17.0, 177.5},
        {"W1775", 1, -17.0, -177.5}, {"W1765", 1, -17.0, -176.5}, {"E1765", 1, -17.0, 176.5},
    };
    struct Case { float lon; const char *listed; };
    const Case cases[] = {
        // Bins 359, 0, 358, 1, 357 from 179.9 E; 1, 2, 0, 3, 359 from 179.9 W. A bin holds the
        // longitudes of one whole degree toward zero: 179.6 W lies in bin 1, 177.5 W in bin 3.
        {179.9f, "E1795 W1795 E1775"},
        {-179.9f, "W1795 E1795 W1775"},
    };
    for (auto c : cases) {
        g_gps_lat = -17;
        g_gps_lon = c.lon;
        scan(NavFile(pacific));
        EXPECT_EQ(nearest_names(), c.listed) << c.lon;
    }
}

// Both −0.5 and 0.5 truncate to bin 180. EAST and WEST are both found, while FAR, in bin 183, is
// beyond the five bins 178 to 182.
TEST_F(NavDbTest, BothSidesOfTheGreenwichMeridianLookInTheSameBins)
{
    const std::vector<Place> places = {{"EAST", 1, 51.0, 0.4}, {"WEST", 1, 51.0, -0.4}, {"FAR", 1, 51.0, 3.5}};
    for (float lon : {-0.5f, 0.5f}) {
        g_gps_lat = 51;
        g_gps_lon = lon;
        scan(NavFile(places));
        EXPECT_EQ(g_nearest_count, 2u) << lon;
    }
}

TEST_F(NavDbTest, OnlyRecordsWithinFiveDegreesOfLatitudeAreListed)
{
    g_gps_lat = 40;
    g_gps_lon = 8.5f;
    // The window is strict. Records exactly 5° north or south of 40 are left out, while 44.99 and
    // 35.01 are listed.
    NavFile db({{"EDGE", 1, 45.0, 8.5}, {"IN", 1, 44.99, 8.5}, {"SOUTH", 1, 35.01, 8.5}, {"OUT", 1, 35.0, 8.5}});
    scan(db);
    EXPECT_EQ(nearest_names(), "IN SOUTH");
}

TEST_F(NavDbTest, AHeaderTheUnitDoesNotKnowKeepsTheDatabaseOut)
{
    struct Case { const char *what; void (*damage)(NavDataHeader &); };
    const Case cases[] = {
        {"bad magic", [](NavDataHeader &h) { h.magic[0] = 'M'; }},
        {"flags set", [](NavDataHeader &h) { h.flags = 1; }},
        {"version 4", [](NavDataHeader &h) { h.version = 4; }},
        {"index past the end", [](NavDataHeader &h) { h.index_offset = 1 << 30; }},
        {"negative index", [](NavDataHeader &h) { h.index_offset = -8; }},
        {"records past the end", [](NavDataHeader &h) { h.record_offset = INT32_MAX; }},
    };
    for (auto c : cases) {
        NavFile db(ALPS);
        c.damage(db.header);
        // The count starts at 7, so the test fails unless a refused database clears the list
        // rather than leaving it as it was.
        g_nearest_count = 7;
        scan(db);
        EXPECT_EQ(g_navdata_open, 0) << c.what;
        EXPECT_EQ(g_nearest_count, 0u) << c.what;
        nav_search_navdata();
        EXPECT_EQ(g_search_match_count, 0) << c.what;
    }
    // Version 6 is newer, not wrong.
    NavFile db(ALPS);
    db.header.version = 6;
    scan(db);
    EXPECT_EQ(g_navdata_open, 1);
}

TEST_F(NavDbTest, TruncatedFilesAndIndexEntriesPointingPastTheFileAreSafe)
{
    struct Case { const char *what; int32_t count, first; size_t cut; const char *listed; };
    // This is the aircraft's bin, 8.5°E truncated to 8, plus 180.
    const int bin = 8 + 180;
    const Case cases[] = {
        // The bin then runs on through the records of the next bins, up to the end of the file.
        {"huge count", 1000000, -1, 0, "HELI NEAR MID MID SEA FAR WPT WPT AWAY"},
        {"negative count", -5, -1, 0, "MID SEA FAR WPT"},
        {"first past the end", -1, 1 << 24, 0, "MID SEA FAR WPT"},
        {"negative first", -1, -3, 0, "MID SEA FAR WPT"},
        {"first near overflow", -1, INT32_MAX, 0, "MID SEA FAR WPT"},
        {"file cut inside a record", -1, -1, 52 + 30, "HELI NEAR MID SEA FAR"},
        {"file cut inside the index", -1, -1, 3400, ""},
    };
    for (auto c : cases) {
        NavFile db(ALPS);
        // Bin 188 holds NEAR, VOR and HELI, the file's records run SEA FAR NEAR VOR HELI MID WPT AWAY; "-1" keeps a field as it was.
        if (c.count != -1)
            db.index[bin].count = c.count;
        if (c.first != -1)
            db.index[bin].first = c.first;
        std::vector<char> bytes = db.bytes();
        // The min keeps a cut larger than the file from wrapping the size.
        bytes.resize(bytes.size() - std::min(c.cut, bytes.size()));
        put_file("NAVIDATA.EWD", bytes);
        // In "huge count", bin 188 reads from record 2 to the end. MID and WPT therefore appear
        // twice, and AWAY shows up even though its bin is not scanned. In the cut cases, a record
        // that is not whole in the file is not listed, and a cut inside the index lists nothing.
        nav_nearest_navdata();
        EXPECT_EQ(nearest_names(), c.listed) << c.what;
        nav_search_navdata();
        // Whatever the index holds, the search never counts past SEARCH_MAX_MATCHES.
        EXPECT_LE(g_search_match_count, SEARCH_MAX_MATCHES) << c.what;
    }
}

TEST_F(NavDbTest, NameSearchFindsNamesBeginningWithTheKeyInAnyCase)
{
    std::vector<Place> places;
    const char *names[] = {"ab1", "AB2", "Ac3", "B4", "aB5", "ab6", "ab7", "ab8", "ab9", "ab10", "ab11", "ab12"};
    for (int i = 0; i < 12; i++)
        places.push_back({names[i], 1, 47.0 + i * 0.01, -170.0 + i * 30});
    places.push_back({"ABVOR", 15, 47.0, 8.0});   // no display group admits it
    scan(NavFile(places));
    struct Case { const char *key; uint8_t len; uint8_t matches; const char *first; };
    // Only the first len characters of the key count, and the compare ignores case. "A" fits 11
    // names and "AB" fits 10, yet both stop at 9. "AB1" fits ab1, ab10, ab11 and ab12. ABVOR is
    // never counted. ab1 comes first because it has the lowest bin.
    const Case cases[] = {{"AAAAAA", 1, 9, "ab1"}, {"ABAAAA", 2, 9, "ab1"}, {"AB1AAA", 3, 4, "ab1"},
                          {"b4AAAA", 2, 1, "B4"},  {"ZAAAAA", 1, 0, ""}};
    for (auto c : cases) {
        // Each key literal is six letters plus its terminator, seven bytes in all.
        std::memcpy(g_search_text, c.key, 7);
        g_search_len = c.len;
        nav_search_navdata();
        EXPECT_EQ(g_search_match_count, c.matches) << c.key << "/" << int(c.len);
        if (c.matches) {
            char name[8];
            nav_wpt_name(g_wpt_page[0], name);
            EXPECT_STREQ(name, c.first) << c.key;
            // The type field of the page entry holds the source mark, not the waypoint's own type.
            EXPECT_EQ(g_wpt_page[0].type, NEAREST_NAVDATA);
        }
    }
}

TEST_F(NavDbTest, UserWaypointsJoinTheListAndAreCounted)
{
    std::vector<char> user;
    // The user file is records packed with no header. U4 lies 13° north of the aircraft.
    for (const Place &p : std::vector<Place>{{"U1", 0, 47.4, 8.5}, {"U2", 1, 47.05, 8.5}, {"U3", 15, 47.0, 8.5}, {"U4", 8, 60.0, 8.5}})
        append(user, record(p));
    // Ten bytes short of a record are left out of the count and the list.
    user.resize(user.size() + 10, 0);   // a damaged tail
    put_file("WAYPOINT.EWD", user);
    scan(NavFile(ALPS));
    nav_nearest_user();
    EXPECT_EQ(g_wpt_count, 3u) << "U3's type is in no display group";
    // The user scan merges into the list the database scan left, by distance. U4 is still listed
    // despite lying outside the database's 5° window.
    EXPECT_EQ(nearest_names(), "U2 HELI NEAR U1 MID SEA FAR WPT U4") << "user waypoints have no latitude window";
    EXPECT_EQ(g_nearest_list[0].source, NEAREST_USER);
    // 48 is U2's byte position in the user file, just past U1's record.
    EXPECT_EQ(g_nearest_list[0].offset, 48);

    // Without a database only the user waypoints are listed.
    std::filesystem::remove(dir_ / "NAVIDATA.EWD");
    // With no database file, this scan leaves no database entries behind for the user scan to
    // merge with.
    nav_nearest_navdata();
    nav_nearest_user();
    EXPECT_EQ(nearest_names(), "U2 U1 U4");
}

TEST_F(NavDbTest, RouteTotalsSumTheLegsInWholeKilometres)
{
    struct Case { std::vector<Place> route; uint32_t count; int32_t km; };
    const Case cases[] = {
        {{{"A", 0, 0, 0}}, 1, 0},
        {{{"A", 0, 0, 0}, {"B", 0, 0, 1}, {"C", 0, 0, 2}}, 3, 222},   // two legs of 111.2 km, each truncated
        {{}, 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<char> bytes;
        for (const auto &p : c.route)
            append(bytes, record(p));
        // A five-byte tail is not counted as a waypoint, so an empty route still opens with 0
        // waypoints.
        bytes.resize(bytes.size() + 5, 0);   // a damaged tail is no waypoint
        put_file("TRIP.ERT", bytes);
        nav_route_totals("SDCARD\\TRIP.ERT");
        EXPECT_EQ(g_route_open, 1);
        EXPECT_EQ(g_route_wpt_count, c.count);
        EXPECT_EQ(g_route_total_km, c.km);
    }
    // A missing file leaves the route closed and the count at 0.
    nav_route_totals("SDCARD\\NONE.ERT");
    EXPECT_EQ(g_route_open, 0);
    EXPECT_EQ(g_route_wpt_count, 0u);
}

} // namespace
