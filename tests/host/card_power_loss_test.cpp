// Saves cut short by a power loss: the settings file, the waypoint file and a route, each cut
// after every one of its card operations in turn, then the unit switched on again on that card,
// and a route's rename, a new route, a new recording file and a route's removal cut the same
// way; and cards left by the earlier two-step replace, with an aside copy and no original.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "host/core/card.h"
#include "host/core/host.h"
#include "host/headless/script.h"
#include "menus/menu_framework.h"
#include "menus/misc_setup.h"
#include "menus/recording_setup.h"
#include "menus/settings_file.h"
#include "nav/navdb.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "tests/host/card_saves.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

using Bytes = std::vector<char>;
using Names = std::vector<std::string>;

// Every notice of power-on ends on the first key.
void press_a_key(bool)
{
    host_key_click(KEY_SOFT1);
}

const HostFrontEnd kKeyPresser = {nullptr, press_a_key};

class CardPowerLossTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        host_create(&kKeyPresser);
    }
    void TearDown() override
    {
        card_stop_after(-1);
        nav_route_close();
        nav_user_close();
        script_install_front_end();
        CardTest::TearDown();
    }

    // The card as it was before the save: one version of each file the unit rewrites.
    void lay_old_card()
    {
        clear();
        put_file("SETTINGS.VQ", Bytes(SETTINGS_SIZE, 0x55));
        put_file("WAYPOINT.EWD", records({"W0", "W1"}));
        put_file("TRIP.ERT", records({"R0", "R1"}));
    }
    void power_on()
    {
        host_power_on();
        ASSERT_EQ(g_key_event, 0);
    }
    // `change` on a card laid by `lay`, the power cut after `k` card operations, then the unit
    // switched on again on that card; true when the change said DONE.
    template <typename Lay, typename Change> bool cut_after(long k, Lay lay, Change change)
    {
        lay();
        card_stop_after(k);
        const bool done = change();
        card_stop_after(-1);
        power_on();
        return done;
    }
};

TEST_F(CardPowerLossTest, ASaveCutAtAnyStepLeavesTheWholeOldOrTheWholeNewFile)
{
    const Names files = {"SETTINGS.VQ", "TRIP.ERT", "WAYPOINT.EWD"};
    for (const Save &s : kSaves) {
        lay_old_card();
        const Bytes old_file = file(s.file);
        card_stop_after(-1);
        ASSERT_TRUE(s.run()) << s.what;
        const long steps = card_operations();
        const Bytes new_file = file(s.file);
        ASSERT_NE(new_file, old_file) << s.what;

        for (long k = 0; k <= steps; k++) {
            SCOPED_TRACE(std::string(s.what) + " cut after " + std::to_string(k) + " card operations");
            const bool done = cut_after(k, [this] { lay_old_card(); }, s.run);

            for (const auto &name : files)
                ASSERT_TRUE(exists(name)) << name;
            const Bytes now = file(s.file);
            EXPECT_TRUE(now == old_file || now == new_file);
            EXPECT_EQ(now, done ? new_file : old_file) << "DONE only once the new file is in place";
            // Whatever the cut left over is no route.
            ASSERT_TRUE(nav_route_scan_folder());
            EXPECT_EQ(g_route_file_count, 1);

            // The next save of the same file clears what the cut left over.
            ASSERT_TRUE(s.run());
            EXPECT_EQ(names(), files);
        }
    }
}

TEST_F(CardPowerLossTest, ARenameCutAtAnyStepLeavesTheRouteWholeUnderOneOfItsNames)
{
    // EDIT ROUTE NAME saved with the entry HOME0000 for the listed TRIP.ERT.
    const auto rename = [] {
        g_current_screen = menu_route_edit_name;
        std::snprintf(g_route_name, sizeof g_route_name, "%s", "HOME0000");
        std::snprintf(g_route_old_path, sizeof g_route_old_path, "%s", "TRIP.ERT");
        nav_route_rename();
        return g_current_screen == scr_msg_done;
    };
    const Bytes route = records({"R0", "R1"});
    for (bool refused : {false, true}) {
        card_refuse_noreplace(refused);
        lay_old_card();
        card_stop_after(-1);
        ASSERT_TRUE(rename());
        const long steps = card_operations();

        for (long k = 0; k <= steps; k++) {
            SCOPED_TRACE(std::string(refused ? "no-replace flag refused, " : "") + "cut after " +
                         std::to_string(k) + " card operations");
            const bool done = cut_after(k, [this] { lay_old_card(); }, rename);

            ASSERT_TRUE(nav_route_scan_folder());
            EXPECT_EQ(g_route_file_count, 1);
            EXPECT_EQ(names().size(), 3u);
            const bool renamed = exists("HOME0000.ERT");
            EXPECT_NE(renamed, exists("TRIP.ERT"));
            EXPECT_EQ(file(renamed ? "HOME0000.ERT" : "TRIP.ERT"), route);
            // A cut before the folder is synced leaves the new name not known to be kept.
            EXPECT_EQ(done, k == steps) << "DONE only once the new name is on the card";
            if (done) {
                EXPECT_TRUE(renamed);
            }
        }
    }
}

