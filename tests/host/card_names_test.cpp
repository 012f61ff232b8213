// Card names under every locale: the card folds ASCII letters only, so that under a Turkish
// locale, where "i" and "I" are not one letter to the C library, the unit finds and sorts its
// files as under "C"; and of names that differ only in letter case, which a folder on the PC
// can hold and a FAT card cannot, the one asked for exactly is the one acted on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "display/screen.h"
#include "gfx/draw.h"
#include "menus/settings_file.h"
#include "nav/infopages.h"
#include "nav/navdb.h"
#include "nav/route_files.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "tests/turkish_locale.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
// Every file of the card, by its path below the card folder, with its bytes.
using Files = std::map<std::string, std::string>;

class CardNamesTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
    }
    void TearDown() override
    {
        nav_route_close();
        nav_user_close();
        nav_navdata_close();
        g_sd_card_mounted = 1;
        ScratchCardTest::TearDown();
    }

    // Runs `body` once under each locale, each time on an empty card.
    void under_every_locale(const std::function<void()> &body)
    {
        for (const char *name : kLocalesOfNames) {
            SCOPED_TRACE(std::string("locale ") + name);
            ProgramLocale locale(name);
            ASSERT_TRUE(locale.in_force()) << name << " was not built under " << EFIS_TEST_LOCPATH;
            if (std::strcmp(name, "C") != 0) {
                ASSERT_TRUE(ProgramLocale::letters_part()) << name << " is not Turkish";
            }
            wipe();
            body();
        }
    }
    void wipe()
    {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    void put(const std::string &path, const std::string &bytes)
    {
        fs::create_directories((dir_ / path).parent_path());
        std::ofstream(dir_ / path, std::ios::binary) << bytes;
    }
    void put(const std::string &path, const std::vector<char> &bytes) { put(path, std::string(bytes.begin(), bytes.end())); }
    Files files()
    {
        Files all;
        for (const auto &e : fs::recursive_directory_iterator(dir_))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                all[fs::relative(e.path(), dir_).string()] = {std::istreambuf_iterator<char>(in), {}};
            }
        return all;
    }
    // The bytes the unit reads under `unit_path`, or "(none)".
    static std::string read(const char *unit_path)
    {
        FILE *f = hal_card_open(unit_path, "rb");
        if (!f)
            return "(none)";
        std::string bytes;
        for (int c; (c = std::fgetc(f)) != EOF;)
            bytes += char(c);
        std::fclose(f);
        return bytes;
    }
    static Names listing(const char *unit_dir, const char *suffix)
    {
        Names names;
        hal_card_list(unit_dir, suffix, [](const char *n, void *ctx) { static_cast<Names *>(ctx)->push_back(n); }, &names);
        return names;
    }
    // The record names of a waypoint or route file, in file order.
    std::vector<std::string> records_of(const std::string &path)
    {
        const std::string bytes = files()[path];
        return record_names(bytes.data(), bytes.size());
    }
    static void route_setup_row(uint8_t row)
    {
        g_current_screen = menu_route_setup;
        g_menu_pos = row;
        press(KEY_PUSH);
    }
    static void info_list_key(uint8_t key)
    {
        g_key_event = key;
        pop_info_list();
    }
    static Names info_slots()
    {
        Names v;
        for (auto &s : g_infolist_names)
            if (s[0])
                v.emplace_back(s);
        return v;
    }
};

TEST_F(CardNamesTest, ACardWithLowerCaseNamesIsTheUnitsCardUnderEveryLocale)
{
    struct Case { const char *unit_path, *file; };
    const Case cases[] = {
        {"SDCARD\\NAVIDATA.EWD", "navidata.ewd"},
        {"SDCARD\\SETTINGS.VQ", "settings.vq"},
        {"SDCARD\\SPLASH.MIF", "splash.mif"},
        {"SDCARD\\INFOPAGE\\VSPEEDS.MIF", "infopage/vspeeds.mif"},
        {"SDCARD\\CHECKLST\\PREFLIGHT.ECL", "checklst/preflight.ecl"},
        {"sdcard\\waypoint.ewd", "WAYPOINT.EWD"},
    };
    under_every_locale([&] {
        for (const Case &c : cases)
            put(c.file, c.file);
        for (const Case &c : cases)
            EXPECT_EQ(read(c.unit_path), c.file) << c.unit_path;
    });
}

TEST_F(CardNamesTest, ThePilotsLowerCaseWaypointFileIsListedAndAddedTo)
{
    under_every_locale([&] {
        put("waypoint.ewd", records({"HOME", "FIELD", "RIVER"}));
        ASSERT_TRUE(nav_nearest_user());
        EXPECT_EQ(g_wpt_count, 3u) << "VIEW lists the pilot's waypoints";
        nav_user_close();

        // A NEW waypoint joins them in their file; no second file holds it alone.
        ASSERT_TRUE(save_new_waypoint("HILL", "HILL"));
        EXPECT_EQ(names(), Names{"waypoint.ewd"});
        EXPECT_EQ(records_of("waypoint.ewd"), (Names{"HOME", "FIELD", "RIVER", "HILL"}));
    });
}

