/*
 * Exercises the tank setup and tank calibrate menu pages through the MenuTest fixture's press,
 * edit and turn helpers. Each test sets globals in g_settings and the menu state, then checks the
 * stored settings, g_menu_pos, g_menu_edit, g_current_screen, or the text the page drew into the
 * frame. SetUp always starts on menu_tank1_setup with g_tank_cal_mode at 0. TankCalibrateTest
 * builds on that fixture, moving to menu_tank1_calibrate with g_tank1_adc fixed at 1234 so a
 * stored reading can be recognised. Most tests loop over a case table and stream the case into
 * each failure message.
 */
#include <string>
#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/fuel_setup.h"
#include "menus/menu_framework.h"
#include "menus/tank_setup.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/settings.h"

namespace {

class TankSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_current_screen = menu_tank1_setup;
        g_tank_cal_mode = 0;
    }

    // Counts the rows the page lets the cursor reach.
    static int row_count()
    {
        // Starting at row 0, the count relies on KEY_MINUS wrapping the cursor to the last row, so
        // that index plus one is the row count: a nine-row page ends at 8 and returns 9.
        g_menu_pos = 0;
        press(KEY_MINUS);
        return g_menu_pos + 1;
    }

    static bool row_label(int row, const char *text)
    {
        // Accepts the label in colour 15 or colour 247, so the check holds whichever of the two
        // colours the page uses for that row.
        return shows_text(100, menu_row_y(row), text, 8, 1, 15) || shows_text(100, menu_row_y(row), text, 8, 1, 247);
    }
};

TEST_F(TankSetupTest, RowCountFollowsTheModeAndTheFuelUnit)
{
    struct Case { uint8_t mode, unit; int rows; };
    // A non-zero fuel unit drops one row, mode 1 drops two more, and mode 2 leaves a single row:
    // 9, 8, 7, 6, then 1 for either unit.
    const Case cases[] = {{0, 0, 9}, {0, 1, 8}, {1, 0, 7}, {1, 3, 6}, {2, 0, 1}, {2, 1, 1}};
    for (auto c : cases) {
        g_settings.tank1_mode = c.mode;
        g_settings.fuel_unit = c.unit;
        EXPECT_EQ(row_count(), c.rows) << "mode " << int(c.mode) << " unit " << int(c.unit);
    }
}

TEST_F(TankSetupTest, TankTwoPageNamesItsOwnRows)
{
    g_current_screen = menu_tank2_setup;
    g_settings.tank2_mode = 0;
    g_settings.fuel_unit = 0;
    g_menu_pos = 0;
    // Calling the screen function draws the page once without sending a key.
    g_current_screen();
    EXPECT_TRUE(shows_text(478, 20, "TANK 2 SETUP", 10, 2, 15));
    EXPECT_TRUE(row_label(0, "TANK 2: "));
    EXPECT_TRUE(row_label(7, "FILTER: "));
    EXPECT_TRUE(row_label(8, "TANK LITRE RESOLUTION: "));
}

