// The GOTO/NEAREST list and the waypoint search: paging over the nearest list, the rows a
// card without a nav database gives, choosing a destination and closing the card streams on
// every way out.
#include <gtest/gtest.h>

#include <cstring>

#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/draw.h"
#include "menus/menu_framework.h"
#include "nav/goto_list.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/routes.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/alarm_words.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// Coordinates are stored as degrees × 180000, truncated to `int32_t`. The name is copied without a
// terminator, and its length goes in `name_len`.
WaypointRecord user_wpt(const char *name, double lat, double lon)
{
    WaypointRecord r{};
    r.lat = int32_t(lat * 180000);
    r.lon = int32_t(lon * 180000);
    r.name_len = uint8_t(std::strlen(name));
    std::memcpy(r.name, name, r.name_len);
    return r;
}

// An empty screen acts as the return target, so a test can see when the list hands control back.
void other_screen() {}

class GotoListTest : public ScratchCardTest<FrameTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        cfg_set_defaults();
        g_sd_card_mounted = 1;
        g_route_edit_mode = 0;
        g_goto_active = 0;
        // All three waypoints lie due north on the same meridian, 0.5, 0.01 and 0.2 degrees away,
        // so nearest-first order is NEAR, MID, FAR.
        g_gps_lat = 47;
        g_gps_lon = 8;
        std::vector<char> bytes;
        for (auto r : {user_wpt("FAR", 47.5, 8), user_wpt("NEAR", 47.01, 8), user_wpt("MID", 47.2, 8)}) {
            // Each record goes into the file byte for byte, exactly as it is laid out in memory.
            const char *p = reinterpret_cast<const char *>(&r);
            bytes.insert(bytes.end(), p, p + sizeof r);
        }
        put_file("WAYPOINT.EWD", bytes);
    }
    void TearDown() override
    {
        // Both card streams are closed after every test, whichever way the test left the list.
        nav_navdata_close();
        nav_user_close();
        ScratchCardTest::TearDown();
    }
    static void press(uint8_t key)
    {
        // One call is one frame: the key event is set and the current screen runs once.
        g_key_event = key;
        g_current_screen();
    }
};

TEST_F(GotoListTest, WithoutANavDatabaseTheUserWaypointsAreListedNearestFirst)
{
    nav_goto_list_open(other_screen);
    EXPECT_EQ(g_current_screen, scr_waypoint_select);
    EXPECT_EQ(g_navdata_open, 0);
    ASSERT_EQ(g_wpt_page_rows, 3);
    const char *order[] = {"NEAR", "MID", "FAR"};
    for (int i = 0; i < 3; i++) {
        char name[8];
        nav_wpt_name(g_wpt_page[i], name);
        EXPECT_STREQ(name, order[i]);
        EXPECT_EQ(g_wpt_page[i].type, NEAREST_USER) << "drawn as a W row";
    }
}

TEST_F(GotoListTest, PagingOverAHundredCandidates)
{
    g_nearest_count = 100;
    struct Case { uint8_t from, key, pos, top; };
    const Case cases[] = {
        {0, KEY_SOFT4, 11, 1},  {11, KEY_SOFT4, 22, 12}, {95, KEY_SOFT4, 99, 89}, {99, KEY_PLUS, 99, 89},
        {5, KEY_SOFT5, 0, 0},   {11, KEY_SOFT5, 0, 0},   {30, KEY_SOFT5, 19, 9},  {0, KEY_MINUS, 0, 0},
        {10, KEY_PLUS, 11, 1},  {11, KEY_MINUS, 10, 0},
    };
    for (auto c : cases) {
        g_menu_pos = c.from;
        // For cursors from 11 up, the top is placed so the cursor sits on the bottom row of an
        // 11-row page. For example, from 11 the top is 1.
        g_menu_top = c.from < 11 ? 0 : uint8_t(c.from - 10);
        const uint8_t top_before = g_menu_top;
        // The return value is true exactly when the top row changed. Page down adds 11 and clamps
        // at 99. Page up from 30 lands on 19 with the top at 9. Moving past the bottom row scrolls
        // by one.
        EXPECT_EQ(nav_list_page_key(c.key, g_nearest_count, 11), c.top != top_before) << int(c.from) << " key " << int(c.key);
        EXPECT_EQ(g_menu_pos, c.pos) << int(c.from) << " key " << int(c.key);
        EXPECT_EQ(g_menu_top, c.top) << int(c.from) << " key " << int(c.key);
    }
    // Pages of 7, as ROUTES shows them.
    g_menu_pos = 0;
    g_menu_top = 0;
    // With 7-row pages, page down from 0 lands on 7 and puts the top at 1, so the cursor is on the
    // bottom row.
    EXPECT_TRUE(nav_list_page_key(KEY_SOFT4, 20, 7));
    EXPECT_EQ(g_menu_pos, 7);
    EXPECT_EQ(g_menu_top, 1);
    // An empty list keeps the cursor on 0.
    g_menu_pos = 0;
    nav_list_page_key(KEY_SOFT4, 0, 11);
    EXPECT_EQ(g_menu_pos, 0);
}

