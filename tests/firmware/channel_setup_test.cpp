/*
 * Tests of the set-up pages for the auxiliary slots, the main current input and fuel pressure,
 * driven through MenuTest's open, press and edit helpers. Each test sets globals, presses keys and
 * checks either the settings the page changed or the text it drew. The page edits the channel that
 * g_cur_aux_slot and the three channel pointers name, so open_slot must run before a slot's page
 * is drawn or edited. Row counts come from the page wrapping its cursor, and drawn values are
 * found by drawing their label again to learn where the value starts.
 */
#include <cstring>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/channel_setup.h"
#include "menus/ems_setup.h"
#include "menus/fuel_setup.h"
#include "menus/menu_framework.h"
#include "menus/sender_cal.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

namespace {

// SetUp clears g_aux_alt_input so that slot 2 keeps its own title; CoolantInputRenamesAnalogAuxOne
// sets it and puts it back.
class ChannelSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_aux_alt_input = 0;
        open_slot(0);
    }

    static void open_slot(uint8_t s)
    {
        // All three channel pointers are set whatever the slot's function, so any of the pressure,
        // temperature or current rows reads the slot's own settings.
        g_cur_aux_slot = s;
        g_cur_pressure_channel = &g_settings.aux_pressure[s];
        g_cur_temp_channel = &g_settings.aux_temperature[s];
        g_cur_current_channel = &g_settings.aux_current[s];
        g_current_screen = menu_channel_setup;
    }

    static int row_count()
    {
        // Not editing, so KEY_MINUS moves the cursor rather than changing a value.
        g_menu_pos = 0;
        g_menu_edit = 0;
        // From row 0 the cursor wraps to the last row, so its position plus one is the count: with
        // 11 rows it lands on 10 and n is 11.
        press(KEY_MINUS);
        int n = g_menu_pos + 1;
        // Puts the cursor back on row 0 so the caller's next draw or edit starts from the top.
        g_menu_pos = 0;
        return n;
    }

    static bool row_shows(int row, const char *label)
    {
        // Rows are placed relative to g_menu_top, so a scrolled page still finds its label; either
        // colour 15 or 247 counts as shown.
        int y = menu_row_y(row - g_menu_top);
        return shows_text(100, int16_t(y), label, 8, 1, 15) || shows_text(100, int16_t(y), label, 8, 1, 247);
    }
};

TEST_F(ChannelSetupTest, RowsFollowTheSlotFunctionAndSender)
{
    // The row count depends on the slot, its function, the pressure sender type and sender, and
    // the temperature sender: oil pressure on slot 1 has 13 rows and aux pressure on slot 2 has
    // 14.
    struct Case { uint8_t slot, function, sender_type, sender, temp_sender; int rows; const char *what; };
    const Case cases[] = {
        {0, AUX_TEMPERATURE, 0, 0, 1, 11, "oil temp, VDO 150"},
        {0, AUX_TEMPERATURE, 0, 0, 3, 12, "oil temp, user curve"},
        {2, AUX_TEMPERATURE, 0, 0, 2, 13, "aux temp, LM335 and a label"},
        {1, AUX_PRESSURE, 0, 0, 0, 13, "oil pressure, VDO, no label"},
        {2, AUX_PRESSURE, 0, 0, 0, 14, "aux pressure, VDO, with label"},
        {2, AUX_PRESSURE, 2, 2, 0, 15, "aux pressure, 4-20mA"},
        {2, AUX_PRESSURE, 1, 1, 0, 14, "aux pressure, user curve"},
        {3, AUX_CURRENT, 0, 0, 0, 11, "current"},
        {2, AUX_OFF, 0, 0, 0, 1, "off"},
    };
    for (const auto &c : cases) {
        open_slot(c.slot);
        g_settings.aux_slot_type[c.slot] = c.function;
        g_settings.aux_pressure[c.slot].sender_type = c.sender_type;
        g_settings.aux_pressure[c.slot].sender = c.sender;
        g_settings.aux_temperature[c.slot].sender = c.temp_sender;
        EXPECT_EQ(row_count(), c.rows) << c.what;
    }
}

