/*
 * Checks the EGT, CHT and MAP setup pages through the menu fixture's open, press and turn helpers.
 * It covers how the EGT and CHT channel counts share twelve inputs, how temperature and pressure
 * rows wrap over a range chosen by the unit, how choice rows wrap, which rows exist in which
 * modes, how SOFT3 cycles the step, and where SOFT1 and SOFT2 lead. Settings fields are picked by
 * their offsetof in SettingsRecord and read and written with cfg_field and cfg_set_field, so one
 * case table can cover many fields of the same type.
 */
#include "display/main_display.h"
#include "display/screen.h"
#include "menus/egt_cht_map_setup.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/settings.h"

namespace {

using EgtChtMapSetupTest = MenuTest;

// Row 0 edits the channel count. Raising EGT trims CHT to whatever room is left: 8 + 1 = 9 leaves
// 3. Each count wraps over 0 to the room the other leaves, so CHT beside 4 EGT goes from 8 to 0
// and back to 8, and EGT 12 wraps to 0. Probe 3 also caps CHT at 2, and at 1 beside 11 EGT.
TEST_F(EgtChtMapSetupTest, ChannelCountsWrapAndLeaveRoomForEachOther)
{
    struct Case { ScreenFn page; uint8_t egt, cht, probe, key, egt_after, cht_after; };
    const Case cases[] = {
        {menu_egt_setup, 8, 4, 0, KEY_PLUS, 9, 3},     // raising EGT takes inputs from CHT
        {menu_egt_setup, 8, 6, 0, KEY_PLUS, 9, 3},
        {menu_egt_setup, 0, 6, 0, KEY_MINUS, 12, 0},
        {menu_egt_setup, 12, 0, 0, KEY_PLUS, 0, 0},
        {menu_egt_setup, 4, 4, 0, KEY_MINUS, 3, 4},
        {menu_cht_setup, 4, 8, 0, KEY_PLUS, 4, 0},
        {menu_cht_setup, 4, 0, 0, KEY_MINUS, 4, 8},
        {menu_cht_setup, 12, 0, 0, KEY_PLUS, 12, 0},
        {menu_cht_setup, 2, 2, 3, KEY_PLUS, 2, 0},     // NTC senders: two channels at most
        {menu_cht_setup, 2, 0, 3, KEY_MINUS, 2, 2},
        {menu_cht_setup, 11, 1, 3, KEY_PLUS, 11, 0},   // ...and never past the twelve inputs
        {menu_cht_setup, 11, 0, 3, KEY_MINUS, 11, 1},
    };
    for (auto c : cases) {
        g_settings.egt_channels = c.egt;
        g_settings.cht_channels = c.cht;
        g_settings.cht_probe = c.probe;
        turn(c.page, 0, c.key);
        EXPECT_EQ(g_settings.egt_channels, c.egt_after) << int(c.egt) << "+" << int(c.cht) << " key " << int(c.key);
        EXPECT_EQ(g_settings.cht_channels, c.cht_after) << int(c.egt) << "+" << int(c.cht) << " key " << int(c.key);
    }
}

// Every valid starting split for probes 0 and 3, on both pages and with both keys, is tried: 728
// single edits. Each must keep the total at twelve or less, and ASSERT stops at the first failure.
TEST_F(EgtChtMapSetupTest, NoChannelEditEverPassesTwelveInputs)
{
    for (uint8_t probe : {0, 3})
        for (int egt = 0; egt <= 12; egt++)
            for (int cht = 0; egt + cht <= 12; cht++)
                for (ScreenFn page : {menu_egt_setup, menu_cht_setup})
                    for (uint8_t key : {KEY_PLUS, KEY_MINUS}) {
                        g_settings.cht_probe = probe;
                        g_settings.egt_channels = uint8_t(egt);
                        g_settings.cht_channels = uint8_t(cht);
                        turn(page, 0, key);
                        ASSERT_LE(g_settings.egt_channels + g_settings.cht_channels, 12)
                            << egt << "+" << cht << " probe " << int(probe) << " key " << int(key);
                    }
}

// Unit 0 spans 0 to 1200 and unit 1 spans 30 to 2190. So 1190 + 100 = 1290 wraps to 0, 30 - 1
// wraps to 2190, and 2190 + 1 wraps to 30. A CHT start of 2000, above the unit 0 range, lands on
// 1200 after MINUS.
TEST_F(EgtChtMapSetupTest, TemperaturesWrapOverTheRangeOfTheUnit)
{
    struct Case { ScreenFn page; uint8_t row, unit; uint16_t value, step; uint8_t key; uint16_t result; };
    const Case cases[] = {
        {menu_egt_setup, 2, 0, 1190, 100, KEY_PLUS, 0},  {menu_egt_setup, 2, 1, 30, 1, KEY_MINUS, 2190},
        {menu_egt_setup, 3, 0, 0, 10, KEY_MINUS, 1200},  {menu_egt_setup, 5, 1, 2190, 1, KEY_PLUS, 30},
        {menu_cht_setup, 6, 0, 200, 10, KEY_PLUS, 210},  {menu_cht_setup, 2, 0, 2000, 1, KEY_MINUS, 1200},
    };
    // Indexed by row. The zero entries are rows without a temperature field, and no case uses
    // them.
    const size_t egt_fields[] = {0, 0, offsetof(SettingsRecord, egt_display_max), offsetof(SettingsRecord, egt_display_min),
                                 0, offsetof(SettingsRecord, egt_high_alarm), offsetof(SettingsRecord, egt_high_caution)};
    const size_t cht_fields[] = {0, 0, offsetof(SettingsRecord, cht_display_max), offsetof(SettingsRecord, cht_display_min),
                                 0, offsetof(SettingsRecord, cht_high_alarm), offsetof(SettingsRecord, cht_high_caution)};
    for (auto c : cases) {
        size_t field = (c.page == menu_egt_setup ? egt_fields : cht_fields)[c.row];
        g_settings.temp_unit = c.unit;
        cfg_set_field<uint16_t>(field, c.value);
        g_menu_step = c.step;
        turn(c.page, c.row, c.key);
        EXPECT_EQ(cfg_field<uint16_t>(field), c.result) << "row " << int(c.row) << " from " << c.value;
    }
}

// The CHT probe has one choice more than the EGT probe (0 to 3 against 0 to 2). Scan times wrap
// over 0 to 6, the MAP filter over 0 to 2, and two-way choices toggle.
TEST_F(EgtChtMapSetupTest, ChoicesWrapWithinTheirTables)
{
    struct Case { ScreenFn page; uint8_t row; size_t field; uint8_t from, key, to; };
    const Case cases[] = {
        {menu_egt_setup, 7, offsetof(SettingsRecord, egt_probe), 2, KEY_PLUS, 0},
        {menu_egt_setup, 7, offsetof(SettingsRecord, egt_probe), 0, KEY_MINUS, 2},
        {menu_cht_setup, 7, offsetof(SettingsRecord, cht_probe), 2, KEY_PLUS, 3},
        {menu_cht_setup, 7, offsetof(SettingsRecord, cht_probe), 3, KEY_PLUS, 0},
        {menu_cht_setup, 7, offsetof(SettingsRecord, cht_probe), 0, KEY_MINUS, 3},
        {menu_egt_setup, 9, offsetof(SettingsRecord, egt_scan_time), 6, KEY_PLUS, 0},
        {menu_cht_setup, 9, offsetof(SettingsRecord, cht_scan_time), 0, KEY_MINUS, 6},
        {menu_egt_setup, 8, offsetof(SettingsRecord, egt_mode), 1, KEY_MINUS, 0},
        {menu_egt_setup, 1, offsetof(SettingsRecord, temp_unit), 0, KEY_MINUS, 1},
        {menu_map_setup, 10, offsetof(SettingsRecord, map_filter), 2, KEY_PLUS, 0},
        {menu_map_setup, 10, offsetof(SettingsRecord, map_filter), 0, KEY_MINUS, 2},
        {menu_map_setup, 1, offsetof(SettingsRecord, map_unit), 1, KEY_PLUS, 0},
        {menu_map_setup, 8, offsetof(SettingsRecord, map_low_alarm_on), 1, KEY_MINUS, 0},
    };
    for (auto c : cases) {
        // All three set on, so the scan time rows and the MAP rows after row 0 exist to be edited.
        g_settings.egt_mode = 1;
        g_settings.cht_mode = 1;
        g_settings.map_display = 1;
        cfg_set_field<uint8_t>(c.field, c.from);
        turn(c.page, c.row, c.key);
        EXPECT_EQ(cfg_field<uint8_t>(c.field), c.to) << "row " << int(c.row) << " from " << int(c.from);
    }
}

// With CHT mode 1 the page ends at row 9, the scan time; with mode 0 it ends at row 8. PLUS on the
// last row wraps to 0, and MINUS wraps back.
TEST_F(EgtChtMapSetupTest, ScanTimeRowShowsOnlyWhileScanning)
{
    struct Case { uint8_t mode, last; };
    for (auto c : {Case{1, 9}, Case{0, 8}}) {
        g_settings.cht_mode = c.mode;
        g_current_screen = menu_cht_setup;
        g_menu_pos = c.last;
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 0) << int(c.mode);
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, c.last) << int(c.mode);
    }
}

