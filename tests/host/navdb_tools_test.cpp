// The hidden nav-database and icon dump tools: their memo lines on the sample nav database in
// the tools' sub-folder, a missing or damaged database, and the icon dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/core/navdb_tools.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "tests/firmware/card_fixture.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"

namespace {

class NavdbToolsTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        cfg_set_defaults();
        g_settings.latlon_format = 2;
        g_nearest_count = 0;
        host_memo_clear();
    }
    void TearDown() override
    {
        g_navdata_open = 0;
        g_nearest_count = 0;
        host_memo_clear();
        CardTest::TearDown();
    }
    void put_sample_database()
    {
        std::filesystem::create_directories(dir_ / "NAVIDATA");
        std::filesystem::copy_file(std::filesystem::path(EFIS_SOURCE_DIR) / "card/SDCARD/NAVIDATA.EWD",
                                   dir_ / "NAVIDATA" / "NAVIDATA.EWD");
    }
    // A nav database whose records all lie in one bin, written to the card; returns its header.
    NavDataHeader put_database(int bin, const std::vector<NavDataRecord> &records)
    {
        NavDataHeader h{};
        std::memcpy(h.magic, "NAVIDATA", 8);
        h.version = 5;
        h.index_offset = sizeof h;
        h.record_offset = int32_t(sizeof h + sizeof(NavDataIndexEntry) * NAVDATA_BINS);
        std::vector<NavDataIndexEntry> index(NAVDATA_BINS);
        index[size_t(bin)] = {int32_t(records.size()), 0};
        std::vector<char> bytes;
        auto add = [&](const void *p, size_t n) {
            const char *c = static_cast<const char *>(p);
            bytes.insert(bytes.end(), c, c + n);
        };
        add(&h, sizeof h);
        add(index.data(), index.size() * sizeof index[0]);
        add(records.data(), records.size() * sizeof records[0]);
        std::filesystem::create_directories(dir_ / "NAVIDATA");
        put_file("NAVIDATA/NAVIDATA.EWD", bytes);
        return h;
    }
    static std::vector<std::string> memo() { return host_memo_lines(); }
    static long count_starting(const std::string &prefix)
    {
        const auto &m = host_memo_lines();
        return std::count_if(m.begin(), m.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST_F(NavdbToolsTest, WithoutTheDatabaseEachToolSaysItCannotOpenIt)
{
    const std::string cannot_open = "SDCARD\\NAVIDATA\\NAVIDATA.EWD: cannot open";
    host_memo_add("old line");
    navdb_tool_all();
    navdb_tool_in_long();
    navdb_tool_search();
    EXPECT_EQ(memo(), (std::vector<std::string>{"old line", cannot_open, cannot_open, cannot_open}));
    EXPECT_EQ(g_navdata_open, 0);
    // "Internal Memory" starts a fresh memo and still counts the nearest list.
    navdb_tool_internal_memory();
    EXPECT_EQ(memo(), (std::vector<std::string>{cannot_open, "0"}));
}

TEST_F(NavdbToolsTest, AllListsTheHeaderEveryBinAndEveryRecord)
{
    put_sample_database();
    navdb_tool_all();
    const auto m = memo();
    ASSERT_GE(m.size(), 7u);
    const std::vector<std::string> header(m.begin(), m.begin() + 6);
    EXPECT_EQ(header, (std::vector<std::string>{"78", "0", "5", "496", "496", "Num Waypoint:25, FP:3376"}));
    EXPECT_EQ(m[6].rfind("Longitude:-180, WP:", 0), 0u);
    EXPECT_EQ(count_starting("Longitude:"), 360);
    EXPECT_EQ(m.size(), 6u + 360u + 25u);
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const std::string &l) { return l.back() == ','; }), 25);

    host_memo_clear();
    navdb_tool_search();   // the header only; the walk prints nothing
    EXPECT_EQ(memo().size(), 6u);
}

TEST_F(NavdbToolsTest, InLongScansFiveBinsAndFillsTheNearestList)
{
    put_sample_database();
    g_gps_lat = 47.25f;
    g_gps_lon = 0.5f;
    navdb_tool_in_long();
    std::vector<std::string> bins;
    const auto m = memo();
    for (size_t i = 0; i + 3 < m.size(); i++)
        if (m[i] == "Tile Number")
            bins.push_back(m[i + 3]);
    EXPECT_EQ(bins, (std::vector<std::string>{"180", "181", "179", "182", "178"}));
    EXPECT_EQ(g_navdata_open, 1);

    // Near the sample's airfields the accepted records go into the nearest list (records of
    // other types repeat the verdict before them), which the next tool lists with its count.
    host_memo_clear();
    g_gps_lon = 8.3f;
    navdb_tool_in_long();
    EXPECT_GT(count_starting("Accepted - "), 0);
    EXPECT_GT(g_nearest_count, 0u);
    EXPECT_LE(long(g_nearest_count), count_starting("Accepted - "));
    navdb_tool_internal_memory();
    EXPECT_EQ(memo().size(), g_nearest_count + 1);
    EXPECT_EQ(memo().back(), std::to_string(g_nearest_count));
}