// A slot offers only its own functions: slot 0 goes between temperature and off, slot 1 between
// pressure and off, slot 2 through temperature, current and off, and slot 3 between current and
// off. A pressure setting left on slot 3 steps to off.
TEST_F(ChannelSetupTest, FunctionRowOffersOnlyWhatTheSlotIsWiredFor)
{
    struct Case { uint8_t slot; uint8_t key; uint8_t before, after; };
    const Case cases[] = {
        {0, KEY_PLUS, AUX_TEMPERATURE, AUX_OFF}, {0, KEY_MINUS, AUX_OFF, AUX_TEMPERATURE},
        {1, KEY_PLUS, AUX_PRESSURE, AUX_OFF},    {1, KEY_PLUS, AUX_OFF, AUX_PRESSURE},
        {2, KEY_PLUS, AUX_TEMPERATURE, AUX_CURRENT}, {2, KEY_PLUS, AUX_CURRENT, AUX_OFF},
        {3, KEY_MINUS, AUX_OFF, AUX_CURRENT},    {3, KEY_MINUS, AUX_PRESSURE, AUX_OFF},
    };
    for (auto c : cases) {
        open_slot(c.slot);
        g_settings.aux_slot_type[c.slot] = c.before;
        edit(0, c.key);
        EXPECT_EQ(int(g_settings.aux_slot_type[c.slot]), c.after) << "slot " << int(c.slot) << " from " << int(c.before);
    }
}

TEST_F(ChannelSetupTest, PressureUnitChangeClampsTheRangeAndAlarms)
{
    open_slot(1);
    PressureChannelSettings &p = g_settings.aux_pressure[1];
    // Unit 2 with a 250 maximum and a 0 minimum lies outside bar's limits, so the unit change must
    // clamp both.
    p.unit = 2;
    p.display_max = 250;
    p.display_min = 0;
    p.press_at_20ma = 900;
    edit(4, KEY_PLUS);   // UNIT: psi(0.1) wraps to bar
    EXPECT_EQ(int(p.unit), 0);
    // Bar allows a maximum of at most 100 and a minimum of at least 1, and the high alarm is set
    // to 80.
    EXPECT_EQ(int(p.display_max), 100);
    EXPECT_EQ(int(p.display_min), 1);
    EXPECT_EQ(int(p.high_alarm), 80);
    EXPECT_EQ(int(p.press_at_20ma), 900);   // the transmitter points are left alone
}

TEST_F(ChannelSetupTest, PressureValuesWrapAtTheUnitLimit)
{
    open_slot(2);
    g_settings.aux_slot_type[2] = AUX_PRESSURE;
    PressureChannelSettings &p = g_settings.aux_pressure[2];
    p.sender_type = 2;
    p.sender = 2;
    // rows: 3 4 mA, 4 20 mA, 7 DISPLAY MAX
    struct Case { uint8_t unit; uint8_t row; int16_t before; uint16_t step; uint8_t key; int16_t after; };
    const Case cases[] = {
        {0, 7, 100, 1, KEY_PLUS, 1},  {0, 7, 1, 1, KEY_MINUS, 100},  {1, 7, 145, 10, KEY_PLUS, 1},
        {2, 7, 5, 10, KEY_MINUS, 999}, {1, 3, 150, 1, KEY_PLUS, 0},  {1, 3, 0, 1, KEY_MINUS, 150},
        {2, 4, 995, 10, KEY_PLUS, 0}, {2, 4, 500, 100, KEY_MINUS, 400},
    };
    for (auto c : cases) {
        p.unit = c.unit;
        // All three get the start value, so whichever of rows 3, 4 and 7 is edited starts from it.
        p.display_max = p.press_at_4ma = p.press_at_20ma = c.before;
        g_menu_step = c.step;
        edit(c.row, c.key);
        int16_t v = c.row == 7 ? p.display_max : c.row == 3 ? p.press_at_4ma : p.press_at_20ma;
        EXPECT_EQ(v, c.after) << "unit " << int(c.unit) << " row " << int(c.row) << " from " << c.before;
    }
}