// A file made or removed from the screens: NEW ROUTE, CREATE REC FILE over an earlier recording,
// DELETE ROUTE. Each is cut after every one of its card operations in turn; DONE shows only when
// none was cut, the last being the sync of the folder that names the change.
TEST_F(CardPowerLossTest, ANewFileOrARemovalCutAtAnyStepIsDoneOnlyOnceItIsOnTheCard)
{
    struct Change {
        const char *what;
        const char *file;   // the file it makes (emptied) or removes
        bool makes;
        bool (*run)();      // true when it says DONE
    };
    const Change changes[] = {
        {"new route", "ROUTE000.ERT", true,
         [] {
             g_current_screen = menu_route_new_name;
             std::snprintf(g_route_name, sizeof g_route_name, "%s", "ROUTE000");
             g_menu_pos = 0;
             g_key_event = KEY_SOFT3;
             menu_route_new_name();
             return g_current_screen == scr_msg_done;
         }},
        {"new recording file", "RECORD.DAT", true,
         [] {
             g_current_screen = menu_data_rec_create_confirm;
             menu_data_rec_create();
             return g_current_screen == scr_msg_done;
         }},
        {"route removed", "TRIP.ERT", false,
         [] {
             g_route_edit_mode = ROUTE_MODE_DELETE;
             std::memset(g_route_list_names, 0, sizeof g_route_list_names);
             std::snprintf(g_route_list_names[0], sizeof g_route_list_names[0], "%s", "TRIP.ERT");
             g_route_file_count = 1;
             g_menu_pos = 0;
             g_current_screen = scr_route_select;
             g_key_event = KEY_PUSH;
             scr_route_select();
             return g_current_screen == scr_msg_done;
         }},
    };
    const Bytes recording(100, 'r');
    const auto lay_card = [&] {
        lay_old_card();
        put_file("RECORD.DAT", recording);
    };
    lay_card();
    const Names old_names = names();
    std::vector<Bytes> old_files;
    for (const auto &name : old_names)
        old_files.push_back(file(name));
    const auto was_there = [&](const std::string &name) {
        return std::find(old_names.begin(), old_names.end(), name) != old_names.end();
    };
    const auto old_file = [&](const std::string &name) {
        return old_files[size_t(std::find(old_names.begin(), old_names.end(), name) - old_names.begin())];
    };

    for (const Change &c : changes) {
        lay_card();
        card_stop_after(-1);
        ASSERT_TRUE(c.run()) << c.what;
        const long steps = card_operations();

        for (long k = 0; k <= steps; k++) {
            SCOPED_TRACE(std::string(c.what) + " cut after " + std::to_string(k) + " card operations");
            const bool done = cut_after(k, lay_card, c.run);

            EXPECT_EQ(done, k == steps) << "DONE only once every step, the folder's sync the last, is made";
            // The file is as it was or as the change leaves it; after DONE as the change leaves it.
            const bool there = exists(c.file);
            if (there) {
                const Bytes now = file(c.file);
                const bool changed = c.makes && now.empty();
                EXPECT_TRUE(changed || (was_there(c.file) && now == old_file(c.file))) << "whole, old or new";
                if (done) {
                    EXPECT_TRUE(changed);
                }
            } else {
                EXPECT_FALSE(c.makes && (done || was_there(c.file))) << "a file made is there after DONE, and one emptied never goes";
            }
            // Nothing else on the card changes.
            for (size_t i = 0; i < old_names.size(); i++) {
                if (old_names[i] == c.file)
                    continue;
                ASSERT_TRUE(exists(old_names[i])) << old_names[i];
                EXPECT_EQ(file(old_names[i]), old_files[i]) << old_names[i];
            }
        }
    }
}

