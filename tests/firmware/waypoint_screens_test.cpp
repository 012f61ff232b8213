// The waypoint pages: position texts, the editor's altitude wrap, MARK from the main display,
// and EDIT saving over the picked record on a scratch card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/main_display.h"
#include "display/popups.h"
#include "display/screen.h"
#include "gfx/draw.h"
#include "menus/menu_framework.h"
#include "nav/navdb.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// Layers the scratch card fixture over the menu fixture. SetUp mounts the card and sets the GPS
// position to 47, 8, which MARK stores as a latitude of 47 * 180000, so records count 180000 units
// per degree.
class WaypointScreensTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
        g_gps_lat = 47;
        g_gps_lon = 8;
    }
    void TearDown() override
    {
        // Closes any user waypoint file a screen left open before the base fixture's tear-down
        // runs.
        nav_user_close();
        ScratchCardTest::TearDown();
    }

    // Record n of the waypoint file opened in the editor through WAYPOINT SETUP and its list.
    static void open_record(uint8_t mode, int n)
    {
        // Opens WAYPOINT SETUP in the given mode, lists the file with PUSH, moves to record n with
        // n presses of KEY_PLUS, and opens that record with PUSH. A failed ASSERT here returns
        // only from this helper, not from the calling test.
        open(menu_waypoint_setup, mode);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_waypoint_list);
        for (int i = 0; i < n; i++)
            press(KEY_PLUS);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_waypoint_edit);
    }

    // Lays the records' raw bytes end to end, as the tests write them to WAYPOINT.EWD.
    static std::vector<char> bytes_of(const std::vector<WaypointRecord> &records)
    {
        std::vector<char> b(records.size() * sizeof(WaypointRecord));
        std::memcpy(b.data(), records.data(), b.size());
        return b;
    }
};

// Counts every change to the card, whatever the screen does: files opened for writing, a
// finished copy replacing its original (the way saves go), files made, removals and renames.
int g_card_writes;
// Copy of the HAL hook table, taken before the counting hooks go in, so each counting_* wrapper
// can bump g_card_writes and then forward to the real card call.
HalHost g_card_before_counting;

FILE *counting_open(const char *path, const char *mode)
{
    // Any mode other than "rb" counts, so an open for append or update counts as a write even if
    // nothing is written.
    if (std::strcmp(mode, "rb") != 0)
        g_card_writes++;
    return g_card_before_counting.card_open(path, mode);
}

int counting_replace(const char *temp, const char *path)
{
    g_card_writes++;
    return g_card_before_counting.card_replace(temp, path);
}

int counting_create(const char *path, HalCreate mode)
{
    g_card_writes++;
    return g_card_before_counting.card_create(path, mode);
}

int counting_remove(const char *path)
{
    g_card_writes++;
    return g_card_before_counting.card_remove(path);
}

int counting_rename(const char *from, const char *to)
{
    g_card_writes++;
    return g_card_before_counting.card_rename(from, to);
}

TEST_F(WaypointScreensTest, PositionTextsFollowThePositionFormat)
{
    // format is the latlon_format setting, lon picks longitude over latitude, and v is the stored
    // value at 180000 units per degree.
    struct Case {
        uint8_t format;
        bool lon;
        int32_t v;
        const char *text;
    };
    // -8190000 / 180000 = -45.5, giving S45°30.000, and 1500 units are half a minute, giving
    // 30'30.00. 179999 is 59.9997 minutes, which rounds to 60.000 and carries into N01°00.000. In
    // seconds form one unit is 0.02 s, so 32399999 shows 59'59.98. 18000008 is 100.0000444
    // degrees, and -17 is 0.0000944 degrees, which rounds to 00.00009.
    const Case cases[] = {
        {0, false, -8190000, "S45\xB0" "30.000"},
        {0, true, -8190000, "W045\xB0" "30.000"},
        {2, true, 180000, "E001.00000\xB0"},
        {1, false, 8190000 + 1500, "N45\xB0" "30'30.00"},
        {0, false, INT32_MIN, "S11930\xB0" "27.883"},   // a damaged record still fits the field
        // Rounded once, then split: never 60 minutes or seconds, never a truncated last digit.
        {0, false, 179999, "N01\xB0" "00.000"},
        {0, true, 32399999, "E180\xB0" "00.000"},
        {1, true, 32399999, "E179\xB0" "59'59.98"},
        {0, false, 1862999, "N10\xB0" "21.000"},
        {1, false, 1862999, "N10\xB0" "20'59.98"},
        {2, true, 18000008, "E100.00004\xB0"},
        {2, false, -17, "S00.00009\xB0"},
    };
    for (const Case &c : cases) {
        g_settings.latlon_format = c.format;
        char text[WPT_POS_TEXT_SIZE];
        (c.lon ? nav_format_lon : nav_format_lat)(c.v, text);
        EXPECT_STREQ(text, c.text) << c.v;
    }
}

