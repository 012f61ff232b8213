// The user waypoint file: saving a new or edited waypoint, deleting one, loading a page, and
// files the card has damaged or refuses to rename.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "menus/menu_framework.h"
#include "nav/navdb.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// Builds a test record whose longitude is the negated latitude and whose altitude is 1000, which
// under the feet-plus-1000 rule is 0 ft. name_len is the name's strlen.
WaypointRecord record(int32_t lat, const char *name)
{
    WaypointRecord r{};
    r.lat = lat;
    r.lon = -lat;
    r.altitude = 1000;
    r.name_len = uint8_t(std::strlen(name));
    std::memcpy(r.name, name, r.name_len);
    return r;
}

std::vector<char> bytes_of(const std::vector<WaypointRecord> &records)
{
    std::vector<char> b(records.size() * sizeof(WaypointRecord));
    // An empty list skips memcpy, since an empty vector's data() may be null.
    if (!records.empty())
        std::memcpy(b.data(), records.data(), b.size());
    return b;
}

std::vector<WaypointRecord> records_of(const std::vector<char> &bytes)
{
    // Integer division drops a trailing partial record: 2 * 48 + 20 bytes gives 2 records.
    std::vector<WaypointRecord> r(bytes.size() / sizeof(WaypointRecord));
    if (!r.empty())
        std::memcpy(r.data(), bytes.data(), r.size() * sizeof(WaypointRecord));
    return r;
}

std::string name_of(const WaypointRecord &r)
{
    // Six name characters plus the terminator fit in 8 bytes, and nav_wpt_name keeps a damaged
    // length to the six-byte field.
    char t[8];
    nav_wpt_name(r, t);
    return t;
}

// Card replace hook that always reports failure, so the last step of a save or delete fails.
int fail_replace(const char *, const char *)
{
    return -1;
}

class WaypointFileTest : public CardTest {
protected:
    // Each test starts from default settings on a mounted card, with position format 0 and
    // altitude unit 0. The editor is preloaded as a NEW waypoint at N10°00.000 E020°00.000 with
    // altitude 0.
    void SetUp() override
    {
        CardTest::SetUp();
        cfg_set_defaults();
        g_sd_card_mounted = 1;
        g_settings.latlon_format = 0;
        g_settings.altitude_unit = 0;
        set_editor(WPT_MODE_NEW, "WPT   ", "N10\xB0" "00.000", "E020\xB0" "00.000", 0);
    }
    void TearDown() override
    {
        nav_user_close();
        CardTest::TearDown();
    }
    static void set_editor(uint8_t mode, const char *name, const char *lat, const char *lon, int32_t alt)
    {
        g_wpt_edit_mode = mode;
        std::snprintf(g_wpt_short_name, sizeof g_wpt_short_name, "%s", name);
        // Pads the long name with blanks to 27 characters. The save trims them, storing desc_len 8
        // for WAYPOINT.
        std::snprintf(g_wpt_long_name, sizeof g_wpt_long_name, "%-27s", "WAYPOINT");
        std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, "%s", lat);
        std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, "%s", lon);
        g_wpt_alt_entry = alt;
        g_wpt_record.type = 0;
    }
    // Reads the whole file on every call, so tests see what is on the card.
    std::vector<WaypointRecord> on_card() { return records_of(file("WAYPOINT.EWD")); }
};

TEST_F(WaypointFileTest, SavingANewWaypointCreatesTheFile)
{
    // 48 bytes is one record. Latitude and longitude convert at 180000 units per degree, and desc
    // is zero-filled after the trimmed text.
    ASSERT_TRUE(nav_wpt_file_write());
    EXPECT_EQ(file("WAYPOINT.EWD").size(), 48u);
    auto r = on_card();
    EXPECT_EQ(r[0].lat, 10 * 180000);
    EXPECT_EQ(r[0].lon, 20 * 180000);
    EXPECT_EQ(r[0].desc_len, 8);
    EXPECT_EQ(std::string(r[0].desc, 8), "WAYPOINT");
    EXPECT_EQ(r[0].desc[8], 0);
    EXPECT_EQ(names(), std::vector<std::string>{"WAYPOINT.EWD"}) << "no scratch file is left behind";
}

