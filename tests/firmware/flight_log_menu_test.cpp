// FLIGHT LOG, DISPLAY SETUP and DATA RECORDING SETUP: rows, stepping and the card actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/card.h"
#include "menus/display_setup.h"
#include "menus/flight_log_menu.h"
#include "menus/menu_framework.h"
#include "menus/recording_setup.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace fs = std::filesystem;

namespace {

// Menu fixture with the card mounted. press first makes the given page current, so each call
// exercises that page's handler whatever screen the previous key left behind.
class SetupPagesTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // Tests that need the card out clear this flag themselves.
        g_sd_card_mounted = 1;
    }

    static void press(ScreenFn page, uint8_t key)
    {
        g_current_screen = page;
        MenuTest::press(key);
    }
};

TEST_F(SetupPagesTest, FlightLogCursorWrapsOverSixOrEightRows)
{
    struct Case { uint8_t automatic, from, key, to; };
    // With flight_detect_auto 0 the cursor wraps over rows 0–5, and with 1 over rows 0–7, so plus
    // on row 5 reaches row 6 only in automatic mode.
    const Case cases[] = {
        {0, 0, KEY_MINUS, 5}, {0, 5, KEY_PLUS, 0}, {1, 0, KEY_MINUS, 7}, {1, 7, KEY_PLUS, 0}, {1, 5, KEY_PLUS, 6},
    };
    for (auto c : cases) {
        g_settings.flight_detect_auto = c.automatic;
        g_menu_pos = c.from;
        press(menu_flight_log, c.key);
        EXPECT_EQ(g_menu_pos, c.to) << "automatic " << int(c.automatic) << " from " << int(c.from);
    }
}

TEST_F(SetupPagesTest, FlightLogValuesStepAndWrapAtTheirEnds)
{
    enum Field { PILOT, RPM, ASI, DETECT };
    struct Case { const char *what; Field field; uint8_t row; uint32_t start; uint16_t step; uint8_t key; uint32_t want; };
    // Each value wraps at its ends. Pilot runs 0..255. RPM runs 100..99000 in tens times the step,
    // so step 10 moves 100. ASI runs 10..250, and an overshoot jumps to the far end, so 245 + 10
    // gives 10, not 250. Detection toggles.
    const Case cases[] = {
        {"pilot 255 and '+' gives 0", PILOT, 4, 255, 1, KEY_PLUS, 0},
        {"pilot 0 and '-' gives 255", PILOT, 4, 0, 1, KEY_MINUS, 255},
        {"RPM moves in tens", RPM, 6, 1000, 1, KEY_PLUS, 1010},
        {"RPM at step X100", RPM, 6, 1000, 10, KEY_MINUS, 900},
        {"RPM past 99000 gives 100", RPM, 6, 99000, 1, KEY_PLUS, 100},
        {"RPM below 100 gives 99000", RPM, 6, 100, 1, KEY_MINUS, 99000},
        {"ASI 245 with step 10 and '+' gives 10", ASI, 7, 245, 10, KEY_PLUS, 10},
        {"ASI below 10 gives 250", ASI, 7, 10, 1, KEY_MINUS, 250},
        {"ASI moves by one", ASI, 7, 30, 1, KEY_PLUS, 31},
        {"detection toggles on either key", DETECT, 5, 1, 1, KEY_MINUS, 0},
    };
    for (const auto &c : cases) {
        // Automatic mode is on so rows 6 and 7 exist; the start value goes into all three fields
        // because only the case's field is read back.
        g_settings.flight_detect_auto = 1;
        g_settings.pilot_number = uint8_t(c.start);
        g_settings.flight_detect_rpm = c.start;
        g_settings.flight_detect_asi = uint16_t(c.start);
        if (c.field == DETECT)
            g_settings.flight_detect_auto = uint8_t(c.start);
        g_menu_pos = c.row;
        g_menu_step = c.step;
        // With edit on, keys change the value instead of moving the cursor, which the check on
        // g_menu_pos confirms.
        g_menu_edit = 1;
        press(menu_flight_log, c.key);
        uint32_t got = c.field == PILOT ? g_settings.pilot_number
                     : c.field == RPM   ? g_settings.flight_detect_rpm
                     : c.field == ASI   ? g_settings.flight_detect_asi
                                        : g_settings.flight_detect_auto;
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(g_menu_pos, c.row) << c.what;
    }
}

