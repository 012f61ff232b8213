// A worn or loosened card: one open, length, seek or read of the waypoint file or a route fails.
// Only a file that is not there reads as "no file"; every other failure is FILE ERROR with the
// card as it was, and a record that was not read is never deleted, removed or flown to.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/menu_framework.h"
#include "nav/goto_list.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "nav/route_activation.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/gps.h"
#include "unitdata/unit_state.h"

namespace {

using Card = std::map<std::string, std::vector<char>>;

class CardReadFaultsTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
        g_gps_lat = 47;
        g_gps_lon = 8;
        g_route_edit_mode = 0;
        g_route_active = 0;
        g_goto_active = 0;
    }
    void TearDown() override
    {
        close_all();
        ScratchCardTest::TearDown();
    }
    static void close_all()
    {
        nav_user_close();
        nav_navdata_close();
        nav_route_close();
    }

    // The sample: three waypoints, of which only HOME is of a shown type, a route of three and an
    // empty one listed after it.
    void put_sample()
    {
        clear();
        std::vector<char> wpts = records({"HOME", "NDB1", "NDB2"});
        for (int i : {1, 2})
            wpts[size_t(i) * sizeof(WaypointRecord) + offsetof(WaypointRecord, type)] = 11;   // NDB
        put_file("WAYPOINT.EWD", wpts);
        put_file("TRIP.ERT", records({"R0", "R1", "R2"}));
        put_file("ZERO.ERT", {});
    }
    Card card()
    {
        Card c;
        for (const auto &n : names())
            c[n] = file(n);
        return c;
    }

    // ROUTE SETUP's row `row`, then route `index` of its list.
    static void choose_route(uint8_t row, int index = 0)
    {
        open(menu_route_setup, row);
        press(KEY_PUSH);
        if (g_current_screen != scr_route_select)
            return;
        for (int i = 0; i < index; i++)
            press(KEY_PLUS);
        press(KEY_PUSH);
    }

    // The lists whose push deletes or removes the record of its row: DELETE WAYPOINT and REMOVE
    // WPT FROM ROUTE, each with the file it pages through and the screen it shows.
    struct List {
        const char *file;
        void (*open_list)();
        ScreenFn screen;
    };
    static const std::vector<List> &deleting_lists()
    {
        static const std::vector<List> lists = {
            {"WAYPOINT.EWD",
             [] {
                 open(menu_waypoint_setup, WPT_MODE_DELETE);
                 press(KEY_PUSH);
             },
             menu_waypoint_list},
            {"TRIP.ERT", [] { choose_route(ROUTE_MODE_REMOVE); }, menu_route_edit},
        };
        return lists;
    }

    // The operations that read a card file before they write one, each from WAYPOINT SETUP or
    // ROUTE SETUP as the pilot goes, and the file whose calls fail under it.
    struct Operation {
        const char *name;
        const char *file;
        std::function<void()> run;
    };
    static const Operation &operation(const std::string &name)
    {
        for (const Operation &op : operations())
            if (op.name == name)
                return op;
        throw std::invalid_argument(name);
    }
    static const std::vector<Operation> &operations()
    {
        static const std::vector<Operation> ops = {
            {"waypoint NEW", "WAYPOINT.EWD",
             [] {
                 open(menu_waypoint_setup, 0);
                 press(KEY_PUSH);
                 press(KEY_SOFT3);
             }},
            {"waypoint MARK", "WAYPOINT.EWD",
             [] {
                 nav_wpt_edit_here(WPT_MODE_MARK);
                 press(KEY_SOFT3);
             }},
            {"waypoint EDIT", "WAYPOINT.EWD",
             [] {
                 open(menu_waypoint_setup, WPT_MODE_EDIT);
                 press(KEY_PUSH);
                 if (g_current_screen != menu_waypoint_list)
                     return;
                 press(KEY_PUSH);
                 press(KEY_SOFT3);
             }},
            {"waypoint DELETE", "WAYPOINT.EWD",
             [] {
                 open(menu_waypoint_setup, WPT_MODE_DELETE);
                 press(KEY_PUSH);
                 if (g_current_screen == menu_waypoint_list)
                     press(KEY_PUSH);
             }},
            {"route ADD", "TRIP.ERT",
             [] {
                 choose_route(ROUTE_MODE_ADD);
                 if (g_current_screen != scr_waypoint_select)
                     return;
                 press(KEY_PUSH);   // HOME
                 if (g_current_screen == menu_route_edit)
                     press(KEY_PUSH);   // after R0
             }},
            {"route ADD to an empty route", "ZERO.ERT",
             [] {
                 choose_route(ROUTE_MODE_ADD, 1);
                 if (g_current_screen == scr_waypoint_select)
                     press(KEY_PUSH);   // HOME, the route's first waypoint
             }},
            {"route REMOVE", "TRIP.ERT",
             [] {
                 choose_route(ROUTE_MODE_REMOVE);
                 if (g_current_screen == menu_route_edit)
                     press(KEY_PUSH);   // R0
             }},
            {"route rename", "TRIP.ERT",
             [] {
                 choose_route(ROUTE_MODE_RENAME);
                 if (g_current_screen == menu_route_edit_name)
                     press(KEY_SOFT3);
             }},
            {"route DELETE", "TRIP.ERT", [] { choose_route(ROUTE_MODE_DELETE); }},
        };
        return ops;
    }
};