TEST_F(NavdbToolsTest, NamesArePrintedWhole)
{
    // Two records in the first bin: names filling their fields, and names shorter than them.
    std::vector<NavDataRecord> records(2);
    records[0].wpt.name_len = 6;
    std::memcpy(records[0].wpt.name, "ABCDEF", 6);
    records[0].wpt.desc_len = 27;
    std::memcpy(records[0].wpt.desc, "THE WHOLE TWENTY-SEVEN CHAR", 27);
    records[1].wpt.name_len = 3;
    std::memcpy(records[1].wpt.name, "XYZ", 3);
    records[1].wpt.desc_len = 5;
    std::memcpy(records[1].wpt.desc, "SHORT", 5);
    const NavDataHeader h = put_database(0, records);

    navdb_tool_all();
    const auto all = memo();
    ASSERT_EQ(all.size(), 6u + 360u + 2u);
    EXPECT_EQ(all[7].rfind("ABCDEF THE WHOLE TWENTY-SEVEN CHAR ", 0), 0u) << all[7];
    // "All" shows the unused places of a field as blanks.
    const std::string blanked = "XYZ" + std::string(3, ' ') + " SHORT" + std::string(22, ' ') + " ";
    EXPECT_EQ(all[8].rfind(blanked, 0), 0u) << all[8];

    g_nearest_count = 2;
    g_nearest_list[0] = {4, h.record_offset, NEAREST_NAVDATA};
    g_nearest_list[1] = {9, h.record_offset + int32_t(sizeof(NavDataRecord)), NEAREST_NAVDATA};
    navdb_tool_internal_memory();
    const auto internal = memo();
    ASSERT_EQ(internal.size(), 3u);
    EXPECT_EQ(internal[0].rfind("ABCDEF THE WHOLE TWENTY-SEVEN CHAR ", 0), 0u) << internal[0];
    EXPECT_EQ(internal[1].rfind("XYZ SHORT ", 0), 0u) << internal[1];
}

TEST_F(NavdbToolsTest, NamesAndPositionsReachTheMemoAsTheUnitsCharactersInUtf8)
{
    // One record at 0 N 0 E named in the unit's 8-bit character set (0xDC is U with diaeresis).
    NavDataRecord record{};
    record.wpt.name_len = 4;
    std::memcpy(record.wpt.name, "M\xDCNC", 4);
    record.wpt.desc_len = 7;
    std::memcpy(record.wpt.desc, "M\xDCNCHEN", 7);
    put_database(180, {record});
    g_gps_lat = 0.0f;
    g_gps_lon = 0.0f;

    // "All" and "In Long" show the fields whole, "Internal Memory" up to the length bytes.
    const std::string whole = "M\u00DCNC   M\u00DCNCHEN" + std::string(20, ' ');
    const std::string position = "N00.00000\u00B0 E000.00000\u00B0";
    struct Case { const char *tool; void (*run)(); std::string line; };
    const Case cases[] = {
        {"All", navdb_tool_all, whole + " " + position + ","},
        {"In Long", navdb_tool_in_long, "Accepted -  " + whole + " " + position + " 0 0"},
        {"Internal Memory", navdb_tool_internal_memory, "M\u00DCNC M\u00DCNCHEN " + position + " 0"},
    };
    for (const auto &c : cases) {
        host_memo_clear();
        c.run();
        const auto m = memo();
        EXPECT_NE(std::find(m.begin(), m.end(), c.line), m.end()) << c.tool;
    }
}

TEST_F(NavdbToolsTest, ADamagedIndexEndsTheListingWithoutReadingPastTheFile)
{
    NavDataHeader h{};
    std::memcpy(h.magic, "NAVIDATA", 8);
    h.version = 5;
    h.record_offset = 496;
    h.index_offset = 496;
    NavDataIndexEntry e{INT32_MAX, 0};   // a count the file does not hold
    std::vector<char> bytes(reinterpret_cast<char *>(&h), reinterpret_cast<char *>(&h) + sizeof h);
    bytes.insert(bytes.end(), reinterpret_cast<char *>(&e), reinterpret_cast<char *>(&e) + sizeof e);
    std::filesystem::create_directories(dir_ / "NAVIDATA");
    put_file("NAVIDATA/NAVIDATA.EWD", bytes);
    navdb_tool_all();
    EXPECT_EQ(memo().size(), 7u);   // the header lines and the first bin
    host_memo_clear();
    navdb_tool_in_long();
    EXPECT_EQ(count_starting("Tile Number"), 5);
}

TEST_F(NavdbToolsTest, IconsPrintsTenBytesALineAndThePositionsPastTheEnd)
{
    const std::string path = (dir_ / "icon.MIF").string();
    std::vector<char> bytes(25);
    for (int i = 0; i < 25; i++)
        bytes[size_t(i)] = char(i + 0xF0 - 20);
    put_file("icon.MIF", bytes);
    navdb_tool_icons(path.c_str());
    const auto m = memo();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], "0xdc,0xdd,0xde,0xdf,0xe0,0xe1,0xe2,0xe3,0xe4,0xe5,");
    EXPECT_EQ(m[2], "0xf0,0xf1,0xf2,0xf3,0xf4,0x00,0x00,0x00,0x00,0x00,");
    EXPECT_EQ(m[3], "5");

    host_memo_clear();
    navdb_tool_icons((dir_ / "missing.MIF").string().c_str());
    ASSERT_EQ(memo().size(), 1u);
    EXPECT_NE(memo()[0].find("cannot open"), std::string::npos);
}

} // namespace
