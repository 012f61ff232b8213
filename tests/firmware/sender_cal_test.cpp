/*
 * Checks the sender calibration page, which edits g_cal_points_work, a working copy of a channel's
 * calibration table opened by menu_sender_cal_open. Row 0 holds the point count, and each point
 * takes two rows after it: its value on the odd row and its reading on the even row. A table of n
 * points therefore has 2n + 1 rows. SOFT2 stores the copy and returns to the page named at
 * opening; SOFT1 leaves for the main display without storing; SOFT3 cycles the step. Before each
 * test, SetUp selects aux slot 1 and opens its temperature table.
 */
#include "display/main_display.h"
#include "display/screen.h"
#include "menus/channel_setup.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "menus/sender_cal.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

namespace {

class SenderCalTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The page takes its units and names from the current-channel pointers, so these point at
        // slot 1 before the table is opened.
        g_cur_aux_slot = 1;
        g_cur_pressure_channel = &g_settings.aux_pressure[1];
        g_cur_temp_channel = &g_settings.aux_temperature[1];
        menu_sender_cal_open(g_settings.aux_temperature[1].cal, CAL_CHANNEL_TEMPERATURE, menu_channel_setup);
    }
};

TEST_F(SenderCalTest, RowsFollowThePointCountAndScrollTenAtATime)
{
    // Two points make rows 0 to 4. Plus past row 4 wraps to 0, and minus from row 0 wraps back to
    // 4.
    g_cal_points_work.count = 2;
    g_menu_pos = 4;
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 0);
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 4);

    // Sixteen points make 33 rows. With the cursor on row 32, the next frame sets the top to 32 -
    // 9 = 23, which shows ten rows. Rows 0 to 9 fit below top 0, and row 10 scrolls the top down
    // by one.
    g_cal_points_work.count = 16;
    g_menu_pos = 0;
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 32);
    g_current_screen();
    EXPECT_EQ(g_menu_top, 23);
    g_menu_pos = 9;
    g_current_screen();
    EXPECT_EQ(g_menu_top, 0);
    g_menu_pos = 10;
    g_current_screen();
    EXPECT_EQ(g_menu_top, 1);
}

TEST_F(SenderCalTest, PointCountWrapsAndKeepsHiddenPoints)
{
    SenderCalTable &w = g_cal_points_work;
    w.count = 16;
    // The count wraps from 16 to 2 and from 2 to 16.
    edit(0, KEY_PLUS);
    EXPECT_EQ(int(w.count), 2);
    edit(0, KEY_MINUS);
    EXPECT_EQ(int(w.count), 16);
    w.points[15].value = 123;
    // Lowering the count changes only count. Point 15's value survives at 3 points and reappears
    // once count is back at 16.
    w.count = 3;
    edit(0, KEY_MINUS);
    EXPECT_EQ(int(w.count), 2);
    w.count = 16;
    EXPECT_EQ(int(w.points[15].value), 123);
}

TEST_F(SenderCalTest, DamagedPointCountIsShownAsTheNearestValidOne)
{
    struct Case { uint8_t count, shown; };
    // A count below 2 is shown as 2, and one above 16 as 16. Minus from row 0 therefore lands on
    // row 2 * shown.
    for (auto c : {Case{0, 2}, Case{1, 2}, Case{17, 16}, Case{255, 16}}) {
        g_cal_points_work.count = c.count;
        g_menu_pos = 0;
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, 2 * c.shown) << int(c.count);
    }
}