TEST_F(ChannelSetupTest, ChoosingFourToTwentyMilliampsTurnsAVdoSenderIntoRotax)
{
    open_slot(2);
    g_settings.aux_slot_type[2] = AUX_PRESSURE;
    PressureChannelSettings &p = g_settings.aux_pressure[2];
    p.sender_type = 1;
    p.sender = 0;
    // Sender type 1 steps to 2, and the sender follows it to 2.
    edit(1, KEY_PLUS);
    EXPECT_EQ(int(p.sender_type), 2);
    EXPECT_EQ(int(p.sender), 2) << "the sender follows the type as it changes";
    g_menu_pos = 0;
    // Calling the screen function draws the page.
    g_current_screen();
    // Drawing the label again leaves its end in g_text_x1, the x at which the check looks for the
    // sender's name.
    gfx_text(100, menu_row_y(2), "SENDER: ", 0, 8, 1, 15);
    EXPECT_TRUE(shows_text(g_text_x1, menu_row_y(2), "ROTAX", 8, 1, 15));
    EXPECT_TRUE(row_shows(3, "PRESSURE @ 4mA: "));
    EXPECT_TRUE(row_shows(4, "PRESSURE @ 20mA: "));

    // Back to resistive: the sender is VDO again, and the SENDER row offers VDO and USER only.
    edit(1, KEY_PLUS);
    EXPECT_EQ(int(p.sender_type), 0);
    EXPECT_EQ(int(p.sender), 0);
    edit(2, KEY_PLUS);
    EXPECT_EQ(int(p.sender), 1);
    edit(2, KEY_PLUS);
    EXPECT_EQ(int(p.sender), 0);
    p.sender_type = 1;
    p.sender = 1;
    edit(2, KEY_MINUS);
    EXPECT_EQ(int(p.sender), 2);
    edit(2, KEY_MINUS);
    EXPECT_EQ(int(p.sender), 1);
}

TEST_F(ChannelSetupTest, DrawingAPageLeavesTheSettingsAsTheyWere)
{
    // Senders that do not go with their type, as a settings file may hold them: the page shows
    // the sender the sensor steps use and changes nothing until a value is edited.
    struct Case { const char *what; ScreenFn page; PressureChannelSettings *channel; uint8_t type, sender;
                  const char *shown; };
    // Each case pairs a sender with a type it does not go with: sender 0 with type 2 on an aux
    // slot, and with type 1 for fuel pressure.
    const Case cases[] = {
        {"VDO on 4-20mA", menu_channel_setup, &g_settings.aux_pressure[2], 2, 0, "VDO"},
        {"fuel pressure, VDO on 0-5V", menu_fuel_pressure_setup, &g_settings.fuel_pressure, 1, 0, "VDO"},
    };
    for (const auto &c : cases) {
        open_slot(2);
        g_settings.aux_slot_type[2] = AUX_PRESSURE;
        g_settings.fuel_press_display = 1;
        g_cur_pressure_channel = c.channel;
        g_current_screen = c.page;
        c.channel->sender_type = c.type;
        c.channel->sender = c.sender;
        // A full copy of the record, so the memcmp below catches a change to any byte that drawing
        // the page makes.
        const SettingsRecord before = g_settings;
        g_menu_pos = 0;
        // KEY_NONE only draws the page.
        press(KEY_NONE);
        EXPECT_EQ(std::memcmp(&before, &g_settings, sizeof before), 0) << c.what;
        gfx_text(100, menu_row_y(2), "SENDER: ", 0, 8, 1, 15);
        EXPECT_TRUE(shows_text(g_text_x1, menu_row_y(2), c.shown, 8, 1, 15)) << c.what;
    }
}

TEST_F(ChannelSetupTest, TemperatureValuesWrapAndTheUnitConvertsNothing)
{
    // Slot 0 is open from SetUp.
    TempChannelSettings &t = g_settings.aux_temperature[0];
    // slot 0 with VDO 150: row 2 unit, 3 DISPLAY MAX
    struct Case { uint8_t unit; int16_t before; uint16_t step; uint8_t key; int16_t after; };
    // Unit 0 runs from -40 to 300 and unit 1 from -40 to 570, each wrapping at its ends; 120 plus
    // 10 stays inside, at 130.
    const Case cases[] = {{0, 300, 10, KEY_PLUS, -40}, {0, -40, 1, KEY_MINUS, 300}, {1, 570, 1, KEY_PLUS, -40},
                          {1, -35, 10, KEY_MINUS, 570}, {0, 120, 10, KEY_PLUS, 130}};
    for (auto c : cases) {
        g_settings.temp_unit = c.unit;
        t.display_max = c.before;
        g_menu_step = c.step;
        edit(3, c.key);
        EXPECT_EQ(int(t.display_max), c.after) << "unit " << int(c.unit) << " from " << c.before;
    }
    // Changing the unit keeps 300 as it is; nothing is converted.
    g_settings.temp_unit = 0;
    t.display_max = 300;
    edit(2, KEY_PLUS);
    EXPECT_EQ(int(g_settings.temp_unit), 1);
    EXPECT_EQ(int(t.display_max), 300);
}