TEST_F(TankSetupTest, ValuesStepAndWrapAtTheirRangeEnds)
{
    g_settings.tank1_mode = 0;
    g_settings.fuel_unit = 0;
    g_settings.tank1_size = 100;
    struct Case { uint8_t row; uint16_t step; uint16_t before; uint8_t key; uint16_t after; };
    // Row 1 holds the size in the range 0 to 999, rows 3 and 4 the low alarm and caution levels in
    // 0 up to the size (100 here). A step past either end lands on the other end rather than
    // wrapping by the remainder: 950 + 100 gives 0 rather than 50, and 5 - 10 gives 999.
    const Case cases[] = {
        {1, 100, 950, KEY_PLUS, 0},    {1, 10, 995, KEY_PLUS, 0},     {1, 1, 0, KEY_MINUS, 999},
        {1, 10, 5, KEY_MINUS, 999},    {1, 10, 50, KEY_PLUS, 60},     {3, 1, 100, KEY_PLUS, 0},
        {3, 10, 0, KEY_MINUS, 100},    {3, 10, 95, KEY_PLUS, 0},      {4, 1, 100, KEY_PLUS, 0},
        {4, 1, 0, KEY_MINUS, 100},     {4, 10, 40, KEY_MINUS, 30},
    };
    for (auto c : cases) {
        // fields of the packed record are copied, never referenced
        auto field = [&]() -> uint16_t {
            // Picks the field that belongs to the edited row, so one check serves all three rows.
            return c.row == 1 ? g_settings.tank1_size : c.row == 3 ? g_settings.tank1_low_alarm
                                                                   : g_settings.tank1_low_caution;
        };
        // Puts the size back to 100 on every pass, because the row 1 cases change it and the size
        // is the upper limit of the level rows.
        g_settings.tank1_size = 100;
        (c.row == 1 ? g_settings.tank1_size = c.before
                    : c.row == 3 ? g_settings.tank1_low_alarm = c.before : g_settings.tank1_low_caution = c.before);
        g_menu_step = c.step;
        edit(c.row, c.key);
        EXPECT_EQ(field(), c.after) << "row " << int(c.row) << " from " << c.before << " step " << c.step;
    }
}

TEST_F(TankSetupTest, ShrinkingATankBringsItsLowLevelsDownWithIt)
{
    g_settings.fuel_unit = 0;
    struct Case { ScreenFn page; uint16_t size, alarm, caution, step; uint8_t key; uint16_t new_size, new_alarm, new_caution; };
    // A size that drops below a level pulls that level down to the new size: 21 - 10 = 11 brings
    // alarm 20 and caution 21 to 11, while alarm 5 and caution 8 stay. A wrap from 995 + 10 to 0
    // takes both levels to 0. A wrap from 0 up to 999 and a rise from 50 to 60 leave the levels as
    // they were.
    const Case cases[] = {
        {menu_tank1_setup, 21, 20, 21, 1, KEY_MINUS, 20, 20, 20},
        {menu_tank1_setup, 21, 20, 21, 10, KEY_MINUS, 11, 11, 11},
        {menu_tank2_setup, 21, 20, 21, 10, KEY_MINUS, 11, 11, 11},
        {menu_tank1_setup, 21, 5, 8, 10, KEY_MINUS, 11, 5, 8},
        {menu_tank2_setup, 995, 200, 300, 10, KEY_PLUS, 0, 0, 0},
        {menu_tank1_setup, 0, 0, 0, 1, KEY_MINUS, 999, 0, 0},
        {menu_tank1_setup, 50, 20, 30, 10, KEY_PLUS, 60, 20, 30},
    };
    for (auto c : cases) {
        // fields of the packed record are copied, never referenced
        const bool two = c.page == menu_tank2_setup;
        if (two) {
            g_settings.tank2_mode = 0;
            g_settings.tank2_size = c.size;
            g_settings.tank2_low_alarm = c.alarm;
            g_settings.tank2_low_caution = c.caution;
        } else {
            g_settings.tank1_mode = 0;
            g_settings.tank1_size = c.size;
            g_settings.tank1_low_alarm = c.alarm;
            g_settings.tank1_low_caution = c.caution;
        }
        g_menu_step = c.step;
        // Row 1 is the size row on both tank pages.
        turn(c.page, 1, c.key);
        const uint16_t size = two ? g_settings.tank2_size : g_settings.tank1_size;
        const uint16_t alarm = two ? g_settings.tank2_low_alarm : g_settings.tank1_low_alarm;
        const uint16_t caution = two ? g_settings.tank2_low_caution : g_settings.tank1_low_caution;
        const std::string what = std::string(two ? "tank 2 " : "tank 1 ") + std::to_string(c.size);
        EXPECT_EQ(size, c.new_size) << what;
        EXPECT_EQ(alarm, c.new_alarm) << what;
        EXPECT_EQ(caution, c.new_caution) << what;
    }
}

