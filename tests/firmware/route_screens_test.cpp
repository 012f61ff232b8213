// The route set-up screens on a scratch card: the ways they end without a card, without route
// files or without waypoints, renaming and deleting through the selection list, and a start
// of an empty route.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/draw.h"
#include "menus/menu_framework.h"
#include "nav/nav_state.h"
#include "nav/route_activation.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

class RouteScreensTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
        g_route_edit_mode = 0;
        g_route_active = 0;
        g_goto_active = 0;
        g_current_screen = menu_route_setup;
    }
    void TearDown() override
    {
        nav_route_close();
        g_sd_card_mounted = 1;
        ScratchCardTest::TearDown();
    }
    // Opens row `row` of ROUTE SETUP.
    static void open_row(uint8_t row)
    {
        g_current_screen = menu_route_setup;
        g_menu_pos = row;
        press(KEY_PUSH);
    }
};

TEST_F(RouteScreensTest, WithoutTheCardEveryActionAsksForIt)
{
    g_sd_card_mounted = 0;
    for (uint8_t row = 0; row < 6; row++) {
        open_row(row);
        EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card) << int(row);
        EXPECT_EQ(g_return_screen, menu_route_setup);
    }
}

TEST_F(RouteScreensTest, WithoutRouteFilesNoRoutesReturnsToTheChosenRow)
{
    put_file("PLAN.ERX", {});
    open_row(3);
    EXPECT_EQ(g_current_screen, scr_msg_no_routes);
    press(KEY_SOFT4);
    EXPECT_EQ(g_current_screen, menu_route_setup);
    EXPECT_EQ(g_menu_pos, 3);

    // Choosing a route to fly with none on the card goes back to the main display.
    g_route_edit_mode = ROUTE_MODE_START;
    scr_route_scan();
    EXPECT_EQ(g_current_screen, scr_msg_no_routes);
    EXPECT_EQ(g_return_screen, scr_main_display);
}

TEST_F(RouteScreensTest, ViewingAnEmptyRouteSaysItHasNoWaypoints)
{
    put_file("EMPTY.ERT", {});
    open_row(3);
    ASSERT_EQ(g_current_screen, scr_route_select);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_no_route_wpts);
    press(KEY_PLUS);
    EXPECT_EQ(g_current_screen, menu_route_setup);
    EXPECT_EQ(g_menu_pos, 3);
}

TEST_F(RouteScreensTest, DeletingARouteRemovesItsFileAtOnce)
{
    put_file("A.ERT", {});
    put_file("B.ERT", {});
    open_row(5);
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 1);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_return_screen, menu_route_setup);
    EXPECT_EQ(g_menu_pos, 5);
    EXPECT_TRUE(exists("A.ERT"));
    EXPECT_FALSE(exists("B.ERT"));
}

// Changes to the card are DONE only once they are on it: the card layer's syncs fail (files or
// folders), and the screen must say FILE ERROR; with them working, DONE follows the syncs.
TEST_F(RouteScreensTest, ANewRouteIsDoneOnlyOnceItsFileAndTheFolderAreOnTheCard)
{
    for (CardSync failing : {CardSync::files, CardSync::folders}) {
        SCOPED_TRACE(failing == CardSync::files ? "file syncs fail" : "folder syncs fail");
        clear();
        card_fail_syncs(failing);
        open_row(0);
        ASSERT_EQ(g_current_screen, menu_route_new_name);
        press(KEY_SOFT3);
        EXPECT_EQ(g_current_screen, scr_msg_file_error);
        EXPECT_EQ(g_return_screen, menu_route_setup);
        EXPECT_EQ(g_menu_pos, 0);

        // Saved again, the file the card may not have kept is synced before DONE, although the
        // name is there now.
        card_fail_syncs(CardSync::none);
        const long files = card_syncs(CardSync::files), folders = card_syncs(CardSync::folders);
        open_row(0);
        press(KEY_SOFT3);
        EXPECT_EQ(g_current_screen, scr_msg_done);
        EXPECT_GT(card_syncs(CardSync::files), files) << "the new file synced";
        EXPECT_GT(card_syncs(CardSync::folders), folders) << "the folder synced";
        EXPECT_EQ(names(), std::vector<std::string>{"ROUTE000.ERT"});
        EXPECT_EQ(file("ROUTE000.ERT").size(), 0u);
    }
}

TEST_F(RouteScreensTest, DeletingARouteIsDoneOnlyOnceTheFolderIsOnTheCard)
{
    put_file("A.ERT", {});
    put_file("B.ERT", {});
    card_fail_syncs(CardSync::folders);
    open_row(5);
    press(KEY_PUSH);   // A.ERT
    EXPECT_EQ(g_current_screen, scr_msg_file_error);
    EXPECT_EQ(g_return_screen, menu_route_setup);
    EXPECT_EQ(g_menu_pos, 5);

    card_fail_syncs(CardSync::none);
    const long folders = card_syncs(CardSync::folders);
    open_row(5);
    press(KEY_PUSH);   // B.ERT: A.ERT is gone from the folder, not known to be gone from the card
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_GT(card_syncs(CardSync::folders), folders) << "the folder synced";
    EXPECT_FALSE(exists("A.ERT"));
    EXPECT_FALSE(exists("B.ERT"));
}

TEST_F(RouteScreensTest, EditRouteNameStartsFromTheListedNameAndRenames)
{
    put_file("TRIP.ERT", {});
    open_row(4);
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_route_edit_name);
    EXPECT_STREQ(g_route_name, "TRIP0000");
    for (int i = 0; i < 7; i++)
        press(KEY_PUSH);
    press(KEY_PLUS);   // the last cell: '0' -> '1'
    press(KEY_PUSH);   // a push on the last cell saves
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_TRUE(exists("TRIP0001.ERT"));
    EXPECT_FALSE(exists("TRIP.ERT"));
}

TEST_F(RouteScreensTest, StartingARouteWithoutWaypointsFliesNothing)
{
    put_file("EMPTY.ERT", {});
    g_route_edit_mode = ROUTE_MODE_START;
    scr_route_scan();
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, scr_route_start_dir);
    press(KEY_MINUS);   // reverse
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_main_display);
    EXPECT_EQ(g_route_active, 0);
    EXPECT_EQ(g_goto_active, 0);
    EXPECT_EQ(g_route_open, 0);
}

} // namespace
