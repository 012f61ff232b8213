// A card folder whose listing breaks off part-way, as a worn card's does: a failed listing, never
// an exception that ends the program. Lists show their failure, saves FILE ERROR with the card
// as it was, and power-on goes on with what it could read.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/host.h"
#include "host/headless/script.h"
#include "menus/menu_framework.h"
#include "nav/infopages.h"
#include "nav/navdb.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/hal.h"
#include "unitdata/unit_state.h"

namespace {

namespace fs = std::filesystem;

class CardListingFaultsTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
        g_route_edit_mode = 0;
        put_file("A.ERT", {});
        put_file("B.ERT", {});
        put_file("WAYPOINT.EWD", records({"HOME"}));
    }
    void TearDown() override
    {
        nav_user_close();
        nav_route_close();
        ScratchCardTest::TearDown();
    }
    // Entries of the card's own folder.
    static constexpr int ROOT_ENTRIES = 3;
};

void collect(const char *name, void *ctx)
{
    static_cast<std::vector<std::string> *>(ctx)->push_back(name);
}

TEST_F(CardListingFaultsTest, AListingThatBreaksOffIsAFailureWithNoNameHanded)
{
    for (int after = 0; after <= ROOT_ENTRIES; after++) {
        SCOPED_TRACE(after);
        card_fail_call("SDCARD", CardCall::list, EIO, after);
        std::vector<std::string> got;
        EXPECT_EQ(hal_card_list("SDCARD\\", "ERT", collect, &got), -1);
        EXPECT_TRUE(got.empty());
        card_fail_calls_clear();
    }
    std::vector<std::string> got;
    EXPECT_EQ(hal_card_list("SDCARD\\", "ERT", collect, &got), 2);
    EXPECT_EQ(got, (std::vector<std::string>{"A.ERT", "B.ERT"}));
}

TEST_F(CardListingFaultsTest, ARouteListThatCannotBeReadSaysThereAreNoRoutes)
{
    card_fail_call("SDCARD", CardCall::list, EIO, 1);
    open(menu_route_setup, ROUTE_MODE_VIEW);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_no_routes);
    EXPECT_EQ(g_return_screen, menu_route_setup);
}

TEST_F(CardListingFaultsTest, AnInfoListThatCannotBeReadAsksForTheCard)
{
    fs::create_directories(dir_ / "CHECKLST");
    put_file("CHECKLST/A.ECL", {'x', '\n'});
    card_fail_call("CHECKLST", CardCall::list, EIO, 0);
    g_infolist_kind = 1;
    sd_infolist_open();
    EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card);
}

// Every card path is looked up in its folder; a folder read only in part cannot say which file
// a name is, so saves fail whole.
TEST_F(CardListingFaultsTest, SavesWhileTheFolderCannotBeListedAreFileErrorsWithTheCardAsItWas)
{
    const std::vector<std::string> before_names = names();
    const std::vector<char> before = file("WAYPOINT.EWD");
    for (int after = 0; after <= ROOT_ENTRIES; after++) {
        SCOPED_TRACE(after);
        card_fail_call("SDCARD", CardCall::list, EIO, after, 1000);
        open(menu_waypoint_setup, 0);
        press(KEY_PUSH);
        press(KEY_SOFT3);
        EXPECT_EQ(g_current_screen, scr_msg_file_error);
        open(menu_route_setup, 0);
        press(KEY_PUSH);
        press(KEY_SOFT3);   // NEW ROUTE "ROUTE000"
        EXPECT_EQ(g_current_screen, scr_msg_file_error);
        card_fail_calls_clear();
        EXPECT_EQ(names(), before_names);
        EXPECT_EQ(file("WAYPOINT.EWD"), before);
    }
}

// Power-on reads the splash, the settings and the documents through folder lookups; with every
// listing of the card failing part-way it still comes to the main display.
void no_present() {}
void no_messages(bool) {}
const HostFrontEnd kQuiet = {no_present, no_messages};

TEST_F(CardListingFaultsTest, PowerOnGoesOnWhenNoFolderCanBeListed)
{
    fs::copy(fs::path(EFIS_SOURCE_DIR) / "card" / "SDCARD", dir_, fs::copy_options::recursive |
                                                                    fs::copy_options::overwrite_existing);
    host_create(&kQuiet);
    for (const char *folder : {"SDCARD", "INFOPAGE", "CHECKLST"})
        card_fail_call(folder, CardCall::list, EIO, 1, 1000000);
    host_power_on();
    EXPECT_EQ(g_current_screen, scr_main_display);
    script_install_front_end();
}

} // namespace