TEST_F(TankSetupTest, ChoicesWrapAndToggle)
{
    g_settings.fuel_unit = 0;
    g_settings.tank1_mode = 0;
    g_settings.tank1_filter = 3;
    // The filter runs 0 to 3 and wraps both ways: 3 + 1 gives 0, and 0 - 1 gives 3.
    edit(7, KEY_PLUS);
    EXPECT_EQ(int(g_settings.tank1_filter), 0);
    edit(7, KEY_MINUS);
    EXPECT_EQ(int(g_settings.tank1_filter), 3);
    uint8_t res = g_settings.tank_litre_resolution;
    edit(8, KEY_MINUS);
    // The resolution is a two-way toggle, so a step in either direction flips it, whatever value
    // the fixture left.
    EXPECT_EQ(int(g_settings.tank_litre_resolution), res ? 0 : 1);
    g_settings.tank1_mode = 0;
    edit(0, KEY_MINUS);
    // The mode runs 0 to 2, so 0 - 1 wraps to 2 and 2 + 1 wraps back to 0.
    EXPECT_EQ(int(g_settings.tank1_mode), 2);
    edit(0, KEY_PLUS);
    EXPECT_EQ(int(g_settings.tank1_mode), 0);
    // In CALCULATED mode row 6 is the litre resolution.
    g_settings.tank1_mode = 1;
    edit(6, KEY_PLUS);
    // This second flip brings back the value read before the toggle on row 8, which shows that row
    // 6 edits the same setting.
    EXPECT_EQ(int(g_settings.tank_litre_resolution), res);
}

TEST_F(TankSetupTest, StepKeyCyclesOnlyOnSizeAndLevelRows)
{
    g_settings.tank1_mode = 0;
    g_settings.fuel_unit = 0;
    g_settings.tank_litre_resolution = 0;
    struct Case { uint8_t row; uint16_t after; };
    // Only the size row and the two level rows, 1, 3 and 4, move the step from 1 to 10. The mode,
    // calibrate, filter and resolution rows leave it at 1.
    const Case cases[] = {{0, 1}, {1, 10}, {2, 1}, {3, 10}, {4, 10}, {5, 1}, {7, 1}};
    for (auto c : cases) {
        g_menu_step = 1;
        g_menu_pos = c.row;
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, c.after) << "row " << int(c.row);
    }
    g_menu_pos = 1;
    // On the size row, a step of 100 cycles back to 1.
    g_menu_step = 100;
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
}

TEST_F(TankSetupTest, StepLabelFollowsTheUnitAndResolution)
{
    g_settings.tank1_mode = 0;
    struct Case { uint8_t unit, resolution; uint16_t step; const char *label; };
    // With a resolution of 1 or a non-zero unit, the label shows the step in tenths: step 1 reads
    // X0.1, and step 100 reads X10 instead of X100.
    const Case cases[] = {{0, 0, 1, "X1"},    {0, 0, 100, "X100"}, {0, 1, 1, "X0.1"},
                          {0, 1, 100, "X10"}, {1, 0, 10, "X1"},    {1, 0, 1, "X0.1"}};
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.resolution;
        g_menu_step = c.step;
        // Row 3 is a level row, where the step label applies.
        g_menu_pos = 3;
        g_current_screen();
        EXPECT_TRUE(shows_text(186, 254, c.label, 8, 0, 15)) << c.label;
    }
}

TEST_F(TankSetupTest, SizeAndLevelsShowInTheFuelUnit)
{
    g_settings.tank1_mode = 1;
    g_settings.tank1_size = 45;
    struct Case { uint8_t unit, resolution; const char *text; };
    // The stored size 45 reads as whole litres, as 4.5 at litre resolution 1, or as 4.5 with the G
    // suffix at unit 1.
    const Case cases[] = {{0, 0, "45L"}, {0, 1, "4.5L"}, {1, 0, "4.5G"}};
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.resolution;
        g_menu_pos = 0;
        g_current_screen();
        // Draws the label again only to learn g_text_x1, where the label ends, which is the x at
        // which the value text must start.
        gfx_text(100, menu_row_y(1), "TANK SIZE: ", 0, 8, 1, 15);
        EXPECT_TRUE(shows_text(g_text_x1, menu_row_y(1), c.text, 8, 1, 15)) << c.text;
    }
}