TEST_F(ChannelSetupTest, Lm335OffsetStopsAtThirty)
{
    open_slot(2);
    g_settings.aux_slot_type[2] = AUX_TEMPERATURE;
    TempChannelSettings &t = g_settings.aux_temperature[2];
    t.sender = 2;
    struct Case { int8_t before; uint8_t key; int8_t after; };
    // The offset stops at plus or minus 30 instead of wrapping, and moves by one whatever
    // g_menu_step holds.
    const Case cases[] = {{30, KEY_PLUS, 30}, {-30, KEY_MINUS, -30}, {29, KEY_PLUS, 30}, {0, KEY_MINUS, -1}};
    for (auto c : cases) {
        t.lm335_offset = c.before;
        g_menu_step = 10;   // the offset moves by one whatever the step
        edit(2, c.key);
        EXPECT_EQ(int(t.lm335_offset), c.after) << int(c.before);
    }
    // The row shows the signed offset and the slot's reading in g_aux_temp_c, as "+5 21" followed
    // by a degree sign and C.
    g_aux_temp_c[2] = 21;
    t.lm335_offset = 5;
    g_menu_pos = 0;
    g_current_screen();
    gfx_text(100, menu_row_y(2), "LM335: ", 0, 8, 1, 15);
    EXPECT_TRUE(shows_text(g_text_x1, menu_row_y(2), "+5 21\xb0" "C", 8, 1, 15));
}

TEST_F(ChannelSetupTest, CurrentValuesAndGainWrap)
{
    open_slot(3);
    CurrentChannelSettings &c = g_settings.aux_current[3];
    struct Case { uint8_t row; int32_t before; uint16_t step; uint8_t key; int32_t after; };
    // From the cases: gain wraps between 1 and 1000, display max wraps between -100 and 100, and
    // display min moves from -50 to -40 by a step of 10.
    const Case cases[] = {
        {10, 1000, 1, KEY_PLUS, 1}, {10, 5, 10, KEY_MINUS, 1000}, {10, 1, 1, KEY_MINUS, 1000},
        {10, 995, 10, KEY_PLUS, 1}, {1, 100, 1, KEY_PLUS, -100},  {1, -100, 1, KEY_MINUS, 100},
        {1, 95, 10, KEY_PLUS, -100}, {2, -50, 10, KEY_PLUS, -40},
    };
    for (auto k : cases) {
        // The row picks the field the case starts from: row 10 is the gain, row 1 display max, row
        // 2 display min.
        if (k.row == 10)
            c.gain = uint16_t(k.before);
        else if (k.row == 1)
            c.display_max = int16_t(k.before);
        else
            c.display_min = int16_t(k.before);
        g_menu_step = k.step;
        edit(k.row, k.key);
        int32_t v = k.row == 10 ? c.gain : k.row == 1 ? c.display_max : c.display_min;
        EXPECT_EQ(v, k.after) << "row " << int(k.row) << " from " << k.before;
    }
}

// On the gain row the step key cycles 1, 10, 100; two presses reach 100. On other rows it cycles
// only 1 and 10, and a step of 100 carried to such a row goes next to 1.
TEST_F(ChannelSetupTest, StepKeyCyclesToOneHundredOnlyOnTheGainRow)
{
    open_slot(3);
    g_menu_pos = 10;
    press(KEY_SOFT3);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 100);
    for (int i = 0; i < 9; i++)
        press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 1);
    EXPECT_EQ(g_menu_step, 100);   // moving away keeps the step
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 10);
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
}

TEST_F(ChannelSetupTest, StepLabelShowsWholeOrTenthUnits)
{
    struct Case { uint8_t unit; uint16_t step; const char *label; };
    // Units 0 and 2 show the step in tenths, so a step of 10 reads X1.0; unit 1 shows whole units.
    const Case cases[] = {{1, 1, "X1"},    {1, 10, "X10"},   {1, 100, "X100"},
                          {0, 1, "X0.1"},  {2, 10, "X1.0"},  {0, 100, "X10.0"}};
    for (auto c : cases) {
        // The frame buffer is cleared so the checks see only what menu_step_label draws.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_menu_step = c.step;
        g_menu_pos = 5;
        menu_step_label(c.unit, 5);
        EXPECT_TRUE(shows_text(186, 254, c.label, 8, 0, 15)) << c.label;
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        // With the cursor on row 5, asking for the label on row 4 must draw nothing at all.
        menu_step_label(c.unit, 4);
        EXPECT_TRUE(lit().empty());
    }
}