TEST_F(WaypointFileTest, ShortNamesLoseTrailingBlanksButNeverTheFirstCharacter)
{
    struct Case { const char *typed; uint8_t len; const char stored[6]; };
    // Trailing blanks are trimmed and the rest of the field is zero-filled, but an all-blank name
    // keeps its first blank with length 1. Inner blanks, as in A B C, stay.
    const Case cases[] = {{"AB    ", 2, {'A', 'B', 0, 0, 0, 0}},
                          {"      ", 1, {' ', 0, 0, 0, 0, 0}},
                          {"A B C ", 5, {'A', ' ', 'B', ' ', 'C', 0}},
                          {"ABCDEF", 6, {'A', 'B', 'C', 'D', 'E', 'F'}}};
    for (auto c : cases) {
        std::snprintf(g_wpt_short_name, sizeof g_wpt_short_name, "%s", c.typed);
        // The mode stays NEW, so each save appends and back() is the record just written.
        ASSERT_TRUE(nav_wpt_file_write());
        const WaypointRecord r = on_card().back();
        EXPECT_EQ(r.name_len, c.len) << '"' << c.typed << '"';
        EXPECT_EQ(std::memcmp(r.name, c.stored, 6), 0) << '"' << c.typed << '"';
    }
}

TEST_F(WaypointFileTest, PositionTextsInEachFormat)
{
    struct Case { uint8_t format; const char *lat, *lon; int32_t want_lat, want_lon; };
    // 0.500 minute is 1500 units at 3000 per minute, and 59.999 minutes is 179997. 15'36.00 is
    // 45000 + 36 * 50, and 12.5 degrees is 2250000.
    const Case cases[] = {
        {0, "S45\xB0" "30.000", "W045\xB0" "30.000", -8190000, -8190000},
        {0, "N00\xB0" "00.500", "E179\xB0" "59.999", 1500, 179 * 180000 + 179997},
        {1, "N47\xB0" "15'36.00", "E008\xB0" "20'00.00", 47 * 180000 + 45000 + 1800, 8 * 180000 + 60000},
        {2, "S12.50000\xB0", "W100.25000\xB0", -2250000, -18045000},
    };
    for (auto c : cases) {
        g_settings.latlon_format = c.format;
        std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, "%s", c.lat);
        std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, "%s", c.lon);
        ASSERT_TRUE(nav_wpt_file_write());
        EXPECT_EQ(on_card().back().lat, c.want_lat) << c.lat;
        EXPECT_EQ(on_card().back().lon, c.want_lon) << c.lon;
    }
}

TEST_F(WaypointFileTest, EveryPositionTextOfAFormatComesBackFromTheCardAsTyped)
{
    // Runs of neighbouring texts across a minute, a degree and the places a truncating
    // conversion lost a digit; seconds step by the two hundredths one stored unit holds.
    struct Case { uint8_t format; const char *lat_layout, *lon_layout; int first, step; };
    const Case cases[] = {
        {0, "N10\xB0%02d.%03d", "W100\xB0%02d.%03d", 59900, 1},
        {1, "S10\xB0%02d'%05.2f", "E179\xB0%02d'%05.2f", 5990, 2},
        {2, "N%02d.%05d\xB0", "E%03d.%05d\xB0", 9999900, 1},
    };
    for (const Case &c : cases) {
        g_settings.latlon_format = c.format;
        for (int i = 0; i < 200; i++) {
            std::filesystem::remove(dir_ / "WAYPOINT.EWD");
            // Format 0 runs from 59.900 to 59.999, then at i = 100 n % 60000 turns to 00.000.
            // Format 1 steps seconds by 0.02 from 59.90 to 59.98, then to 00.00. Format 2 starts
            // at 99.99900 degrees, and at n = 10000000 the latitude's % 100 turns 100 into 00.
            const int n = c.first + i * c.step;   // in the last digit of the format
            // minutes and their fraction, seconds, or whole and fractional degrees
            if (c.format == 0) {
                const int m = n % 60000;
                std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, c.lat_layout, m / 1000, m % 1000);
                std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, c.lon_layout, m / 1000, m % 1000);
            } else if (c.format == 1) {
                const int h = n % 6000;
                std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, c.lat_layout, 59, h / 100.0);
                std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, c.lon_layout, 59, h / 100.0);
            } else {
                std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, c.lat_layout, n / 100000 % 100, n % 100000);
                std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, c.lon_layout, n / 100000, n % 100000);
            }
            ASSERT_TRUE(nav_wpt_file_write());
            const WaypointRecord r = on_card().back();
            char lat[WPT_POS_TEXT_SIZE], lon[WPT_POS_TEXT_SIZE];
            // Each stored value is formatted back and must equal the typed text, so no
            // parse-and-format pair may lose or shift the last digit.
            nav_format_lat(r.lat, lat);
            nav_format_lon(r.lon, lon);
            EXPECT_STREQ(lat, g_wpt_lat_text);
            EXPECT_STREQ(lon, g_wpt_lon_text);
        }
    }
}