TEST_F(TankSetupTest, CalibrateRowOpensTheCalibratePageInSenderMode)
{
    g_settings.tank1_mode = 0;
    // Starting in mode 1 shows that opening the calibrate page resets the calibrate mode to 0
    // along with the cursor and the edit flag.
    g_tank_cal_mode = 1;
    g_menu_pos = 6;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_tank1_calibrate);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(g_tank_cal_mode, 0);
    EXPECT_EQ(g_menu_edit, 0);
}

TEST_F(TankSetupTest, BackReturnsToFuelSetupOnTheTankRowAndExitDerivesTheType)
{
    // Back returns to the fuel setup row remembered in g_fuel_setup_row, not to the current
    // cursor, and clears an edit that was in progress.
    g_fuel_setup_row = 8;
    g_menu_pos = 2;
    g_menu_edit = 1;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_fuel_setup);
    EXPECT_EQ(g_menu_pos, 8);
    EXPECT_EQ(g_menu_edit, 0);

    g_current_screen = menu_tank1_setup;
    g_settings.flow1_on = 0;
    g_settings.flow2_on = 0;
    g_settings.tank1_mode = 0;
    g_settings.tank2_mode = 2;
    // Exit recomputes g_fuel_system_type from the flow switches and the two tank modes: both flows
    // off with modes 0 and 2 give 2.
    g_fuel_system_type = 0;
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
    EXPECT_EQ(g_fuel_system_type, 2);
}

TEST_F(TankSetupTest, FuelSetupLinksOpenTheTankPages)
{
    g_current_screen = menu_fuel_setup;
    // menu_fuel_setup_rows fills one kind per row and returns the row count, which must not exceed
    // the 12 entries of this buffer.
    uint8_t kinds[12];
    uint8_t n = menu_fuel_setup_rows(kinds);
    for (uint8_t row = 0; row < n; row++) {
        if (kinds[row] != FUEL_ITEM_TANK1 && kinds[row] != FUEL_ITEM_TANK2)
            continue;
        g_current_screen = menu_fuel_setup;
        g_menu_pos = row;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, kinds[row] == FUEL_ITEM_TANK1 ? menu_tank1_setup : menu_tank2_setup);
        EXPECT_EQ(g_menu_pos, 0);
        // Opening a tank page records the fuel setup row it came from, which Back later returns
        // to.
        EXPECT_EQ(g_fuel_setup_row, row);
    }
}

class TankCalibrateTest : public TankSetupTest {
protected:
    void SetUp() override
    {
        TankSetupTest::SetUp();
        g_current_screen = menu_tank1_calibrate;
        // A fixed live reading, so a sender-mode push can be seen to store exactly 1234.
        g_tank1_adc = 1234;
    }
    static void set_curve(const int16_t (&p)[6])
    {
        // Copies the six points into tank 1's calibration curve.
        for (int i = 0; i < 6; i++)
            g_settings.tank1_cal[i] = p[i];
    }
};

TEST_F(TankCalibrateTest, SlopeCheckTakesStrictlyRisingOrFallingCurvesOnly)
{
    struct Case { int16_t p[6]; bool ok; const char *what; };
    // Every neighbouring pair must move strictly the same way. An equal pair or one step against
    // the trend fails, and so does a flat curve.
    const Case cases[] = {
        {{809, 680, 520, 427, 356, 251}, true, "factory curve, falling"},
        {{100, 200, 300, 400, 500, 600}, true, "rising"},
        {{500, 500, 500, 500, 500, 500}, false, "flat"},
        {{100, 200, 300, 400, 500, 500}, false, "rising, last not above the fifth"},
        {{600, 500, 400, 400, 200, 100}, false, "falling with equal neighbours"},
        {{100, 300, 200, 400, 500, 600}, false, "rising with a dip"},
        {{600, 500, 700, 300, 200, 100}, false, "falling with a bump"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cfg_tank_curve_ok(c.p), c.ok) << c.what;
}

TEST_F(TankCalibrateTest, BadCurveShowsSlopeErrorAndComesBackWithThePointsAsEdited)
{
    // Points 3 and 4 are both 300, so the curve is not strictly rising and leaving the page is
    // refused.
    set_curve({100, 200, 300, 300, 500, 600});
    g_menu_pos = 4;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, scr_msg_slope_error);
    // The error page records which page to come back to.
    EXPECT_EQ(g_slope_error_return, menu_tank1_calibrate);
    g_current_screen();
    EXPECT_TRUE(shows_text(260, 120, "SLOPE ERROR", 20, 0, 15));
    EXPECT_TRUE(shows_text(478, 20, "MESSAGE", 10, 2, 15));
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_tank1_calibrate);
    EXPECT_EQ(g_menu_pos, 4);
    // Coming back leaves the cursor on row 4 and the offending point as edited rather than reset.
    EXPECT_EQ(int(g_settings.tank1_cal[3]), 300);

    press(KEY_SOFT1);   // EXIT is refused alike
    // The push came back to calibrate, so EXIT is tried again from there.
    EXPECT_EQ(g_current_screen, scr_msg_slope_error);
}