TEST_F(GotoListTest, ChoosingAWaypointMakesItTheDestinationAndClosesTheFiles)
{
    g_route_active = 1;
    // The ack is set only for the waypoint alarm, to check that choosing clears that alarm and its
    // ack while ALARM_VOLTS stays.
    g_alarm_flags = ALARM_WAYPOINT | ALARM_VOLTS;
    g_alarm_ack = ALARM_WAYPOINT;
    nav_goto_list_open(other_screen);
    // Row 1 is MID in nearest-first order.
    press(KEY_PLUS);
    ASSERT_EQ(g_menu_pos, 1);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, other_screen);
    EXPECT_EQ(g_goto_active, 1);
    EXPECT_EQ(g_route_active, 0);
    EXPECT_STREQ(g_nav_dest_name, "MID");
    EXPECT_FLOAT_EQ(g_nav_dest_lat, 47.2f);
    // The new leg starts at the current GPS position, latitude 47.
    EXPECT_FLOAT_EQ(g_nav_leg_start_lat, 47);
    EXPECT_EQ(g_alarm_flags, uint32_t(ALARM_VOLTS));
    EXPECT_EQ(g_alarm_ack, 0u);
    EXPECT_EQ(g_user_wpt_open, 0);
}

TEST_F(GotoListTest, EveryWayOutClosesTheCardFiles)
{
    struct Case { const char *what; void (*leave)(); ScreenFn lands_on; uint8_t goto_after; };
    const Case cases[] = {
        {"EXIT from the list", [] { press(KEY_SOFT1); }, other_screen, 1},
        {"CANCEL from the list", [] { press(KEY_SOFT2); }, other_screen, 0},
        {"EXIT from the search", [] { press(KEY_SOFT3); press(KEY_NONE); press(KEY_SOFT1); }, other_screen, 1},
        {"EXIT while picking for a route", [] { g_route_edit_mode = 1; press(KEY_SOFT1); }, scr_main_display, 1},
    };
    put_file("NAVIDATA.EWD", std::vector<char>(10, 0));   // refused, so only the user file opens
    for (auto c : cases) {
        g_goto_active = 1;
        g_route_edit_mode = 0;
        nav_goto_list_open(other_screen);
        ASSERT_EQ(g_user_wpt_open, 1) << c.what;
        c.leave();
        EXPECT_EQ(g_current_screen, c.lands_on) << c.what;
        EXPECT_EQ(g_user_wpt_open, 0) << c.what;
        EXPECT_EQ(g_navdata_open, 0) << c.what;
        EXPECT_EQ(g_goto_active, c.goto_after) << c.what;
    }
}

TEST_F(GotoListTest, SearchingIsPresentedInAFrameOfItsOwnBeforeTheSearchRuns)
{
    nav_goto_list_open(other_screen);
    press(KEY_SOFT3);   // the search screen, with its first search due
    // Each call is one frame, presented after the call returns.
    for (int round = 1; round <= 2; round++) {
        g_search_match_count = 77;   // what no search leaves
        // The frame is cleared so `shows_text` sees only what this one call drew.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        press(KEY_NONE);
        EXPECT_TRUE(shows_text(240, 140, "SEARCHING...", 20, GFX_ALIGN_CENTRE, 15)) << "round " << round;
        EXPECT_EQ(g_search_match_count, 77) << "the search waits for the next frame; round " << round;
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        press(KEY_NONE);
        EXPECT_NE(g_search_match_count, 77) << "round " << round;
        EXPECT_FALSE(shows_text(240, 140, "SEARCHING...", 20, GFX_ALIGN_CENTRE, 15)) << "round " << round;
        // Changing a letter makes a search due again, so round 2 repeats the announce-then-search
        // order.
        press(KEY_PLUS);   // the next letter makes a search due again
    }
}

TEST_F(GotoListTest, SearchEntryStepsCharactersAndWrapsTheCursor)
{
    nav_goto_list_open(other_screen);
    press(KEY_SOFT3);
    EXPECT_EQ(g_current_screen, scr_waypoint_search);
    EXPECT_STREQ(g_search_text, "AAAAAA");
    EXPECT_EQ(g_search_len, 1);
    EXPECT_EQ(g_search_pending, SEARCH_DUE);
    press(KEY_NONE);
    press(KEY_NONE);
    EXPECT_EQ(g_search_pending, 0) << "the frame after the announcing one searched";
    // Minus from 'A' gives '@'. Minus from ' ' wraps to '~' and plus from '~' wraps back to ' ',
    // so entry steps through space to tilde.
    press(KEY_MINUS);
    EXPECT_EQ(g_search_text[0], '@');
    g_search_text[0] = ' ';
    press(KEY_MINUS);
    EXPECT_EQ(g_search_text[0], '~');
    press(KEY_PLUS);
    EXPECT_EQ(g_search_text[0], ' ');
    // Each push advances the cursor one cell and grows the length to at most 6; the sixth push
    // wraps the cursor to 0.
    for (int i = 0; i < 6; i++)
        press(KEY_PUSH);
    EXPECT_EQ(g_search_cursor, 0) << "the cursor wraps after the sixth cell";
    EXPECT_EQ(g_search_len, 6);
    // The list of matches is empty: the rotary and push do nothing.
    press(KEY_SOFT3);
    press(KEY_PLUS);
    press(KEY_PUSH);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(g_current_screen, scr_waypoint_search);
}

} // namespace
