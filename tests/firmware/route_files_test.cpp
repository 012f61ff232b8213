// Route files on a scratch card: creating, renaming, listing, and the rewrites that add and
// remove waypoints, including damaged files and a rename the card refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "menus/menu_framework.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "tests/firmware/card_fixture.h"
#include "unitdata/unit_state.h"

namespace {

void idle_screen() {}

class RouteFilesTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        g_sd_card_mounted = 1;
        g_current_screen = idle_screen;
        g_return_screen = nullptr;
        std::strcpy(g_route_path, "SDCARD\\TRIP.ERT");
        g_wpt_selected = waypoint("NEW");
    }
    void TearDown() override
    {
        nav_route_close();
        CardTest::TearDown();
    }
    // The names of the records of a route file, in file order.
    std::vector<std::string> route(const std::string &file_name)
    {
        const std::vector<char> bytes = file(file_name);
        return record_names(bytes.data(), bytes.size());
    }
};

using Names = std::vector<std::string>;

TEST_F(RouteFilesTest, CreatingARouteTwiceLeavesOneEmptyFile)
{
    EXPECT_TRUE(nav_route_file_create("ROUTE000"));
    put_file("ROUTE000.ERT", records({"A"}));
    EXPECT_TRUE(nav_route_file_create("ROUTE000"));
    EXPECT_EQ(route("ROUTE000.ERT"), Names{"A"});   // an existing route is left alone
    EXPECT_EQ(names(), Names{"ROUTE000.ERT"});
    EXPECT_TRUE(nav_route_file_create("MY TRIP "));
    EXPECT_TRUE(exists("MY TRIP .ERT"));   // the name as entered, blanks included
    EXPECT_EQ(file("MY TRIP .ERT").size(), 0u);
}

// Every change to a route file is called done only once the card layer has synced it: the file
// made or rewritten and the folder that names it. With those syncs failing, the change reports
// failure.
TEST_F(RouteFilesTest, ChangesToRouteFilesAreDoneOnlyOnceSyncedToTheCard)
{
    for (CardSync failing : {CardSync::files, CardSync::folders}) {
        SCOPED_TRACE(failing == CardSync::files ? "file syncs fail" : "folder syncs fail");
        clear();
        put_file("TRIP.ERT", {});
        card_fail_syncs(failing);
        EXPECT_FALSE(nav_route_file_create("ROUTE000")) << "a new route";
        EXPECT_FALSE(nav_route_file_create("TRIP")) << "a route already there";
        g_current_screen = idle_screen;
        nav_route_write_first();
        EXPECT_EQ(g_current_screen, scr_msg_file_error) << "the first waypoint";
        if (failing == CardSync::folders) {
            // A rename has no file bytes to sync.
            g_current_screen = idle_screen;
            std::strcpy(g_route_name, "HOME0000");
            std::strcpy(g_route_old_path, "TRIP.ERT");
            nav_route_rename();
            EXPECT_EQ(g_current_screen, scr_msg_file_error) << "a rename";
        }
    }

    card_fail_syncs(CardSync::none);
    clear();
    const long files = card_syncs(CardSync::files), folders = card_syncs(CardSync::folders);
    EXPECT_TRUE(nav_route_file_create("ROUTE000"));
    EXPECT_GT(card_syncs(CardSync::files), files) << "the new file synced";
    EXPECT_GT(card_syncs(CardSync::folders), folders) << "the folder synced";
    EXPECT_EQ(names(), Names{"ROUTE000.ERT"});
}