TEST_F(WaypointFileTest, AltitudeIsStoredInFeetPlus1000)
{
    struct Case { uint8_t unit; int32_t entry, stored; };
    // Unit 0 stores the entry plus 1000. Unit 1 converts to feet first: 100 becomes 328 ft, stored
    // as 1328, and 99999 becomes 328081 ft, stored as 329081.
    const Case cases[] = {{0, 100, 1100}, {1, 100, 1328}, {0, -1000, 0}, {1, 99999, 329081}};
    for (auto c : cases) {
        g_settings.altitude_unit = c.unit;
        g_wpt_alt_entry = c.entry;
        ASSERT_TRUE(nav_wpt_file_write());
        EXPECT_EQ(on_card().back().altitude, c.stored) << "unit " << int(c.unit) << " entry " << c.entry;
    }
}

TEST_F(WaypointFileTest, EditingOverwritesThePickedRecordAndKeepsTheOthers)
{
    put_file("WAYPOINT.EWD", bytes_of({record(1, "A"), record(2, "B"), record(3, "C"), record(4, "D"), record(5, "E")}));
    set_editor(WPT_MODE_EDIT, "NEW   ", "N01\xB0" "00.000", "E001\xB0" "00.000", 0);
    // Index 4 is the fifth record, E. Afterwards r[4] must read NEW with its blanks trimmed and a
    // latitude of 180000, one degree.
    g_wpt_edit_index = 4;
    ASSERT_TRUE(nav_wpt_file_write());
    auto r = on_card();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(name_of(r[3]), "D");
    EXPECT_EQ(name_of(r[4]), "NEW");
    EXPECT_EQ(r[4].lat, 180000);
    // MARK appends like NEW.
    g_wpt_edit_mode = WPT_MODE_MARK;
    ASSERT_TRUE(nav_wpt_file_write());
    EXPECT_EQ(on_card().size(), 6u);
}

TEST_F(WaypointFileTest, EditingARecordThatIsNotThereFailsAndLeavesTheFile)
{
    const auto before = bytes_of({record(1, "A"), record(2, "B")});
    put_file("WAYPOINT.EWD", before);
    set_editor(WPT_MODE_EDIT, "X     ", "N01\xB0" "00.000", "E001\xB0" "00.000", 0);
    // Index 5 is past the two records, so the save fails and leaves the file and the directory as
    // they were.
    g_wpt_edit_index = 5;
    EXPECT_FALSE(nav_wpt_file_write());
    EXPECT_EQ(file("WAYPOINT.EWD"), before);
    EXPECT_EQ(names(), std::vector<std::string>{"WAYPOINT.EWD"});
}

