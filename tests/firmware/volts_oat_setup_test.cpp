/*
 * Drives the volts and OAT setup pages through the menu fixture and checks what each key does to
 * the settings and calibration globals. Each case writes a start value and sets g_menu_step, then
 * turns one row with turn() and reads the field back. Rows are addressed by number, so the tables
 * hold each page's row layout. On the volts page, rows 0, 3 and 7 are on/off rows and row 9 is
 * calibration; on the OAT page, rows 0, 1, 4 and 6 toggle and row 8 is calibration. The last test
 * covers the unit suffix helpers and their buffer limits.
 */
#include <string>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/efis_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "menus/volts_oat_setup.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/settings.h"

namespace {

using VoltsOatSetupTest = MenuTest;

TEST_F(VoltsOatSetupTest, VoltsValuesWrapBetweenEightAndThirtyVolts)
{
    // Values go from 80 to 300, the eight to thirty volts of the test name, and past either end
    // they wrap to the other end: 295 + 10 = 305 becomes 80, and 85 - 10 = 75 becomes 300. A value
    // that lands exactly on an end stays there, as 290 + 10 = 300 and 90 - 10 = 80 show.
    struct Case { uint8_t row; uint16_t value, step; uint8_t key; uint16_t result; };
    const Case cases[] = {
        {1, 295, 10, KEY_PLUS, 80}, {1, 80, 1, KEY_MINUS, 300}, {2, 300, 1, KEY_PLUS, 80},
        {4, 150, 1, KEY_PLUS, 151}, {5, 85, 10, KEY_MINUS, 300}, {6, 110, 10, KEY_PLUS, 120},
        {8, 290, 10, KEY_PLUS, 300}, {8, 90, 10, KEY_MINUS, 80},
    };
    // Indexed by row number. The zero entries sit at on/off rows 0, 3 and 7, which no case here
    // uses, so each numeric row maps to its own SettingsRecord field.
    const size_t fields[] = {0, offsetof(SettingsRecord, volts_display_max), offsetof(SettingsRecord, volts_display_min), 0,
                             offsetof(SettingsRecord, volts_high_alarm), offsetof(SettingsRecord, volts_high_caution),
                             offsetof(SettingsRecord, volts_low_caution), 0, offsetof(SettingsRecord, volts_low_alarm)};
    for (auto c : cases) {
        cfg_set_field<uint16_t>(fields[c.row], c.value);
        g_menu_step = c.step;
        turn(menu_volts_setup, c.row, c.key);
        EXPECT_EQ(cfg_field<uint16_t>(fields[c.row]), c.result) << "row " << int(c.row) << " from " << c.value;
    }
}

TEST_F(VoltsOatSetupTest, CalibrationFactorsAndOffsetsStopAtTheirLimits)
{
    // Calibration stops at its limits instead of wrapping: volts_cal stays between 50 and 150, and
    // oat_cal between -20 and 20, each moving by one per press.
    struct Case { ScreenFn page; uint8_t row; int from; uint8_t key; int result; };
    const Case cases[] = {
        {menu_volts_setup, 9, 150, KEY_PLUS, 150}, {menu_volts_setup, 9, 50, KEY_MINUS, 50},
        {menu_volts_setup, 9, 100, KEY_PLUS, 101}, {menu_oat_setup, 8, 20, KEY_PLUS, 20},
        {menu_oat_setup, 8, -20, KEY_MINUS, -20},  {menu_oat_setup, 8, 0, KEY_MINUS, -1},
    };
    for (auto c : cases) {
        bool volts = c.page == menu_volts_setup;
        if (volts)
            g_calibration.volts_cal = uint8_t(c.from);
        else
            g_calibration.oat_cal = int8_t(c.from);
        g_menu_step = 10;   // the step never applies to calibration
        turn(c.page, c.row, c.key);
        EXPECT_EQ(volts ? int(g_calibration.volts_cal) : int(g_calibration.oat_cal), c.result) << c.from;
    }
}

TEST_F(VoltsOatSetupTest, OatValuesWrapOverTheRangeOfTheirUnit)
{
    // Unit 0 bounds the value to -50..150 and unit 1 to -58..302. So 300 + 10 = 310 under unit 1
    // wraps to -58, and 150 + 1 under unit 0 wraps to -50.
    struct Case { uint8_t unit; int16_t value; uint16_t step; uint8_t key; int16_t result; };
    const Case cases[] = {
        {1, 300, 10, KEY_PLUS, -58}, {0, 150, 1, KEY_PLUS, -50}, {0, -50, 1, KEY_MINUS, 150},
        {1, -58, 1, KEY_MINUS, 302}, {1, 200, 10, KEY_PLUS, 210},
        {0, 300, 1, KEY_MINUS, 150},   // a °F value left by a unit change comes back into the °C range
    };
    for (auto c : cases) {
        g_settings.oat_unit = c.unit;
        g_settings.oat_display_max = c.value;
        g_menu_step = c.step;
        turn(menu_oat_setup, 2, c.key);
        // The unary plus gives EXPECT_EQ, which binds its arguments by reference, a temporary copy
        // of the field.
        EXPECT_EQ(+g_settings.oat_display_max, c.result) << "unit " << int(c.unit) << " from " << c.value;
    }
}

TEST_F(VoltsOatSetupTest, TwoWayRowsToggleOnEitherKeyAndTheUnitConvertsNothing)
{
    struct Case { ScreenFn page; uint8_t row; size_t field; };
    const Case cases[] = {
        {menu_volts_setup, 0, offsetof(SettingsRecord, volts_display)},
        {menu_volts_setup, 3, offsetof(SettingsRecord, volts_high_alarm_on)},
        {menu_volts_setup, 7, offsetof(SettingsRecord, volts_low_alarm_on)},
        {menu_oat_setup, 0, offsetof(SettingsRecord, oat_display)},
        {menu_oat_setup, 1, offsetof(SettingsRecord, oat_unit)},
        {menu_oat_setup, 4, offsetof(SettingsRecord, oat_high_alarm_on)},
        {menu_oat_setup, 6, offsetof(SettingsRecord, oat_low_alarm_on)},
    };
    for (auto c : cases) {
        uint8_t before = cfg_field<uint8_t>(c.field);
        turn(c.page, c.row, KEY_PLUS);
        // Each row flips between 0 and 1 on KEY_PLUS and flips back on KEY_MINUS, so the two
        // presses end on the starting value, whatever it was.
        EXPECT_EQ(cfg_field<uint8_t>(c.field), before ? 0 : 1) << "row " << int(c.row);
        turn(c.page, c.row, KEY_MINUS);
        EXPECT_EQ(cfg_field<uint8_t>(c.field), before) << "row " << int(c.row);
    }
    // Switching oat_unit from 0 to 1 leaves the stored number as it was: 100 stays 100 and is not
    // converted.
    g_settings.oat_unit = 0;
    g_settings.oat_display_max = 100;
    turn(menu_oat_setup, 1, KEY_PLUS);
    EXPECT_EQ(g_settings.oat_unit, 1);
    EXPECT_EQ(+g_settings.oat_display_max, 100);
}

TEST_F(VoltsOatSetupTest, StepKeyTogglesOnlyOnNumericRows)
{
    // A step_after of 10 marks a numeric row, where KEY_SOFT3 switches the step between 1 and 10.
    // A step_after of 1 marks an on/off, unit or calibration row, where the key leaves the step at
    // 1.
    struct Case { ScreenFn page; uint8_t row; uint16_t step_after; };
    const Case cases[] = {{menu_volts_setup, 1, 10}, {menu_volts_setup, 8, 10}, {menu_volts_setup, 0, 1},
                          {menu_volts_setup, 9, 1},  {menu_oat_setup, 7, 10},   {menu_oat_setup, 1, 1},
                          {menu_oat_setup, 8, 1}};
    for (auto c : cases) {
        g_current_screen = c.page;
        g_menu_pos = c.row;
        g_menu_step = 1;
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, c.step_after) << "row " << int(c.row);
        if (c.step_after == 10) {
            press(KEY_SOFT3);
            EXPECT_EQ(g_menu_step, 1);
        }
    }
}