TEST_F(ChannelSetupTest, BackReturnsToTheEntryThatOpenedThePage)
{
    // Slot s was opened from EMS SETUP row s + 6, and back returns to that row and ends any edit.
    for (uint8_t s = 0; s < AUX_SLOTS; s++) {
        open_slot(s);
        g_menu_edit = 1;
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_ems_setup);
        EXPECT_EQ(g_menu_pos, s + 6);
        EXPECT_EQ(g_menu_edit, 0);
    }
    g_current_screen = menu_current_setup;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_ems_setup);
    // The main current page returns to EMS SETUP row 10.
    EXPECT_EQ(g_menu_pos, 10);

    // Fuel pressure returns to the fuel set-up row stored in g_fuel_setup_row and resets the
    // scroll to the top.
    g_fuel_setup_row = 8;
    g_cur_pressure_channel = &g_settings.fuel_pressure;
    g_current_screen = menu_fuel_pressure_setup;
    g_menu_top = 3;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_fuel_setup);
    EXPECT_EQ(g_menu_pos, 8);
    EXPECT_EQ(g_menu_top, 0);

    g_current_screen = menu_channel_setup;
    // KEY_SOFT1 leaves for the main display.
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

TEST_F(ChannelSetupTest, FuelPressureLinkSelectsTheFuelPressureChannel)
{
    g_current_screen = menu_fuel_setup;
    uint8_t kinds[12];
    // The fuel set-up rows are listed into kinds, and the pressure link is the last of them.
    uint8_t n = menu_fuel_setup_rows(kinds);
    g_menu_pos = uint8_t(n - 1);
    ASSERT_EQ(kinds[n - 1], FUEL_ITEM_PRESSURE);
    g_menu_step = 100;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_fuel_pressure_setup);
    EXPECT_EQ(g_cur_pressure_channel, &g_settings.fuel_pressure);
    // Opening the pressure page resets a step of 100 to 1.
    EXPECT_EQ(g_menu_step, 1);

    // With the display off only the first row is left; the page has no LABEL row.
    g_settings.fuel_press_display = 0;
    EXPECT_EQ(row_count(), 1);
    edit(0, KEY_PLUS);
    EXPECT_EQ(int(g_settings.fuel_press_display), 1);
    g_settings.fuel_pressure.sender_type = 0;
    g_settings.fuel_pressure.sender = 0;
    EXPECT_EQ(row_count(), 13);
}

TEST_F(ChannelSetupTest, CalibrateSenderOpensOnlyForAUserSender)
{
    open_slot(1);
    PressureChannelSettings &p = g_settings.aux_pressure[1];
    p.sender = 0;
    // The item is called directly to see that on a non-user sender it eats the push (g_key_event
    // becomes KEY_NONE) and stays on the page.
    g_menu_pos = 3;
    g_key_event = KEY_PUSH;
    menu_pressure_sender_item(PRESS_ITEM_CALIBRATE, 3);
    EXPECT_EQ(g_key_event, KEY_NONE);
    EXPECT_EQ(g_current_screen, menu_channel_setup);

    p.sender = 1;
    // The stored calibration point must show up in g_cal_points_work, the copy the calibration
    // page edits.
    p.cal.points[0].value = 77;
    g_menu_pos = 3;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_sender_calibrate);
    EXPECT_EQ(g_cal_channel_kind, CAL_CHANNEL_PRESSURE);
    EXPECT_EQ(g_return_screen, menu_channel_setup);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(int(g_cal_points_work.points[0].value), 77);

    // The return screen follows whichever page opened the calibration, here the fuel pressure
    // page.
    g_cur_pressure_channel = &g_settings.fuel_pressure;
    g_settings.fuel_pressure.sender_type = 0;
    g_settings.fuel_pressure.sender = 1;
    g_current_screen = menu_fuel_pressure_setup;
    g_menu_pos = 3;
    press(KEY_PUSH);
    EXPECT_EQ(g_return_screen, menu_fuel_pressure_setup);

    // For temperature, sender 3 is the user curve and CALIBRATE sits on row 2.
    open_slot(0);
    g_settings.aux_temperature[0].sender = 3;
    g_menu_pos = 2;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_sender_calibrate);
    EXPECT_EQ(g_cal_channel_kind, CAL_CHANNEL_TEMPERATURE);
    EXPECT_EQ(g_return_screen, menu_channel_setup);
}