TEST_F(WaypointFileTest, DeletingKeepsEveryOtherRecordInOrder)
{
    struct Case { int records; uint32_t n; const char *left; };
    // Each case gives the record count, the index to delete and the names that must remain.
    // Deleting the only record leaves an empty WAYPOINT.EWD that still exists.
    const Case cases[] = {{1, 0, ""}, {3, 0, "BC"}, {3, 1, "AC"}, {3, 2, "AB"}};
    for (auto c : cases) {
        std::vector<WaypointRecord> recs;
        for (int i = 0; i < c.records; i++)
            recs.push_back(record(i, std::string(1, char('A' + i)).c_str()));
        put_file("WAYPOINT.EWD", bytes_of(recs));
        ASSERT_TRUE(nav_wpt_file_delete(c.n)) << c.records << " records, delete " << c.n;
        std::string left;
        for (const auto &r : on_card())
            left += name_of(r);
        EXPECT_EQ(left, c.left) << c.records << " records, delete " << c.n;
        EXPECT_TRUE(exists("WAYPOINT.EWD"));
        EXPECT_FALSE(exists("TEMP.EWD"));
    }
}

TEST_F(WaypointFileTest, DeletingARecordPastTheEndReportsFailure)
{
    const auto before = bytes_of({record(1, "A")});
    put_file("WAYPOINT.EWD", before);
    // Index 1 of a one-record file fails and leaves the bytes unchanged. Any index fails when
    // there is no file.
    EXPECT_FALSE(nav_wpt_file_delete(1));
    EXPECT_EQ(file("WAYPOINT.EWD"), before);
    std::filesystem::remove(dir_ / "WAYPOINT.EWD");
    EXPECT_FALSE(nav_wpt_file_delete(0)) << "no file";
}

TEST_F(WaypointFileTest, ADamagedTailIsNotARecord)
{
    // Two whole records and 20 bytes of a third: saving appends at a record boundary and
    // deleting keeps the whole records only.
    auto damaged = bytes_of({record(1, "A"), record(2, "B")});
    damaged.resize(damaged.size() + 20, 'x');
    put_file("WAYPOINT.EWD", damaged);
    set_editor(WPT_MODE_NEW, "C     ", "N01\xB0" "00.000", "E001\xB0" "00.000", 0);
    // The save yields exactly 3 * 48 bytes: the 20-byte tail is dropped and C becomes the third
    // whole record.
    ASSERT_TRUE(nav_wpt_file_write());
    auto r = on_card();
    ASSERT_EQ(file("WAYPOINT.EWD").size(), 3 * 48u);
    EXPECT_EQ(name_of(r[0]) + name_of(r[1]) + name_of(r[2]), "ABC");

    put_file("WAYPOINT.EWD", damaged);
    // Deleting record 0 keeps only B, and the damaged tail goes with the deletion.
    ASSERT_TRUE(nav_wpt_file_delete(0));
    ASSERT_EQ(file("WAYPOINT.EWD").size(), 48u);
    EXPECT_EQ(name_of(on_card()[0]), "B");

    // A file shorter than one record holds none.
    put_file("WAYPOINT.EWD", std::vector<char>(47, 'x'));
    // 47 bytes are one short of a record, so there is no record 0 to delete.
    EXPECT_FALSE(nav_wpt_file_delete(0));
}

TEST_F(WaypointFileTest, AReplaceTheCardRefusesLeavesTheWaypointsAsTheyWere)
{
    const auto before = bytes_of({record(1, "A"), record(2, "B")});
    put_file("WAYPOINT.EWD", before);
    // With every replace failing, both write and delete return false and the original bytes stay.
    g_hal_host.card_replace = fail_replace;
    EXPECT_FALSE(nav_wpt_file_write());
    EXPECT_EQ(file("WAYPOINT.EWD"), before);
    EXPECT_FALSE(nav_wpt_file_delete(0));
    EXPECT_EQ(file("WAYPOINT.EWD"), before);
    EXPECT_EQ(names(), std::vector<std::string>{"WAYPOINT.EWD"}) << "the scratch copy is removed";
}