TEST_F(RouteFilesTest, InsertAndRemoveRewriteTheRouteInFlyingOrder)
{
    struct Case {
        const char *what;
        std::vector<char> before;
        bool insert;
        uint32_t n;
        bool ok;
        Names after;
        bool scratch_left = false;   // a scratch copy a power cut left on the card, in lower case
    };
    const Case cases[] = {
        {"insert after the first", records({"R0", "R1", "R2"}), true, 0, true, {"R0", "NEW", "R1", "R2"}},
        {"insert after the last appends", records({"R0", "R1", "R2"}), true, 2, true, {"R0", "R1", "R2", "NEW"}},
        {"insert past the end appends", records({"R0"}), true, 7, true, {"R0", "NEW"}},
        {"insert into an empty route", {}, true, 0, true, {"NEW"}},
        {"remove the middle", records({"R0", "R1", "R2"}), false, 1, true, {"R0", "R2"}},
        {"remove the only one", records({"R0"}), false, 0, true, {}},
        {"remove past the end is refused", records({"R0", "R1"}), false, 2, false, {"R0", "R1"}},
        // The next edit writes its copy over the one left behind, whatever that held.
        {"insert over a scratch copy left behind", records({"R0"}), true, 0, true, {"R0", "NEW"}, true},
        {"remove over a scratch copy left behind", records({"R0", "R1"}), false, 0, true, {"R1"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        if (c.scratch_left)
            put_file("temp.ert", records({"L0", "L1", "L2"}));
        put_file("TRIP.ERT", c.before);
        g_route_wpt_count = 0;
        const bool ok = c.insert ? nav_route_insert_wpt(c.n) : nav_route_remove_wpt(c.n);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(route("TRIP.ERT"), c.after);
        EXPECT_EQ(names(), Names{"TRIP.ERT"});
        EXPECT_EQ(g_route_open, 0);
    }
}

TEST_F(RouteFilesTest, ADamagedRouteIsRewrittenWithItsWholeRecordsOnly)
{
    std::vector<char> bytes = records({"R0", "R1"});
    bytes.resize(bytes.size() + 20, 'x');   // a record cut short by a power loss
    put_file("TRIP.ERT", bytes);
    EXPECT_TRUE(nav_route_insert_wpt(1));
    EXPECT_EQ(route("TRIP.ERT"), (Names{"R0", "R1", "NEW"}));
    EXPECT_EQ(file("TRIP.ERT").size(), 3 * sizeof(WaypointRecord));

    // The page loader stops at the end of the file whatever the count says.
    nav_route_totals(g_route_path);
    g_route_wpt_count = 9;
    g_menu_pos = 0;
    nav_route_load_page(1, 7);
    EXPECT_EQ(g_wpt_page_rows, 2);
}

TEST_F(RouteFilesTest, AddingToARouteThatIsGoneShowsFileError)
{
    std::strcpy(g_route_path, "SDCARD\\GONE.ERT");
    EXPECT_FALSE(nav_route_insert_wpt(0));
    nav_route_write_first();
    EXPECT_EQ(g_current_screen, scr_msg_file_error);
    EXPECT_EQ(g_return_screen, menu_route_setup);
    EXPECT_FALSE(exists("GONE.ERT"));
}

TEST_F(RouteFilesTest, TheFirstWaypointOfAnEmptyRouteShowsDone)
{
    put_file("TRIP.ERT", {});
    nav_route_write_first();
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_menu_pos, 1);
    EXPECT_EQ(route("TRIP.ERT"), Names{"NEW"});
}

TEST_F(RouteFilesTest, RenamingGivesTheEnteredNameAndNeverOverwrites)
{
    put_file("TRIP.ERT", records({"R0"}));
    std::strcpy(g_route_name, "HOME0000");
    std::strcpy(g_route_old_path, "TRIP.ERT");
    nav_route_rename();
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_menu_pos, 4);
    EXPECT_EQ(g_return_screen, menu_route_setup);
    EXPECT_EQ(names(), Names{"HOME0000.ERT"});

    // A name that is taken is refused and both routes stay as they were.
    put_file("AWAY0000.ERT", records({"A0", "A1"}));
    g_current_screen = idle_screen;
    std::strcpy(g_route_name, "AWAY0000");
    std::strcpy(g_route_old_path, "HOME0000.ERT");
    nav_route_rename();
    EXPECT_EQ(g_current_screen, scr_msg_file_error);
    EXPECT_EQ(route("HOME0000.ERT"), Names{"R0"});
    EXPECT_EQ(route("AWAY0000.ERT"), (Names{"A0", "A1"}));

    // A route that has gone changes nothing and shows nothing.
    g_current_screen = idle_screen;
    std::strcpy(g_route_name, "NEWNAME0");
    std::strcpy(g_route_old_path, "GONE.ERT");
    nav_route_rename();
    EXPECT_EQ(g_current_screen, idle_screen);
}