TEST_F(CardReadFaultsTest, OneFailedCallGivesDoneWithEveryRecordOrFileErrorWithTheCardAsItWas)
{
    const CardCall calls[] = {CardCall::open, CardCall::length, CardCall::seek, CardCall::read};
    const char *call_names[] = {"open", "length", "seek", "read"};
    for (const Operation &op : operations()) {
        put_sample();
        const Card before = card();
        op.run();
        close_all();
        ASSERT_EQ(g_current_screen, scr_msg_done) << op.name << " works on a sound card";
        const Card done = card();

        for (int c = 0; c < 4; c++) {
            // Calls counted: opens, seeks and lengths a few, reads a byte each.
            for (int after : {0, 1, 2, 3, 4, 5, 47, 48, 95, 96, 143, 144, 145, 191, 192, 240}) {
                SCOPED_TRACE(std::string(op.name) + ", " + call_names[c] + " of " + op.file + " fails after " +
                             std::to_string(after));
                put_sample();
                card_fail_call(op.file, calls[c], EIO, after);
                op.run();
                close_all();
                card_fail_calls_clear();
                if (g_current_screen == scr_msg_done)
                    EXPECT_EQ(card(), done);
                else
                    EXPECT_EQ(card(), before);
            }
        }
    }
}

// The failures the pilot must be told of, one row each: the card byte for byte as it was.
TEST_F(CardReadFaultsTest, AFileTheCardCannotOpenOrMeasureIsAFileError)
{
    struct Case {
        const char *op;
        CardCall call;
        int after;
    };
    const Case cases[] = {
        {"waypoint NEW", CardCall::open, 0},      {"waypoint NEW", CardCall::length, 0},
        {"waypoint MARK", CardCall::open, 0},     {"waypoint EDIT", CardCall::open, 0},
        {"waypoint DELETE", CardCall::open, 0},   {"route ADD", CardCall::length, 0},
        {"route ADD", CardCall::open, 0},         {"route ADD", CardCall::read, 0},
        {"route ADD to an empty route", CardCall::open, 0},
        {"route ADD to an empty route", CardCall::open, 1},
        {"route ADD to an empty route", CardCall::length, 0},
        {"route REMOVE", CardCall::open, 0},      {"route REMOVE", CardCall::read, 0},
        {"route rename", CardCall::open, 0},      {"route DELETE", CardCall::open, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.op) + ", call " + std::to_string(int(c.call)));
        const Operation &op = operation(c.op);
        put_sample();
        const Card before = card();
        card_fail_call(op.file, c.call, EIO, c.after);
        op.run();
        close_all();
        card_fail_calls_clear();
        EXPECT_EQ(g_current_screen, scr_msg_file_error);
        EXPECT_EQ(card(), before);
    }
}

TEST_F(CardReadFaultsTest, AWaypointFileThatIsNotThereIsMadeWithTheNewRecord)
{
    clear();
    operation("waypoint NEW").run();
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(file("WAYPOINT.EWD").size(), sizeof(WaypointRecord));
}

// A route that has gone between the list and the push leaves the screen as it is; only a card
// that cannot tell is an error.
TEST_F(CardReadFaultsTest, ARouteThatHasGoneLeavesTheListAsItIs)
{
    for (uint8_t row : {uint8_t(ROUTE_MODE_RENAME), uint8_t(ROUTE_MODE_DELETE)}) {
        SCOPED_TRACE(row);
        put_sample();
        open(menu_route_setup, row);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, scr_route_select);
        if (row == ROUTE_MODE_RENAME)
            press(KEY_PUSH);   // the name entry
        std::filesystem::remove(dir_ / "TRIP.ERT");
        const Card before = card();
        press(row == ROUTE_MODE_RENAME ? KEY_SOFT3 : KEY_PUSH);
        EXPECT_EQ(g_current_screen, row == ROUTE_MODE_RENAME ? menu_route_edit_name : scr_route_select);
        EXPECT_EQ(card(), before);
    }
}

// Twelve records: the list's second page starts at record 11, and its load fails. Before it the
// stream was set to the start twice (the count, the first page) and read 12 records, the end and
// 11 records: 1105 bytes. Neither DELETE WAYPOINT nor REMOVE WPT FROM ROUTE then acts on the
// row the pilot was not shown.
TEST_F(CardReadFaultsTest, ARowThatWasNotLoadedIsNeverDeletedNorRemoved)
{
    struct PageFault {
        CardCall call;
        int after;
    };
    const PageFault faults[] = {{CardCall::seek, 2}, {CardCall::read, 12 * 48 + 1 + 11 * 48}};
    for (const List &list : deleting_lists()) {
        for (const PageFault c : faults) {
            SCOPED_TRACE(std::string(list.file) + ", call " + std::to_string(int(c.call)));
            clear();
            put_file(list.file, records({"W0", "W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9", "W10", "W11"}));
            const Card before = card();
            card_fail_call(list.file, c.call, EIO, c.after, 100);
            list.open_list();
            ASSERT_EQ(g_current_screen, list.screen);
            ASSERT_EQ(g_wpt_page_rows, 11);
            press(KEY_SOFT4);   // page down to record 11
            EXPECT_EQ(g_wpt_page_rows, 0);
            press(KEY_PUSH);
            EXPECT_EQ(g_current_screen, list.screen);
            close_all();
            card_fail_calls_clear();
            EXPECT_EQ(card(), before);
        }
    }
}