TEST_F(SetupPagesTest, FlightLogExportsAskForTheCardWhenItIsOut)
{
    // Rows 0 and 1 are the two exports.
    for (uint8_t row : {0, 1}) {
        g_sd_card_mounted = 0;
        g_menu_pos = row;
        g_menu_edit = 1;
        // With the card out, push goes to the insert-card message, which returns to this page on
        // the same row with editing off.
        press(menu_flight_log, KEY_PUSH);
        EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card) << "row " << int(row);
        EXPECT_EQ(g_return_screen, menu_flight_log);
        EXPECT_EQ(g_menu_pos, row);
        EXPECT_EQ(g_menu_edit, 0);

        g_sd_card_mounted = 1;
        press(menu_flight_log, KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_flight_log) << "nothing to export: the page stays";
    }
}

TEST_F(SetupPagesTest, FlightLogViewStopsAtItsFirstAndLastEntry)
{
    // The view offset is held between 0 and 199: three plus presses from 198 stop at 199, and
    // three minus presses from 1 stop at 0.
    g_log_view_offset = 198;
    for (int i = 0; i < 3; i++)
        press(menu_flight_log_view, KEY_PLUS);
    EXPECT_EQ(g_log_view_offset, 199);
    g_log_view_offset = 1;
    for (int i = 0; i < 3; i++)
        press(menu_flight_log_view, KEY_MINUS);
    EXPECT_EQ(g_log_view_offset, 0);
}

TEST_F(SetupPagesTest, DisplaySetupTogglesEachPageButNeverTheElectricalPage)
{
    // Rows 0–7 map to page_enabled indices with 6 skipped; index 6 must keep its value whether it
    // starts at 0 or 1.
    const uint8_t pages[] = {0, 1, 2, 3, 4, 5, 7, 8};
    for (uint8_t elec : {0, 1}) {
        g_settings.page_enabled[6] = elec;
        for (uint8_t row = 0; row < 8; row++) {
            uint8_t before = g_settings.page_enabled[pages[row]];
            g_menu_pos = row;
            g_menu_edit = 1;
            // Alternate keys show that both plus and minus toggle.
            press(menu_display_setup, row % 2 ? KEY_PLUS : KEY_MINUS);
            EXPECT_EQ(g_settings.page_enabled[pages[row]], before ? 0 : 1) << "row " << int(row);
            EXPECT_EQ(g_settings.page_enabled[6], elec) << "row " << int(row);
        }
    }
    // Out of edit, minus on row 0 wraps to row 7, the last of the eight.
    g_menu_edit = 0;
    g_menu_pos = 0;
    press(menu_display_setup, KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 7);
}

TEST_F(SetupPagesTest, DataRecordingRowsFollowTheRecordingSwitch)
{
    struct Case { uint8_t enabled, from, key, to; };
    // With recording off the cursor wraps over rows 0–1, and with it on over rows 0–4.
    const Case cases[] = {{0, 0, KEY_MINUS, 1}, {0, 1, KEY_PLUS, 0}, {1, 0, KEY_MINUS, 4}, {1, 4, KEY_PLUS, 0}};
    for (auto c : cases) {
        g_settings.rec_enabled = c.enabled;
        g_menu_pos = c.from;
        press(menu_data_rec_setup, c.key);
        EXPECT_EQ(g_menu_pos, c.to) << "recording " << int(c.enabled) << " from " << int(c.from);
    }
}