TEST_F(CardNamesTest, ANewRouteOfANameTakenInAnotherLetterCaseMakesNoSecondFile)
{
    under_every_locale([&] {
        put("RiUTE001.ERT", records({"A", "B"}));
        route_setup_row(ROUTE_MODE_NONE);
        ASSERT_EQ(g_current_screen, menu_route_new_name);
        std::memcpy(g_route_name, "RIUTE001", ROUTE_NAME_LEN);
        press(KEY_SOFT3);
        // As for any route of that name: it is kept as it is.
        EXPECT_EQ(g_current_screen, scr_msg_done);
        EXPECT_EQ(names(), Names{"RiUTE001.ERT"});
        EXPECT_EQ(records_of("RiUTE001.ERT"), (Names{"A", "B"}));
    });
}

TEST_F(CardNamesTest, LowerCaseSettingsAndInfoPagesAreFoundAndListedInOneOrder)
{
    under_every_locale([&] {
        cfg_set_defaults();
        SettingsRecord saved = g_settings;
        saved.latlon_format = 0;
        put("settings.vq", std::string(reinterpret_cast<const char *>(&saved), SETTINGS_SIZE));
        cfg_recall_settings_file();
        EXPECT_EQ(g_current_screen, scr_msg_done);
        EXPECT_EQ(g_settings.latlon_format, 0);
        cfg_set_defaults();

        // Names that a Turkish locale's case rules put in another order.
        for (const char *name : {"ice.mif", "Jet.mif", "HOLD.MIF", "info.mif"})
            put(std::string("infopage/") + name, "");
        g_infolist_kind = INFOLIST_INFO_PAGES;
        sd_infolist_open();
        EXPECT_EQ(g_popup_screen, pop_info_list);
        EXPECT_EQ(info_slots(), (Names{"HOLD.MIF", "ice.mif", "info.mif", "Jet.mif"}));
        g_popup_screen = nullptr;

        // A name lists before the longer names it begins with, and case twins byte by byte.
        wipe();
        const Names order = {"ROUTE1", "Route1", "ROUTE10", "route1b", "ROUTE2"};
        for (const std::string &name : order)
            put(name, "");
        EXPECT_EQ(listing("SDCARD\\", ""), order);
    });
}

TEST_F(CardNamesTest, OfCaseTwinsTheCardActsOnTheOneAskedFor)
{
    // The card before each row: case twins, another route and the scratch copy of a rewrite.
    const Files card = {{"TRIP1.ERT", "upper"}, {"trip1.ert", "lower"}, {"HOME.ERT", "home"}, {"TEMP.ERT", "new"}};
    const auto with = [&](std::initializer_list<std::pair<const std::string, std::string>> changes,
                          std::initializer_list<const char *> gone = {}) {
        Files f = card;
        for (const auto &c : changes)
            f[c.first] = c.second;
        for (const char *g : gone)
            f.erase(g);
        return f;
    };
    struct Case {
        const char *what;
        std::function<int()> op;
        int result;
        Files after;
    };
    const Case cases[] = {
        {"remove the lower-case twin", [] { return hal_card_remove("SDCARD\\trip1.ert"); }, 0, with({}, {"trip1.ert"})},
        {"remove the upper-case twin", [] { return hal_card_remove("SDCARD\\TRIP1.ERT"); }, 0, with({}, {"TRIP1.ERT"})},
        {"empty the lower-case twin", [] { return hal_card_create("SDCARD\\trip1.ert", HAL_CREATE_EMPTY); }, 0,
         with({{"trip1.ert", ""}})},
        {"keep the upper-case twin", [] { return hal_card_create("SDCARD\\TRIP1.ERT", HAL_CREATE_KEEP); }, 0, card},
        {"rename the lower-case twin", [] { return hal_card_rename("SDCARD\\trip1.ert", "SDCARD\\ROUTE2.ERT"); }, 0,
         with({{"ROUTE2.ERT", "lower"}}, {"trip1.ert"})},
        {"rename the upper-case twin", [] { return hal_card_rename("SDCARD\\TRIP1.ERT", "SDCARD\\ROUTE2.ERT"); }, 0,
         with({{"ROUTE2.ERT", "upper"}}, {"TRIP1.ERT"})},
        {"rename onto the lower-case twin", [] { return hal_card_rename("SDCARD\\HOME.ERT", "SDCARD\\trip1.ert"); }, -1,
         card},
        {"rename onto the upper-case twin", [] { return hal_card_rename("SDCARD\\HOME.ERT", "SDCARD\\TRIP1.ERT"); }, -1,
         card},
        {"rename onto a third spelling", [] { return hal_card_rename("SDCARD\\HOME.ERT", "SDCARD\\Trip1.Ert"); }, -1,
         card},
        {"replace the lower-case twin", [] { return hal_card_replace("SDCARD\\TEMP.ERT", "SDCARD\\trip1.ert"); }, 0,
         with({{"trip1.ert", "new"}}, {"TEMP.ERT"})},
        {"replace the upper-case twin", [] { return hal_card_replace("SDCARD\\TEMP.ERT", "SDCARD\\TRIP1.ERT"); }, 0,
         with({{"TRIP1.ERT", "new"}}, {"TEMP.ERT"})},
        // With neither spelling there, the first in listing order, whatever the folder's order.
        {"replace under a third spelling", [] { return hal_card_replace("SDCARD\\temp.ert", "SDCARD\\Trip1.Ert"); }, 0,
         with({{"TRIP1.ERT", "new"}}, {"TEMP.ERT"})},
    };
    under_every_locale([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            wipe();
            for (const auto &[name, bytes] : card)
                put(name, bytes);
            EXPECT_EQ(read("SDCARD\\trip1.ert"), "lower");
            EXPECT_EQ(read("SDCARD\\TRIP1.ERT"), "upper");
            EXPECT_EQ(read("SDCARD\\Trip1.Ert"), "upper");
            EXPECT_EQ(listing("SDCARD\\", "ert"), (Names{"HOME.ERT", "TEMP.ERT", "TRIP1.ERT", "trip1.ert"}));
            EXPECT_EQ(c.op(), c.result);
            EXPECT_EQ(files(), c.after);
        }
    });
}