TEST_F(TankCalibrateTest, GoodCurveLeavesByBackToTheCalibrateRowOrByExit)
{
    set_curve({809, 680, 520, 427, 356, 251});
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_tank1_setup);
    // Back from a good curve lands on row 6 of the setup page, the calibrate row.
    EXPECT_EQ(g_menu_pos, 6);

    g_current_screen = menu_tank2_calibrate;
    for (int i = 0; i < 6; i++)
        g_settings.tank2_cal[i] = int16_t(100 * i);
    g_settings.flow1_on = 0;
    g_settings.flow2_on = 0;
    g_settings.tank1_mode = 0;
    g_settings.tank2_mode = 0;
    g_fuel_system_type = 0;
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
    // Both flows off with both tank modes at 0 give fuel system type 4.
    EXPECT_EQ(g_fuel_system_type, 4);
}

TEST_F(TankCalibrateTest, BackFromEditingAPointReturnsToTheSetupPageOutOfEditMode)
{
    set_curve({809, 680, 520, 427, 356, 251});
    g_settings.tank1_mode = 0;
    g_settings.fuel_unit = 0;
    g_tank_cal_mode = 1;
    g_menu_pos = 2;
    // In manual mode, a push on a point row enters edit mode.
    press(KEY_PUSH);
    ASSERT_EQ(g_menu_edit, 1);
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_tank1_setup);
    EXPECT_EQ(g_menu_pos, 6);
    EXPECT_EQ(g_menu_edit, 0);
    const uint8_t filter = g_settings.tank1_filter;
    press(KEY_PLUS);
    // After Back, KEY_PLUS moves the cursor from 6 to 7 and leaves the filter unchanged, which
    // shows that edit mode was cleared.
    EXPECT_EQ(g_menu_pos, 7) << "the knob moves the cursor";
    EXPECT_EQ(int(g_settings.tank1_filter), int(filter));
}

TEST_F(TankCalibrateTest, SenderModePushStoresTheLiveReadingAndManualModeEdits)
{
    set_curve({809, 680, 520, 427, 356, 251});
    g_menu_pos = 3;
    press(KEY_PUSH);
    // In sender mode, a push on row r stores the live reading in point r - 1, here row 3 into
    // point index 2, without entering edit mode.
    EXPECT_EQ(int(g_settings.tank1_cal[2]), 1234);
    EXPECT_EQ(g_menu_edit, 0);

    // The MODE row toggles editing in both modes.
    for (uint8_t mode : {0, 1}) {
        g_tank_cal_mode = mode;
        g_menu_pos = 0;
        press(KEY_PUSH);
        EXPECT_EQ(g_menu_edit, 1);
        press(KEY_PLUS);
        // Inside the edit, KEY_PLUS flips the mode between 0 and 1.
        EXPECT_EQ(g_tank_cal_mode, mode ? 0 : 1);
        press(KEY_PUSH);
        EXPECT_EQ(g_menu_edit, 0);
    }

    g_tank_cal_mode = 1;
    g_menu_pos = 2;
    press(KEY_PUSH);
    EXPECT_EQ(g_menu_edit, 1);
    // In manual mode a push starts editing and leaves the stored point untouched, rather than
    // storing the reading.
    EXPECT_EQ(int(g_settings.tank1_cal[1]), 680);
}