TEST_F(SenderCalTest, ValuesAndReadingsStepAgainstTheirLimitsBeforeTheStep)
{
    SenderCalTable &w = g_cal_points_work;
    struct Case { uint8_t row; int16_t before; uint16_t step; uint8_t key; int16_t after; };
    // Values wrap over 0..999 and readings over 0..4095, but the bound is tested before the step
    // is added. So 998 + 10 gives 1008 and 5 - 10 gives -5, since neither started at its bound,
    // while 999 + 1 wraps to 0 and 0 - 1 wraps to 999.
    const Case cases[] = {
        {1, 998, 10, KEY_PLUS, 1008}, {1, 999, 1, KEY_PLUS, 0},    {1, 0, 1, KEY_MINUS, 999},
        {1, 5, 10, KEY_MINUS, -5},    {1, 50, 10, KEY_PLUS, 60},   {2, 4095, 1, KEY_PLUS, 0},
        {2, 0, 100, KEY_MINUS, 4095}, {2, 4094, 100, KEY_PLUS, 4194}, {2, 50, 100, KEY_MINUS, -50},
        {4, 720, 10, KEY_MINUS, 710},
    };
    for (auto c : cases) {
        // Row r belongs to point (r - 1) / 2. Setting value and reading alike lets one check read
        // whichever one the row edits.
        SenderCalPoint &point = w.points[(c.row - 1) / 2];
        point.value = point.reading = c.before;
        g_menu_step = c.step;
        edit(c.row, c.key);
        int16_t v = c.row % 2 ? point.value : point.reading;
        EXPECT_EQ(v, c.after) << "row " << int(c.row) << " from " << c.before << " step " << c.step;
    }
}

TEST_F(SenderCalTest, StepKeyAndLabelByRow)
{
    // On a reading row, two SOFT3 presses step the size from 1 through 10 to 100.
    g_menu_pos = 2;
    press(KEY_SOFT3);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 100);
    EXPECT_TRUE(shows_text(186, 254, "X10", 8, 0, 15));   // drawn before the key
    press(KEY_NONE);
    EXPECT_TRUE(shows_text(186, 254, "X100", 8, 0, 15));

    // A display row takes X1 and X10 only: the step of 100 goes back to 1.
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // The frame was cleared so that the earlier X100 cannot match. Moving up to row 1, a display
    // row, and drawing a frame applies that row's rule, after which SOFT3 cycles only 1 and 10.
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 1);
    press(KEY_NONE);
    EXPECT_EQ(g_menu_step, 1);
    EXPECT_TRUE(shows_text(186, 254, "X1", 8, 0, 15));
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 10);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);

    // On row 0, the point count, SOFT3 leaves the step as it is.
    g_menu_pos = 0;
    g_menu_step = 10;
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 10);
}

TEST_F(SenderCalTest, DisplayValuesShowInTheChannelUnit)
{
    struct Case { uint8_t kind, unit, temp_unit; int16_t value; const char *text; const char *step; };
    // Temperatures show three digits in C or F according to temp_unit. Pressure unit 1 shows whole
    // psi, unit 0 tenths of bar and unit 2 tenths of psi. A tenths unit labels the smallest step
    // X0.1.
    const Case cases[] = {
        {CAL_CHANNEL_TEMPERATURE, 0, 0, 30, "030 \xb0" "C", "X1"},
        {CAL_CHANNEL_TEMPERATURE, 0, 1, 250, "250 \xb0" "F", "X1"},
        {CAL_CHANNEL_PRESSURE, 1, 0, 45, "045 psi", "X1"},
        {CAL_CHANNEL_PRESSURE, 0, 0, 45, "4.5 bar", "X0.1"},
        {CAL_CHANNEL_PRESSURE, 2, 0, 123, "12.3 psi", "X0.1"},
    };
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_cal_channel_kind = c.kind;
        g_settings.aux_pressure[1].unit = c.unit;
        g_settings.temp_unit = c.temp_unit;
        g_cal_points_work.points[0].value = c.value;
        g_menu_pos = 1;
        g_menu_step = 1;
        g_current_screen();
        // The label is drawn again so that g_text_x1 gives the x at which the value text is looked
        // for.
        gfx_text(100, menu_row_y(1), "DISPLAY 1: ", 0, 8, 1, 0);
        EXPECT_TRUE(shows_text(g_text_x1, menu_row_y(1), c.text, 8, 1, 247)) << c.text;
        EXPECT_TRUE(shows_text(186, 254, c.step, 8, 0, 15)) << c.text;
    }
}