TEST_F(CardNamesTest, EachListedRowOfCaseTwinsOpensItsOwnFile)
{
    under_every_locale([&] {
        const auto twins = [&] {
            wipe();
            put("TRIP1.ERT", records({"A"}));
            put("trip1.ert", records({"B", "C"}));
        };
        // The route list shows both; its second row is the lower-case one, whatever it does.
        twins();
        g_route_edit_mode = ROUTE_MODE_VIEW;
        route_setup_row(ROUTE_MODE_VIEW);
        ASSERT_EQ(g_current_screen, scr_route_select);
        EXPECT_STREQ(g_route_list_names[0], "TRIP1.ERT");
        EXPECT_STREQ(g_route_list_names[1], "trip1.ert");
        press(KEY_PLUS);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_route_edit);
        EXPECT_EQ(g_route_wpt_count, 2u);
        // REMOVE WPT changes the route that was opened.
        EXPECT_TRUE(nav_route_remove_wpt(0));
        EXPECT_EQ(records_of("trip1.ert"), Names{"C"});
        EXPECT_EQ(records_of("TRIP1.ERT"), Names{"A"});
        nav_route_close();

        twins();
        route_setup_row(ROUTE_MODE_DELETE);
        press(KEY_PLUS);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, scr_msg_done);
        EXPECT_EQ(names(), Names{"TRIP1.ERT"});

        twins();
        route_setup_row(ROUTE_MODE_RENAME);
        press(KEY_PLUS);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_route_edit_name);
        std::memcpy(g_route_name, "HOME0000", ROUTE_NAME_LEN);
        press(KEY_SOFT3);
        EXPECT_EQ(g_current_screen, scr_msg_done);
        EXPECT_EQ(names(), (Names{"HOME0000.ERT", "TRIP1.ERT"}));
        EXPECT_EQ(records_of("HOME0000.ERT"), (Names{"B", "C"}));

        // Checklists and info pages show the file of their row.
        wipe();
        put("CHECKLST/RUN.ECL", "UPPER\n");
        put("CHECKLST/run.ecl", "lower\n");
        g_infolist_kind = INFOLIST_CHECKLISTS;
        sd_infolist_open();
        EXPECT_EQ(info_slots(), (Names{"RUN.ECL", "run.ecl"}));
        info_list_key(KEY_PLUS);
        info_list_key(KEY_PUSH);
        EXPECT_EQ(g_info_display_mode, INFO_SHOWS_CHECKLIST);
        EXPECT_STREQ(g_checklist_lines[0], "lower");
        EXPECT_STREQ(g_settings.doc_file, "SDCARD\\CHECKLST\\run.ecl");
        sd_infolist_open();
        info_list_key(KEY_PUSH);
        EXPECT_STREQ(g_checklist_lines[0], "UPPER");

        // Two pictures of one pixel pair each, colour 252 and colour 7.
        put("INFOPAGE/PAGE.MIF", std::string("\x02\x00\x01\x00\x82\xfc", 6));
        put("INFOPAGE/page.mif", std::string("\x02\x00\x01\x00\x82\x07", 6));
        g_infolist_kind = INFOLIST_INFO_PAGES;
        for (uint8_t row : {1, 0}) {
            sd_infolist_open();
            EXPECT_EQ(info_slots(), (Names{"PAGE.MIF", "page.mif"}));
            if (row == 1)
                info_list_key(KEY_PLUS);
            info_list_key(KEY_PUSH);
            EXPECT_EQ(g_info_display_mode, INFO_SHOWS_PICTURE);
            EXPECT_EQ(g_background[0], row == 1 ? 7 : 252) << "row " << int(row);
        }
        g_popup_screen = nullptr;
        cfg_set_defaults();
    });
}

} // namespace