// On the temperature rows 2, 3, 5 and 6, SOFT3 cycles the step 1, 10, 100 and back to 1. On every
// other row it leaves the step at 1.
TEST_F(EgtChtMapSetupTest, StepCyclesOnlyOnTemperatureRows)
{
    g_current_screen = menu_egt_setup;
    for (uint8_t row : {2, 3, 5, 6}) {
        g_menu_pos = row;
        g_menu_step = 1;
        for (uint16_t next : {10, 100, 1}) {
            press(KEY_SOFT3);
            EXPECT_EQ(g_menu_step, next) << "row " << int(row);
        }
    }
    for (uint8_t row : {0, 1, 4, 7, 8, 9}) {
        g_menu_pos = row;
        g_menu_step = 1;
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, 1) << "row " << int(row);
    }
}

TEST_F(EgtChtMapSetupTest, BackReturnsToTheEntryOfEachPage)
{
    struct Case { ScreenFn page; uint8_t entry; };
    const Case cases[] = {{menu_egt_setup, EMS_ENTRY_EGT}, {menu_cht_setup, EMS_ENTRY_CHT}, {menu_map_setup, EMS_ENTRY_MAP}};
    for (auto c : cases) {
        // Opened in edit mode, so the check below shows that SOFT2 also leaves edit mode.
        open(c.page, 2, 1);
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_ems_setup);
        EXPECT_EQ(g_menu_pos, c.entry);
        EXPECT_EQ(g_menu_edit, 0);

        g_current_screen = c.page;
        press(KEY_SOFT1);
        EXPECT_EQ(g_current_screen, scr_main_display);
    }
}