// The same with a read that fails once and then goes through again, where a load that carried
// on past the failed row would differ from one that stops: the rows after it would show one place
// up (the failed read took nothing from the stream), so the push would act on the record below
// the one the row showed. The page ends at the failed row instead, and every row it shows is the
// record at its place.
TEST_F(CardReadFaultsTest, APageEndsAtARowItCouldNotReadThoughTheNextReadsGoThrough)
{
    const std::vector<char> all = records({"W0", "W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9", "W10", "W11"});
    const auto name_of = [](const WaypointRecord &r) {
        char text[WPT_NAME_SIZE + 1];
        nav_wpt_name(r, text);
        return std::string(text);
    };
    for (const List &list : deleting_lists()) {
        // The second page's rows 2 and 5 (records W3 and W6); its reads follow the 1105 bytes of
        // the count and the first page.
        for (int row : {2, 5}) {
            SCOPED_TRACE(std::string(list.file) + ", page row " + std::to_string(row));
            clear();
            put_file(list.file, all);
            card_fail_call(list.file, CardCall::read, EIO, 12 * 48 + 1 + 11 * 48 + row * 48, 1);
            list.open_list();
            ASSERT_EQ(g_current_screen, list.screen);
            press(KEY_SOFT4);   // page down: the cursor on record 11, the page from record 1
            for (int slot = 0; slot < g_wpt_page_rows; slot++)
                EXPECT_EQ(name_of(g_wpt_page[slot]), "W" + std::to_string(g_menu_top + slot)) << "slot " << slot;
            const int slot = nav_wpt_page_slot();
            const std::string shown = slot >= 0 ? name_of(g_wpt_page[slot]) : "";
            press(KEY_PUSH);
            close_all();
            card_fail_calls_clear();
            // Whatever the push did, it did to the record the row showed.
            std::vector<char> expected = all;
            if (g_current_screen == scr_msg_done) {
                ASSERT_FALSE(shown.empty()) << "a row that was not shown was acted on";
                const long at = std::stol(shown.substr(1)) * long(sizeof(WaypointRecord));
                expected.erase(expected.begin() + at, expected.begin() + at + long(sizeof(WaypointRecord)));
            }
            EXPECT_EQ(file(list.file), expected);
        }
    }
}

TEST_F(CardReadFaultsTest, AGotoRowThatCannotBeReadIsNotShownNorFlownTo)
{
    // A read that keeps failing, and one that fails once: the page ends at the row either way.
    for (int times : {100, 1}) {
        SCOPED_TRACE(times);
        clear();
        put_file("WAYPOINT.EWD", records({"HOME", "NEAR", "FAR"}));
        std::memset(g_wpt_page, 0, sizeof g_wpt_page);
        g_goto_active = 0;
        // The scan reads three records and the end (145 bytes), the page the first row; the second
        // row's read fails.
        card_fail_call("WAYPOINT.EWD", CardCall::read, EIO, 3 * 48 + 1 + 48, times);
        nav_goto_list_open(scr_main_display);
        ASSERT_EQ(g_nearest_count, 3u);
        EXPECT_EQ(g_wpt_page_rows, 1);
        press(KEY_PLUS);
        press(KEY_PUSH);
        EXPECT_EQ(g_goto_active, 0) << "no GOTO to a record that was not read";
        EXPECT_EQ(g_current_screen, scr_waypoint_select);
        close_all();
        card_fail_calls_clear();
    }
}

TEST_F(CardReadFaultsTest, ARouteWhoseDestinationCannotBeReadIsNotStarted)
{
    put_sample();
    g_goto_active = 0;
    g_route_edit_mode = ROUTE_MODE_START;
    scr_route_scan();
    ASSERT_EQ(g_current_screen, scr_route_select);
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, scr_route_start_dir);
    // The totals seek to the start and read the route's three records and its end (145 bytes);
    // then the destination's seek or read fails.
    struct Case {
        CardCall call;
        int after;
    };
    for (const Case c : {Case{CardCall::seek, 1}, Case{CardCall::read, 3 * 48 + 1}}) {
        SCOPED_TRACE(int(c.call));
        g_current_screen = scr_route_start_dir;
        card_fail_call("TRIP.ERT", c.call, EIO, c.after, 100);
        press(KEY_PUSH);
        card_fail_calls_clear();
        EXPECT_EQ(g_route_active, 0);
        EXPECT_EQ(g_goto_active, 0);
        EXPECT_EQ(g_current_screen, scr_msg_file_error);
        EXPECT_EQ(g_return_screen, scr_main_display);
    }
}

} // namespace