TEST_F(SenderCalTest, HeaderAndLiveReadingNameTheChannel)
{
    // The live line reads the slot's ADC for an aux channel and the fuel pressure sensor for the
    // fuel channel. The different numbers, 1234 and 987, tell which one was shown.
    g_aux_adc[1] = 1234;
    g_sensor_fuel_press = 987;
    struct Case { uint8_t kind; PressureChannelSettings *channel; const char *title, *live; };
    const Case cases[] = {
        {CAL_CHANNEL_TEMPERATURE, &g_settings.aux_pressure[1], "TEMPERATURE SETUP", "TEMPERATURE SENDER ADC: 1234"},
        {CAL_CHANNEL_PRESSURE, &g_settings.aux_pressure[1], "PRESSURE SETUP", "PRESSURE SENDER ADC: 1234"},
        {CAL_CHANNEL_PRESSURE, &g_settings.fuel_pressure, "FUEL PRESSURE SETUP", "FUEL PRESSURE ADC: 987"},
    };
    for (auto c : cases) {
        g_cal_channel_kind = c.kind;
        g_cur_pressure_channel = c.channel;
        g_current_screen();
        EXPECT_TRUE(shows_text(478, 0, c.title, 10, 2, 247)) << c.title;
        EXPECT_TRUE(shows_text(478, 20, "CALIBRATE SENDER", 10, 2, 15));
        EXPECT_TRUE(shows_text(100, 230, c.live, 10, 1, 247)) << c.live;
    }
}

TEST_F(SenderCalTest, CursorRowLabelTurnsWhileEditingButTheValueStaysRed)
{
    // The cursor row's label is drawn in colour 247 while browsing and in 15 while editing. The
    // value after it stays 247 in both cases. The default table holds 10 points.
    g_menu_pos = 0;
    g_current_screen();
    EXPECT_TRUE(shows_text(100, 50, "POINTS: ", 8, 1, 247));
    g_menu_edit = 1;
    g_current_screen();
    EXPECT_TRUE(shows_text(100, 50, "POINTS: ", 8, 1, 15));
    gfx_text(100, 50, "POINTS: ", 0, 8, 1, 15);
    EXPECT_TRUE(shows_text(g_text_x1, 50, "10", 8, 1, 247));
}

TEST_F(SenderCalTest, BackStoresTheCopyAndExitDropsIt)
{
    TempChannelSettings &t = g_settings.aux_temperature[1];
    int16_t old_value = t.cal.points[0].value;
    // Edits reach only the working copy, and SOFT1 leaves with the channel's table as it was.
    edit(1, KEY_PLUS);
    EXPECT_EQ(int(t.cal.points[0].value), old_value);   // untouched until BACK
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
    EXPECT_EQ(int(t.cal.points[0].value), old_value);

    menu_sender_cal_open(t.cal, CAL_CHANNEL_TEMPERATURE, menu_channel_setup);
    // SOFT2 stores the whole copy, including the count lowered from 10 to 9. It also clears edit
    // mode and returns to the opening page, with the cursor on 2 for the channel page and on 3 for
    // the fuel pressure page.
    edit(1, KEY_PLUS);
    edit(0, KEY_MINUS);
    g_menu_edit = 1;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_channel_setup);
    EXPECT_EQ(g_menu_pos, 2);
    EXPECT_EQ(g_menu_edit, 0);
    EXPECT_EQ(int(t.cal.points[0].value), old_value + 1);
    EXPECT_EQ(int(t.cal.count), 9);

    PressureChannelSettings &p = g_settings.fuel_pressure;
    g_cur_pressure_channel = &p;
    menu_sender_cal_open(p.cal, CAL_CHANNEL_PRESSURE, menu_fuel_pressure_setup);
    // Row 2 is point 0's reading, so the stored reading must equal what the copy held before
    // SOFT2.
    edit(2, KEY_PLUS);
    int16_t reading = g_cal_points_work.points[0].reading;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_fuel_pressure_setup);
    EXPECT_EQ(g_menu_pos, 3);
    EXPECT_EQ(int(p.cal.points[0].reading), reading);
}

} // namespace