TEST_F(SetupPagesTest, FreeSpaceShowsOnlyWithTheCard)
{
    // Any lit pixel in x 0..199, y 230..247 counts as the free-space line being shown.
    auto free_space_lit = [] {
        for (int y = 230; y < 248; y++)
            for (int x = 0; x < 200; x++)
                if (at(x, y))
                    return true;
        return false;
    };
    g_rec_free_space = 77;
    // rec_clear_status zeroes the free space; the page still lights the band while the card is
    // mounted and leaves it blank once the card is out.
    rec_clear_status();
    EXPECT_EQ(g_rec_free_space, 0u);
    menu_data_rec_setup();
    EXPECT_TRUE(free_space_lit());
    g_sd_card_mounted = 0;
    menu_data_rec_setup();
    EXPECT_FALSE(free_space_lit());
}

// Runs the setup-page tests against the card folder dir_, which the tests inspect with
// std::filesystem.
class RecordingFileTest : public ScratchCardTest<SetupPagesTest> {
protected:

    // Opens the confirmation from row 0, turns to the answer and pushes.
    void confirm(bool yes)
    {
        // Row 0 is the create action, which opens the confirmation.
        g_menu_pos = 0;
        press(menu_data_rec_setup, KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_data_rec_create_confirm);
        // KEY_PLUS turns the answer to yes; pushing without it answers no.
        if (yes)
            press(menu_data_rec_create_confirm, KEY_PLUS);
        press(menu_data_rec_create_confirm, KEY_PUSH);
    }
};

TEST_F(RecordingFileTest, CreateAsksFirstAndReportsWhatHappened)
{
    // No returns to the setup page and leaves the folder empty.
    confirm(false);
    EXPECT_EQ(g_current_screen, menu_data_rec_setup);
    EXPECT_TRUE(fs::is_empty(dir_)) << "NO creates nothing";

    // Yes creates exactly one file and shows DONE, returning to row 0 of the setup page.
    confirm(true);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_return_screen, menu_data_rec_setup);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // A root inside a missing folder makes creation fail, which must show the file error.
    card_set_root((dir_ / "gone").string());
    confirm(true);
    EXPECT_EQ(g_current_screen, scr_msg_file_error) << "a file that cannot be made is not DONE";

    card_set_root(dir_.string());
    g_menu_pos = 0;
    press(menu_data_rec_setup, KEY_PUSH);
    g_sd_card_mounted = 0;   // the card comes out while the question shows
    press(menu_data_rec_create_confirm, KEY_PLUS);
    press(menu_data_rec_create_confirm, KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card);
    EXPECT_EQ(g_return_screen, menu_data_rec_setup);

    // With the card still out, push on row 0 asks for the card at once instead of opening the
    // confirmation.
    g_menu_pos = 0;
    press(menu_data_rec_setup, KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card);
    EXPECT_EQ(g_return_screen, menu_data_rec_setup);
}

TEST_F(RecordingFileTest, CreateIsDoneOnlyOnceTheFileAndTheFolderAreOnTheCard)
{
    // A failing file sync and a failing folder sync each give the file error instead of DONE.
    for (CardSync failing : {CardSync::files, CardSync::folders}) {
        SCOPED_TRACE(failing == CardSync::files ? "file syncs fail" : "folder syncs fail");
        clear();
        card_fail_syncs(failing);
        confirm(true);
        EXPECT_EQ(g_current_screen, scr_msg_file_error);
        EXPECT_EQ(g_return_screen, menu_data_rec_setup);
        EXPECT_EQ(g_menu_pos, 0);
    }

    // An earlier recording is erased: the emptied file and the folder synced before DONE.
    card_fail_syncs(CardSync::none);
    clear();
    // A 100-byte recording already on the card must be emptied to 0 bytes, remaining the only
    // file.
    put_file("RECORD.DAT", std::vector<char>(100, 'r'));
    // Counts taken before, so only syncs made by the creation are compared.
    const long files = card_syncs(CardSync::files), folders = card_syncs(CardSync::folders);
    confirm(true);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_GT(card_syncs(CardSync::files), files) << "the file synced";
    EXPECT_GT(card_syncs(CardSync::folders), folders) << "the folder synced";
    EXPECT_EQ(names(), std::vector<std::string>{"RECORD.DAT"});
    EXPECT_EQ(file("RECORD.DAT").size(), 0u);
}

} // namespace