TEST_F(ChannelSetupTest, ZeroConfirmationStoresSixteenTimesTheRawInput)
{
    struct Case { bool main; uint16_t raw; int16_t zero; };
    // The raw input times 16 is stored and held at INT16_MAX: 2047 gives 32752, while 4095 would
    // give 65520 and so stores 32767.
    const Case cases[] = {{false, 1000, 16000}, {true, 2047, 32752}, {true, 4095, INT16_MAX}, {false, 0, 0}};
    for (auto c : cases) {
        open_slot(3);
        g_current_screen = c.main ? menu_current_zero_confirm : menu_aux_current_zero_confirm;
        g_settings.current_display = 1;
        g_cur_current_channel = c.main ? &g_settings.current : &g_settings.aux_current[3];
        (c.main ? g_sensor_current : g_aux_adc[3]) = c.raw;
        g_menu_pos = 0;
        // KEY_PLUS moves to row 1, the confirming answer.
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 1);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, scr_msg_done);
        // After saving, the cursor goes back to the zero row, 9, of the page it returns to.
        EXPECT_EQ(g_menu_pos, 9);
        EXPECT_EQ(int(c.main ? g_calibration.current_zero : g_calibration.aux_current_zero[3]), c.zero) << c.raw;
        EXPECT_EQ(g_return_screen, c.main ? menu_current_setup : menu_channel_setup);
    }

    // Pushing on row 0 leaves without storing, so the earlier zero of 5 must stay.
    g_calibration.current_zero = 5;
    g_current_screen = menu_current_zero_confirm;
    g_menu_pos = 0;
    press(KEY_SOFT1);   // keys 1 to 5 do nothing here
    EXPECT_EQ(g_current_screen, menu_current_zero_confirm);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_current_setup);
    EXPECT_EQ(g_menu_pos, 9);
    EXPECT_EQ(int(g_calibration.current_zero), 5);
}

// The zero row opens its confirmation with the cursor on row 0, the answer that stores nothing.
TEST_F(ChannelSetupTest, ZeroRowOpensTheConfirmationOnNo)
{
    open_slot(3);
    g_menu_pos = 9;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_aux_current_zero_confirm);
    EXPECT_EQ(g_menu_pos, 0);

    g_settings.current_display = 1;
    g_cur_current_channel = &g_settings.current;
    g_current_screen = menu_current_setup;
    g_menu_pos = 9;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_current_zero_confirm);
}

TEST_F(ChannelSetupTest, GainRowShowsSmallCurrentsToATenth)
{
    open_slot(3);
    g_settings.aux_current[3].gain = 250;
    struct Case { int16_t tenths, amps; const char *text; };
    // Readings between -9.9 and 9.9 A are drawn from g_aux_current_tenths with one decimal; at 10
    // A and beyond the whole amps in g_aux_current are drawn.
    const Case cases[] = {{87, 9, "250 8.7A"}, {-99, -10, "250 -9.9A"}, {100, 10, "250 10A"}, {-100, -10, "250 -10A"}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_aux_current_tenths[3] = c.tenths;
        g_aux_current[3] = c.amps;
        g_menu_pos = 0;
        g_current_screen();
        gfx_text(100, menu_row_y(10), "CURRENT SENSOR GAIN: ", 0, 8, 1, 15);
        EXPECT_TRUE(shows_text(g_text_x1, menu_row_y(10), c.text, 8, 1, 15)) << c.text;
    }
}

TEST_F(ChannelSetupTest, CoolantInputRenamesAnalogAuxOne)
{
    open_slot(2);
    // With the alternate input on, slot 2's page title reads COOLANT TEMP; the flag is cleared
    // after so other tests keep the usual title.
    g_aux_alt_input = 1;
    g_current_screen();
    EXPECT_TRUE(shows_text(478, 20, "COOLANT TEMP", 10, 2, 15));
    g_aux_alt_input = 0;
}

} // namespace
