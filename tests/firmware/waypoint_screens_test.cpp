// The waypoint pages: position texts, the editor's altitude wrap, MARK from the main display,
// and EDIT saving over the picked record on a scratch card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
        nav_user_close();
        ScratchCardTest::TearDown();
    }
};

TEST_F(WaypointScreensTest, PositionTextsFollowThePositionFormat)
{
    struct Case {
        uint8_t format;
        bool lon;
        int32_t v;
        const char *text;
    };
    const Case cases[] = {
        {0, false, -8190000, "S45\xB0" "30.000"},
        {0, true, -8190000, "W045\xB0" "30.000"},
        {2, true, 180000, "E001.00000\xB0"},
        {1, false, 8190000 + 1500, "N45\xB0" "30'30.00"},
        {0, false, INT32_MIN, "S11930\xB0" "27.883"},   // a damaged record still fits the field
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
    press(KEY_SOFT3);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_return_screen, scr_main_display);
    const std::vector<char> bytes = file("WAYPOINT.EWD");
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
    put_file("WAYPOINT.EWD", {});
    for (uint8_t row = 1; row <= 3; row++) {
        g_menu_pos = row;
        g_current_screen = menu_waypoint_setup;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_waypoint_setup);
        EXPECT_EQ(g_user_wpt_open, 0);
    }
}

} // namespace