// Unit 1 spans 73 to 738 and unit 0 spans 250 to 2500. So 738 + 1 wraps to 73, 73 - 10 wraps to
// 738, 2500 + 10 wraps to 250, and 250 - 1000 wraps to 2500. In-range steps simply add.
TEST_F(EgtChtMapSetupTest, MapPressuresWrapOverTheRangeOfTheUnit)
{
    struct Case { uint8_t unit, row; uint16_t value, step; uint8_t key; uint16_t result; };
    const Case cases[] = {
        {1, 2, 738, 1, KEY_PLUS, 73},    {1, 3, 73, 10, KEY_MINUS, 738}, {0, 2, 2500, 10, KEY_PLUS, 250},
        {0, 9, 250, 1000, KEY_MINUS, 2500}, {0, 5, 1000, 100, KEY_PLUS, 1100}, {1, 7, 300, 100, KEY_PLUS, 400},
    };
    const size_t fields[] = {0, 0, offsetof(SettingsRecord, map_display_max), offsetof(SettingsRecord, map_display_min), 0,
                             offsetof(SettingsRecord, map_high_alarm), offsetof(SettingsRecord, map_high_caution),
                             offsetof(SettingsRecord, map_low_caution), 0, offsetof(SettingsRecord, map_low_alarm)};
    for (auto c : cases) {
        g_settings.map_unit = c.unit;
        cfg_set_field<uint16_t>(fields[c.row], c.value);
        g_menu_step = c.step;
        turn(menu_map_setup, c.row, c.key);
        EXPECT_EQ(cfg_field<uint16_t>(fields[c.row]), c.result) << "row " << int(c.row) << " from " << c.value;
    }
}