TEST_F(WaypointFileTest, ASaveKeepsTheFileNameInTheLetterCaseOnTheCard)
{
    // The lower-case name is found and kept, and the save does not add an upper-case file beside
    // it.
    put_file("waypoint.ewd", bytes_of({record(1, "A")}));
    ASSERT_TRUE(nav_wpt_file_write());
    EXPECT_EQ(names(), std::vector<std::string>{"waypoint.ewd"});
    EXPECT_EQ(file("waypoint.ewd").size(), 2 * 48u);
}

// A group other than the test's own that it may give a file: any, as root; else one of its
// supplementary groups, if it has one.
bool another_group(gid_t &group)
{
    // Root may chown to any group id, so any id other than its own will do.
    if (geteuid() == 0) {
        group = getegid() + 4321;
        return true;
    }
    gid_t groups[64];
    // getgroups returns -1 when the process has more groups than the 64 asked for, and then the
    // loop finds none.
    const int n = getgroups(64, groups);
    for (int i = 0; i < n; i++)
        if (groups[i] != getegid()) {
            group = groups[i];
            return true;
        }
    return false;
}

TEST_F(WaypointFileTest, ASaveKeepsTheFilesPermissionsAndGroup)
{
    // A new file would be 0644 in the test's group: only a kept mode and group are these.
    const mode_t old_mask = umask(022);
    gid_t group = getegid();
    const bool group_settable = another_group(group);
    // Both modes differ from 0644, so a save that made a fresh file would show up in st_mode.
    for (mode_t mode : {mode_t(0600), mode_t(0640)}) {
        SCOPED_TRACE(testing::Message() << std::oct << "mode " << mode);
        put_file("WAYPOINT.EWD", bytes_of({record(1, "A")}));
        const std::string path = (dir_ / "WAYPOINT.EWD").string();
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        if (group_settable) {
            ASSERT_EQ(chown(path.c_str(), uid_t(-1), group), 0);
        }
        ASSERT_TRUE(nav_wpt_file_write());
        EXPECT_EQ(on_card().size(), 2u);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << "mode " << (st.st_mode & 07777);
        // If no other group is settable, group stays the test's own and only the mode is really
        // checked.
        EXPECT_EQ(st.st_gid, group);
    }
    umask(old_mask);
}

TEST_F(WaypointFileTest, APageLoadStopsWhereTheFileEnds)
{
    auto bytes = bytes_of({record(1, "A"), record(2, "B"), record(3, "C")});
    bytes.resize(bytes.size() + 30, 'x');
    put_file("WAYPOINT.EWD", bytes);
    // Opens the file and counts 3 whole records, ignoring the 30-byte tail.
    nav_nearest_user();
    ASSERT_EQ(g_user_wpt_open, 1);
    EXPECT_EQ(g_wpt_count, 3u);
    g_menu_pos = 0;
    nav_wpt_load_page(0);
    EXPECT_EQ(g_wpt_page_rows, 3);
    EXPECT_EQ(name_of(g_wpt_page[2]), "C");
    // A count that promises more than the file holds is not trusted.
    g_wpt_count = 11;
    // Loading from 1 gives B and C only, two rows, because the read stops at the end of the file
    // and not at the count of 11.
    nav_wpt_load_page(1);
    EXPECT_EQ(g_wpt_page_rows, 2);
    EXPECT_EQ(name_of(g_wpt_page[0]), "B");
}

TEST(WaypointRecordTexts, DamagedLengthsShowOnlyTheField)
{
    WaypointRecord r{};
    std::memset(r.name, 'N', sizeof r.name);
    std::memset(r.desc, 'D', sizeof r.desc);
    // Lengths past the fields are clipped: the name shows its 6 bytes and the description 27
    // characters.
    r.name_len = 200;
    r.desc_len = 255;
    char name[8], desc[32];
    nav_wpt_name(r, name);
    nav_wpt_desc(r, desc);
    EXPECT_STREQ(name, "NNNNNN");
    EXPECT_EQ(std::strlen(desc), 27u);
}

} // namespace