TEST_F(WaypointScreensTest, TheAltitudeFieldWrapsAtItsEnds)
{
    // Row 5 of a NEW editor is the altitude, and it wraps instead of clamping: 99999 + 1 gives
    // -1000, and -1000 - 10 gives 99999.
    nav_wpt_edit_here(WPT_MODE_NEW);
    g_menu_pos = 5;
    press(KEY_PUSH);
    ASSERT_EQ(g_menu_edit, 1);
    g_menu_step = 1;
    g_wpt_alt_entry = 99999;
    press(KEY_PLUS);
    EXPECT_EQ(g_wpt_alt_entry, -1000);
    g_menu_step = 10;
    press(KEY_MINUS);
    EXPECT_EQ(g_wpt_alt_entry, 99999);
}

TEST_F(WaypointScreensTest, MarkWaypointSavesThePresentPositionAndGoesHome)
{
    g_settings.latlon_format = 0;
    nav_mark_waypoint();
    EXPECT_EQ(g_current_screen, menu_waypoint_edit);
    EXPECT_EQ(g_wpt_edit_mode, WPT_MODE_MARK);
    press(KEY_SOFT2);   // no BACK while marking
    EXPECT_EQ(g_current_screen, menu_waypoint_edit);
    // SOFT3 saves the marked waypoint, and the done message returns to the main display rather
    // than to the setup page.
    press(KEY_SOFT3);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_return_screen, scr_main_display);
    const std::vector<char> bytes = file("WAYPOINT.EWD");
    // Exactly one record's worth of bytes means the save wrote only the marked waypoint.
    ASSERT_EQ(bytes.size(), sizeof(WaypointRecord));
    WaypointRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    EXPECT_EQ(r.lat, 47 * 180000);
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.name_len, 3);
}

TEST_F(WaypointScreensTest, EditingTheFifthWaypointOverwritesRecordFour)
{
    std::vector<char> bytes;
    // Six records named A to F whose latitudes differ by one unit, so each one can be told apart.
    for (int i = 0; i < 6; i++) {
        WaypointRecord r{};
        r.lat = 47 * 180000 + i;
        r.lon = 8 * 180000;
        r.name_len = 1;
        r.name[0] = char('A' + i);
        const char *p = reinterpret_cast<const char *>(&r);
        bytes.insert(bytes.end(), p, p + sizeof r);
    }
    put_file("WAYPOINT.EWD", bytes);
    // Row 1 of WAYPOINT SETUP leads to the list, and four KEY_PLUS presses there move from record
    // 0 to record 4.
    g_menu_pos = 1;
    g_current_screen = menu_waypoint_setup;
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_waypoint_list);
    for (int i = 0; i < 4; i++)
        press(KEY_PLUS);
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_waypoint_edit);
    EXPECT_EQ(g_wpt_edit_index, 4u);
    g_menu_pos = 3;   // the cursor's row does not matter
    g_wpt_short_name[0] = 'Z';
    press(KEY_SOFT3);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_user_wpt_open, 0);
    const std::vector<char> after = file("WAYPOINT.EWD");
    ASSERT_EQ(after.size(), bytes.size());
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(after[i * sizeof(WaypointRecord) + 14], i == 4 ? 'Z' : char('A' + i)) << i;
}