TEST_F(TankCalibrateTest, ManualPointsWrapAtZeroAndFourThousandNinetySix)
{
    g_tank_cal_mode = 1;
    struct Case { int16_t before; uint16_t step; uint8_t key; int16_t after; };
    // Manual points run 0 to 4096 and land on the far end when a step passes either end: 4000 +
    // 100 gives 0, and 50 - 100 gives 4096. 4095 + 1 reaches 4096 exactly.
    const Case cases[] = {{4096, 1, KEY_PLUS, 0},   {0, 1, KEY_MINUS, 4096}, {4095, 1, KEY_PLUS, 4096},
                          {4000, 100, KEY_PLUS, 0}, {50, 100, KEY_MINUS, 4096}, {500, 10, KEY_MINUS, 490}};
    for (auto c : cases) {
        g_settings.tank1_cal[0] = c.before;
        g_menu_step = c.step;
        edit(1, c.key);
        EXPECT_EQ(int(g_settings.tank1_cal[0]), c.after) << c.before << " step " << c.step;
    }
    // In SENDER mode the rotary leaves the points alone.
    g_tank_cal_mode = 0;
    g_settings.tank1_cal[0] = 500;
    edit(1, KEY_PLUS);
    EXPECT_EQ(int(g_settings.tank1_cal[0]), 500);
}

TEST_F(TankCalibrateTest, PointLabelsShareOutTheTankSize)
{
    // The six labels divide the size into five equal parts: 45 / 5 = 9 gives 0, 9 and so on up to
    // 45, or 0.0 to 4.5 when shown in tenths.
    g_settings.tank1_size = 45;
    struct Case { uint8_t unit, resolution; const char *labels[6]; };
    const Case cases[] = {
        {0, 0, {"0L: ", "9L: ", "18L: ", "27L: ", "36L: ", "45L: "}},
        {0, 1, {"0.0L: ", "0.9L: ", "1.8L: ", "2.7L: ", "3.6L: ", "4.5L: "}},
        {1, 0, {"0.0G: ", "0.9G: ", "1.8G: ", "2.7G: ", "3.6G: ", "4.5G: "}},
    };
    for (const auto &c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.resolution;
        g_menu_pos = 0;
        g_current_screen();
        for (int i = 0; i < 6; i++)
            EXPECT_TRUE(row_label(i + 1, c.labels[i])) << c.labels[i];
    }
    // The live reading set in SetUp shows on its own line in colour 247.
    EXPECT_TRUE(shows_text(100, 200, "TANK 1 ADC: 1234 ", 10, 1, 247));
}

TEST_F(TankCalibrateTest, StepLabelShowsInManualModeOffTheModeRow)
{
    struct Case { uint8_t mode, pos; uint16_t step; const char *label; };
    // The step label appears in manual mode when the cursor is on a point row.
    const Case cases[] = {{1, 2, 10, "X10"}, {1, 2, 100, "X100"}, {1, 2, 1, "X1"}};
    for (auto c : cases) {
        g_tank_cal_mode = c.mode;
        g_menu_pos = c.pos;
        g_menu_step = c.step;
        g_current_screen();
        EXPECT_TRUE(shows_text(186, 254, c.label, 8, 0, 15)) << c.label;
    }
    for (auto c : {Case{0, 2, 10, "X10"}, Case{1, 0, 10, "X10"}}) {
        // Clearing the frame keeps a label drawn by the first loop from satisfying the check that
        // it is absent.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_tank_cal_mode = c.mode;
        g_menu_pos = c.pos;
        g_menu_step = c.step;
        g_current_screen();
        // No label in sender mode, and none on row 0 even in manual mode.
        EXPECT_FALSE(shows_text(186, 254, c.label, 8, 0, 15)) << "mode " << int(c.mode) << " row " << int(c.pos);
    }
}

} // namespace