TEST_F(VoltsOatSetupTest, CursorWrapsOverThePageRowsAndExitAndBackLeave)
{
    struct Case { ScreenFn page; uint8_t last; uint8_t entry; };
    for (auto c : {Case{menu_volts_setup, 9, 3}, Case{menu_oat_setup, 8, 4}}) {
        g_current_screen = c.page;
        g_menu_pos = c.last;
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 0);
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, c.last);

        // KEY_PUSH enters edit mode. KEY_SOFT2 ends editing and returns to EFIS SETUP on the entry
        // that leads to this page. KEY_SOFT1 goes straight to the main display.
        press(KEY_PUSH);
        EXPECT_EQ(g_menu_edit, 1);
        press(KEY_SOFT2);
        EXPECT_EQ(g_menu_edit, 0);
        EXPECT_EQ(g_current_screen, menu_efis_setup);
        EXPECT_EQ(g_menu_pos, c.entry) << "back on the page's EFIS SETUP entry";

        g_current_screen = c.page;
        press(KEY_SOFT1);
        EXPECT_EQ(g_current_screen, scr_main_display);
    }
}

TEST_F(VoltsOatSetupTest, UnitSuffixesFollowTheirOwnUnitAndNeverOverrunTheText)
{
    g_settings.temp_unit = 1;
    g_settings.oat_unit = 0;
    char text[16] = "850";
    ems_append_temp_unit(text, sizeof text);
    // The literal is split after "\xb0" because F and C are hex digits: "\xb0F" written as one
    // string would be read as a single, longer escape.
    EXPECT_EQ(std::string(text), "850\xb0" "F");
    char oat[16] = "-5";
    ems_append_oat_unit(oat, sizeof oat);
    EXPECT_EQ(std::string(oat), "-5\xb0" "C");

    // A 5-byte buffer holding "123" has room for one more character plus the terminator, so only
    // the 0xB0 byte is appended and the unit letter is dropped.
    char small[5] = "123";
    ems_append_temp_unit(small, sizeof small);
    EXPECT_EQ(std::string(small), "123\xb0");

    g_settings.temp_unit = 7;   // damaged: reads as the first unit
    char damaged[8] = "";
    ems_append_temp_unit(damaged, sizeof damaged);
    EXPECT_EQ(std::string(damaged), "\xb0" "C");
}

} // namespace