TEST_F(WaypointScreensTest, WithoutWaypointsEditStaysOnTheSetupPage)
{
    // An empty file holds no records, so no row from 1 to 3 may leave the setup page or keep the
    // file open.
    put_file("WAYPOINT.EWD", {});
    for (uint8_t row = 1; row <= 3; row++) {
        g_menu_pos = row;
        g_current_screen = menu_waypoint_setup;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_waypoint_setup);
        EXPECT_EQ(g_user_wpt_open, 0);
    }
}

TEST_F(WaypointScreensTest, TypedPositionsAndAltitudesComeBackAsTypedThroughTenSaves)
{
    struct Case {
        uint8_t format, unit;
        const char *lat, *lon;
        int32_t alt;
        int32_t stored_lat, stored_lon, stored_alt;
    };
    // N10°21.000 is 10 * 180000 + 21 * 3000 = 1863000, and 0.001 minute is 3 units. Altitudes
    // store feet plus 1000: 1328 ft becomes 2328, 100 m (about 328.08 ft) becomes 1328, and -1000
    // m (about -3280.84 ft) becomes -2281.
    const Case cases[] = {
        {0, 0, "N10\xB0" "21.000", "E100\xB0" "00.001", 1328, 1863000, 18000003, 2328},
        {0, 1, "S45\xB0" "30.000", "W179\xB0" "59.999", 100, -8190000, -32399997, 1328},
        {1, 1, "N10\xB0" "21'00.00", "E100\xB0" "00'00.02", 2490, 1863000, 18000001, 9169},
        {1, 0, "S89\xB0" "59'59.98", "W000\xB0" "00'00.50", -1000, -16199999, -25, 0},
        {2, 1, "N10.35000\xB0", "E100.00005\xB0", 99999, 1863000, 18000009, 329081},
        {2, 0, "S00.00001\xB0", "W179.99999\xB0", 0, -2, -32399998, 1000},
        {2, 1, "N89.99999\xB0", "E000.00001\xB0", -1000, 16199998, 2, -2281},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.lat) + " " + c.lon + " unit " + std::to_string(c.unit);
        std::filesystem::remove(dir_ / "WAYPOINT.EWD");
        g_settings.latlon_format = c.format;
        g_settings.altitude_unit = c.unit;
        nav_wpt_edit_here(WPT_MODE_NEW);
        std::snprintf(g_wpt_lat_text, sizeof g_wpt_lat_text, "%s", c.lat);
        std::snprintf(g_wpt_lon_text, sizeof g_wpt_lon_text, "%s", c.lon);
        g_wpt_alt_entry = c.alt;
        press(KEY_SOFT3);
        ASSERT_EQ(g_current_screen, scr_msg_done) << what;
        const std::vector<char> saved = file("WAYPOINT.EWD");
        ASSERT_EQ(saved.size(), sizeof(WaypointRecord)) << what;
        WaypointRecord r;
        std::memcpy(&r, saved.data(), sizeof r);
        EXPECT_EQ(r.lat, c.stored_lat) << what;
        EXPECT_EQ(r.lon, c.stored_lon) << what;
        EXPECT_EQ(r.altitude, c.stored_alt) << what;

        // Ten rounds of reopening and saving must show the typed texts and altitude again and
        // write identical bytes, so a conversion that drifts by one unit per round fails here.
        for (int save = 0; save < 10; save++) {
            open_record(WPT_MODE_EDIT, 0);
            EXPECT_STREQ(g_wpt_lat_text, c.lat) << what << ", save " << save;
            EXPECT_STREQ(g_wpt_lon_text, c.lon) << what << ", save " << save;
            EXPECT_EQ(g_wpt_alt_entry, c.alt) << what << ", save " << save;
            press(KEY_SOFT3);
            ASSERT_EQ(g_current_screen, scr_msg_done) << what;
            ASSERT_EQ(file("WAYPOINT.EWD"), saved) << what << ", save " << save;
        }
    }
}