TEST_F(RouteFilesTest, RenamingRefusesANameTakenInAnyLetterCaseAlsoWhereTheCardCannotRefuseItself)
{
    struct Case {
        const char *what;
        const char *taken;   // a route already on the card, or nullptr
        bool done;
        Names after;
    };
    const Case cases[] = {
        {"a free name", nullptr, true, {"HOME0000.ERT"}},
        {"a name taken as entered", "HOME0000.ERT", false, {"HOME0000.ERT", "TRIP.ERT"}},
        {"a name taken in another letter case", "home0000.ert", false, {"TRIP.ERT", "home0000.ert"}},
    };
    for (bool refused : {false, true}) {
        card_refuse_noreplace(refused);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (refused ? ", no-replace flag refused" : ""));
            clear();
            put_file("TRIP.ERT", records({"R0", "R1"}));
            if (c.taken)
                put_file(c.taken, records({"T0"}));
            g_current_screen = idle_screen;
            std::strcpy(g_route_name, "HOME0000");
            std::strcpy(g_route_old_path, "TRIP.ERT");
            nav_route_rename();
            EXPECT_EQ(g_current_screen, c.done ? scr_msg_done : scr_msg_file_error);
            EXPECT_EQ(names(), c.after);
            EXPECT_EQ(route(c.done ? "HOME0000.ERT" : "TRIP.ERT"), (Names{"R0", "R1"}));
            if (c.taken) {
                EXPECT_EQ(route(c.taken), Names{"T0"});
            }
        }
    }
}

TEST_F(RouteFilesTest, TheListPageEndsAtTheSelectedRouteFile)
{
    for (int i = 0; i < 12; i++)
        put_file("R" + std::string(1, char('A' + i)) + ".ERT", {});
    put_file("PLAN.ert", {});    // any case counts
    put_file("PLAN.ERX", {});
    put_file("WAYPOINT.EWD", {});
    put_file("temp.ert", {});    // a rewrite's scratch copy that a power loss left behind
    ASSERT_TRUE(nav_route_scan_folder());
    EXPECT_EQ(g_route_file_count, 13);
    EXPECT_EQ(g_route_dir_entries, 16);

    nav_route_list_page(9);   // PLAN.ert, RA .. RL: files 2..9 are RB..RI
    EXPECT_STREQ(g_route_list_names[0], "RB.ERT");
    EXPECT_STREQ(g_route_list_names[7], "RI.ERT");
    nav_route_list_page(3);
    EXPECT_STREQ(g_route_list_names[0], "PLAN.ert");
    EXPECT_STREQ(g_route_list_names[7], "RG.ERT");

    // A page past the count is refused; a folder that has gone keeps the page.
    nav_route_list_page(14);
    EXPECT_STREQ(g_route_list_names[0], "PLAN.ert");
    card_set_root((dir_ / "nowhere").string());
    nav_route_list_page(0);
    EXPECT_STREQ(g_route_list_names[0], "PLAN.ert");
    EXPECT_FALSE(nav_route_scan_folder());
}

TEST_F(RouteFilesTest, RouteNameCharactersSkipTheOnesACardNameCannotHold)
{
    EXPECT_EQ(nav_route_name_char_step(',', true), '-');
    EXPECT_EQ(nav_route_name_char_step('-', true), '0');   // '.' and '/' skipped
    EXPECT_EQ(nav_route_name_char_step('0', false), '-');
    EXPECT_EQ(nav_route_name_char_step('@', false), '=');  // '?' and '>' skipped
    EXPECT_EQ(nav_route_name_char_step('~', true), ' ');
    EXPECT_EQ(nav_route_name_char_step(' ', false), '~');
    EXPECT_EQ(nav_route_name_char_step('[', true), ']');   // '\' skipped
}

} // namespace