TEST_F(EgtChtMapSetupTest, MapStepFitsTheUnitAndCyclesThroughItsSteps)
{
    struct Case { uint8_t unit; uint16_t step, fitted; };
    // Drawing the page fits the step to the unit. Unit 0 steps are 10, 100 or 1000, so a step of 1
    // becomes 10. Unit 1 steps are 1, 10 or 100, so a step of 1000 becomes 1.
    const Case fits[] = {{0, 1, 10}, {0, 1000, 1000}, {1, 1000, 1}, {1, 100, 100}};
    for (auto c : fits) {
        g_settings.map_unit = c.unit;
        g_menu_step = c.step;
        menu_map_setup();
        EXPECT_EQ(g_menu_step, c.fitted) << "unit " << int(c.unit) << " step " << c.step;
    }

    struct Cycle { uint8_t unit; uint16_t steps[4]; };
    const Cycle cycles[] = {{0, {10, 100, 1000, 10}}, {1, {1, 10, 100, 1}}};
    g_current_screen = menu_map_setup;
    g_menu_pos = 2;
    for (auto c : cycles) {
        g_settings.map_unit = c.unit;
        g_menu_step = c.steps[0];
        for (int i = 1; i < 4; i++) {
            press(KEY_SOFT3);
            EXPECT_EQ(g_menu_step, c.steps[i]) << "unit " << int(c.unit);
        }
    }
}

// With the MAP display off the page has only row 0, so the cursor stays put. Switching the display
// on there brings the other rows back, and row 11 then wraps to 0.
TEST_F(EgtChtMapSetupTest, MapDisplayOffLeavesOneRowAndTheCursorStill)
{
    g_settings.map_display = 0;
    g_current_screen = menu_map_setup;
    for (uint8_t key : {KEY_PLUS, KEY_MINUS}) {
        press(key);
        EXPECT_EQ(g_menu_pos, 0);
    }
    turn(menu_map_setup, 0, KEY_PLUS);
    EXPECT_EQ(g_settings.map_display, 1);
    g_menu_pos = 11;
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 0);
}

// Row 11 needs the page scrolled down by one; row 10 still fits from the top.
TEST_F(EgtChtMapSetupTest, MapCursorOnTheLastRowScrollsThePage)
{
    g_settings.map_display = 1;
    g_menu_pos = 11;
    menu_map_setup();
    EXPECT_EQ(g_menu_top, 1);
    g_menu_pos = 10;
    menu_map_setup();
    EXPECT_EQ(g_menu_top, 0);
}

// The offset moves by one whatever the step (here 100) and stops at 50 and -50.
TEST_F(EgtChtMapSetupTest, MapCalibrationOffsetStopsAtFiftyEitherWay)
{
    struct Case { int8_t from; uint8_t key; int8_t to; };
    const Case cases[] = {{50, KEY_PLUS, 50}, {-50, KEY_MINUS, -50}, {0, KEY_PLUS, 1}, {-3, KEY_MINUS, -4}};
    for (auto c : cases) {
        g_calibration.map_cal = c.from;
        g_menu_step = 100;
        turn(menu_map_setup, 11, c.key);
        EXPECT_EQ(g_calibration.map_cal, c.to) << int(c.from);
    }
}

} // namespace