TEST_F(CardPowerLossTest, PowerOnGivesAnAsideCopyOfTheEarlierReplaceBackItsName)
{
    struct File { const char *name; char fill; };
    struct Case { const char *what; std::vector<File> before, after; };
    const Case cases[] = {
        {"settings set aside, copy not yet in place", {{"SETTINGS.OLD", 'o'}, {"SETTINGS.TMP", 'n'}},
         {{"SETTINGS.TMP", 'n'}, {"SETTINGS.VQ", 'o'}}},
        {"settings in place, aside copy not yet removed", {{"SETTINGS.OLD", 'o'}, {"SETTINGS.VQ", 'n'}},
         {{"SETTINGS.OLD", 'o'}, {"SETTINGS.VQ", 'n'}}},
        {"original in another letter case", {{"SETTINGS.OLD", 'o'}, {"settings.vq", 'n'}},
         {{"SETTINGS.OLD", 'o'}, {"settings.vq", 'n'}}},
        {"waypoints set aside", {{"REPLACED.TMP", 'o'}, {"TEMP.EWD", 'n'}},
         {{"TEMP.EWD", 'n'}, {"WAYPOINT.EWD", 'o'}}},
        // With the waypoint file there, the shared aside copy may be the last copy of a route
        // whose name is lost: it stays on the card.
        {"waypoint file there", {{"REPLACED.TMP", 'o'}, {"WAYPOINT.EWD", 'n'}},
         {{"REPLACED.TMP", 'o'}, {"WAYPOINT.EWD", 'n'}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        for (const File &f : c.before)
            put_file(f.name, Bytes(96, f.fill));
        power_on();
        Names expected;
        for (const File &f : c.after) {
            expected.push_back(f.name);
            EXPECT_EQ(file(f.name), Bytes(96, f.fill)) << f.name;
        }
        EXPECT_EQ(names(), expected);
    }
}

// A waypoint file left set aside whose restore at power-on failed: the next waypoint save gives
// it back before it makes a file of that name, which would hide it for good; a save that cannot
// give it back is a FILE ERROR with the card as it was.
TEST_F(CardPowerLossTest, AWaypointSaveGivesAnAsideCopyBackBeforeItMakesTheFile)
{
    struct Case {
        const char *what;
        CardCall call;   // the call on the aside copy that fails
        int times;       // at power-on, then at the save
        bool done;
    };
    const Case cases[] = {
        {"its rename fails once, at power-on", CardCall::rename, 1, true},
        {"its rename fails at power-on and at the save", CardCall::rename, 2, false},
        {"it cannot be opened at power-on nor at the save", CardCall::open, 2, false},
    };
    const Bytes old_records = records({"W0", "W1", "W2"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        put_file("REPLACED.TMP", old_records);
        card_fail_call("REPLACED.TMP", c.call, EIO, 0, c.times);
        power_on();
        ASSERT_EQ(names(), Names{"REPLACED.TMP"}) << "the restore at power-on failed";

        const bool done = kSaves[1].run();
        card_fail_calls_clear();
        EXPECT_EQ(done, c.done);
        if (done) {
            EXPECT_EQ(names(), Names{"WAYPOINT.EWD"});
            Bytes with_new = old_records;
            const char *added = reinterpret_cast<const char *>(&g_wpt_record);
            with_new.insert(with_new.end(), added, added + sizeof g_wpt_record);
            EXPECT_EQ(file("WAYPOINT.EWD"), with_new) << "every old record, then the new one";
        } else {
            EXPECT_EQ(names(), Names{"REPLACED.TMP"});
            EXPECT_EQ(file("REPLACED.TMP"), old_records);
        }
    }
}

TEST_F(CardPowerLossTest, TheNextSettingsSaveRemovesTheEarlierAsideAndTemporaryCopies)
{
    put_file("SETTINGS.OLD", Bytes(SETTINGS_SIZE, 'o'));
    put_file("SETTINGS.TMP", Bytes(100, 'n'));
    put_file("SETTINGS.VQ", Bytes(SETTINGS_SIZE, 'v'));
    ASSERT_TRUE(kSaves[0].run());
    EXPECT_EQ(names(), Names{"SETTINGS.VQ"});
    Bytes record(SETTINGS_SIZE);
    std::memcpy(record.data(), &g_settings, SETTINGS_SIZE);
    EXPECT_EQ(file("SETTINGS.VQ"), record);
}

} // namespace