TEST_F(WaypointScreensTest, AnUnchangedFieldKeepsItsStoredBytesInEveryFormatAndUnit)
{
    // Values no text of the formats holds exactly, as other tools and older units wrote them.
    WaypointRecord odd{};
    // 1862999 is one unit below N10°21.000, so format 0 shows it rounded, and parsing that shown
    // text back would store 1863000 instead.
    odd.lat = 1862999;
    odd.lon = -18000008;
    odd.altitude = 1324;   // 324 ft, between two whole metres
    odd.type = 1;
    odd.name_len = 4;
    std::memcpy(odd.name, "AB  ", 4);
    odd.desc_len = 3;
    std::memcpy(odd.desc, "X Y", 3);
    WaypointRecord other = odd;
    // The second record differs from the first only in latitude, so the edit has to hit index 1
    // and leave index 0 alone.
    other.lat = 5;
    const std::vector<char> before = bytes_of({other, odd});
    for (uint8_t format = 0; format < 3; format++) {
        for (uint8_t unit = 0; unit < 2; unit++) {
            const std::string what = "format " + std::to_string(format) + " unit " + std::to_string(unit);
            g_settings.latlon_format = format;
            g_settings.altitude_unit = unit;
            put_file("WAYPOINT.EWD", before);
            open_record(WPT_MODE_EDIT, 1);
            // Saving with nothing changed must write back the exact bytes in every format and
            // altitude unit.
            press(KEY_SOFT3);
            EXPECT_EQ(file("WAYPOINT.EWD"), before) << what;

            // A new short name leaves the position and altitude as stored.
            open_record(WPT_MODE_EDIT, 1);
            g_wpt_short_name[0] = 'Z';
            press(KEY_SOFT3);
            const std::vector<char> after = file("WAYPOINT.EWD");
            ASSERT_EQ(after.size(), before.size()) << what;
            WaypointRecord r;
            std::memcpy(&r, after.data() + sizeof r, sizeof r);
            EXPECT_EQ(r.lat, odd.lat) << what;
            EXPECT_EQ(r.lon, odd.lon) << what;
            EXPECT_EQ(r.altitude, odd.altitude) << what;
            EXPECT_EQ(r.type, odd.type) << what;
            EXPECT_EQ(r.name[0], 'Z') << what;
            EXPECT_EQ(std::memcmp(r.desc, odd.desc, sizeof r.desc), 0) << what;
            EXPECT_EQ(r.desc_len, odd.desc_len) << what;
        }
    }
}

TEST_F(WaypointScreensTest, ViewingAWaypointNeverWritesTheCard)
{
    WaypointRecord r{};
    r.lat = 1862999;
    r.altitude = 3490;
    r.name_len = 1;
    r.name[0] = 'A';
    const std::vector<char> before = bytes_of({r});
    put_file("WAYPOINT.EWD", before);
    g_settings.altitude_unit = 1;
    // Keeps the real hooks before the counting hooks replace them.
    g_card_before_counting = g_hal_host;
    g_hal_host.card_open = counting_open;
    g_hal_host.card_replace = counting_replace;
    g_hal_host.card_create = counting_create;
    g_hal_host.card_remove = counting_remove;
    g_hal_host.card_rename = counting_rename;
    g_card_writes = 0;
    open_record(WPT_MODE_VIEW, 0);
    // In VIEW mode none of these keys leaves the editor, SOFT3 included.
    for (uint8_t key : {KEY_SOFT3, KEY_PUSH, KEY_PLUS, KEY_SOFT4, KEY_SOFT3}) {
        press(key);
        EXPECT_EQ(g_current_screen, menu_waypoint_edit) << "key " << int(key);
    }
    // SOFT2 returns to WAYPOINT SETUP, and by then g_card_writes must still be 0 and the file
    // unchanged.
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_waypoint_setup);
    EXPECT_EQ(g_card_writes, 0);
    EXPECT_EQ(file("WAYPOINT.EWD"), before);
}

} // namespace
