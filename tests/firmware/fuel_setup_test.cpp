/*
 * Tests the fuel setup menu through the menu fixture. Each test sets `g_settings` fields, runs
 * `menu_fuel_setup` by key presses or by `turn`, then checks the settings, the cursor and the next
 * screen. The visible rows depend on `flow1_on`, `flow2_on` and `fuel_mode`, so `rows` asks
 * `menu_fuel_setup_rows` for the current list of row kinds, and `turn` finds a row by its kind
 * rather than by a fixed index. The exit tests also check that leaving the menu recomputes
 * `g_fuel_system_type`.
 */
#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/ems_setup.h"
#include "menus/fuel_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/fuel_system.h"
#include "unitdata/settings.h"

namespace {

class FuelSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // Making this screen current lets the fixture's `press` send keys to it without each test
        // setting it.
        g_current_screen = menu_fuel_setup;
    }

    static std::vector<uint8_t> rows()
    {
        // The buffer must hold every kind the function can report; the longest list in the table
        // below has 11 entries.
        uint8_t kinds[12];
        uint8_t n = menu_fuel_setup_rows(kinds);
        return std::vector<uint8_t>(kinds, kinds + n);
    }

    // Edits the row of `kind` with one turn of the knob.
    static void turn(uint8_t kind, uint8_t key)
    {
        auto r = rows();
        // If no row has the kind, the edit lands on whatever row the cursor is on; if several
        // match, the last one wins.
        uint8_t row = g_menu_pos;
        for (uint8_t i = 0; i < r.size(); i++)
            if (r[i] == kind)
                row = i;
        edit(row, key);
    }
};

TEST_F(FuelSetupTest, RowsFollowTheFlowSendersAndTheMode)
{
    struct Case { uint8_t flow1, flow2, mode; std::vector<uint8_t> kinds; };
    // In this table kind 4 appears only with flow 1 on, and kind 6 only with flow 2 on. Kind 7
    // appears when either sender is on. Kind 8 appears only with mode 1 and a sender on, and kind
    // 9 only with both senders on in mode 0.
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3, 5, 10, 11, 12}},
        {1, 0, 0, {1, 2, 3, 4, 5, 7, 10, 11, 12}},
        {0, 1, 1, {1, 2, 3, 5, 6, 7, 8, 10, 11, 12}},
        {1, 1, 0, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
        {1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}},
        {0, 0, 1, {1, 2, 3, 5, 10, 11, 12}},
    };
    for (const auto &c : cases) {
        g_settings.flow1_on = c.flow1;
        g_settings.flow2_on = c.flow2;
        g_settings.fuel_mode = c.mode;
        EXPECT_EQ(rows(), c.kinds) << int(c.flow1) << int(c.flow2) << int(c.mode);
    }
}

TEST_F(FuelSetupTest, KFactorWrapsBetweenTenAndSixtyThousand)
{
    g_settings.flow1_on = 1;
    struct Case { uint16_t value, step; uint8_t key; uint16_t result; };
    // The range is 10 to 60000 inclusive, and an overshoot wraps to the opposite end instead of
    // clamping. For example, 109 - 100 = 9 falls below 10 and becomes 60000, 110 - 100 = 10 stays,
    // and 59990 + 10 = 60000 stays.
    const Case cases[] = {{60000, 1, KEY_PLUS, 10}, {10, 100, KEY_MINUS, 60000}, {59990, 10, KEY_PLUS, 60000},
                          {109, 100, KEY_MINUS, 60000}, {110, 100, KEY_MINUS, 10}, {500, 10, KEY_PLUS, 510}};
    for (auto c : cases) {
        g_settings.flow1_kfactor = c.value;
        // `g_menu_step` is how much one knob turn changes the value.
        g_menu_step = c.step;
        turn(FUEL_ITEM_KFACTOR1, c.key);
        EXPECT_EQ(uint16_t(g_settings.flow1_kfactor), c.result) << c.value << " step " << c.step;
    }
}

TEST_F(FuelSetupTest, ChoicesWrapBothWays)
{
    // 5 is the top unit choice, so plus wraps to 0 and minus wraps back to 5.
    g_settings.fuel_unit = 5;
    turn(FUEL_ITEM_UNIT, KEY_PLUS);
    EXPECT_EQ(g_settings.fuel_unit, 0);
    turn(FUEL_ITEM_UNIT, KEY_MINUS);
    EXPECT_EQ(g_settings.fuel_unit, 5);

    g_settings.flow1_on = 1;
    g_settings.flow2_on = 1;
    g_settings.fuel_mode = 0;
    g_settings.flow_mode = 0;
    // The flow mode row only appears with both senders on and mode 0. Minus from 0 reaching 2
    // shows it has three choices.
    turn(FUEL_ITEM_FLOW_MODE, KEY_MINUS);
    EXPECT_EQ(g_settings.flow_mode, 2);
    turn(FUEL_ITEM_FLOW_MODE, KEY_PLUS);
    EXPECT_EQ(g_settings.flow_mode, 0);

    uint8_t speed = g_settings.speed_source;
    turn(FUEL_ITEM_SPEED, KEY_MINUS);
    // The speed source has two choices, so one minus flips it from either value.
    EXPECT_EQ(g_settings.speed_source, speed ? 0 : 1);
}

TEST_F(FuelSetupTest, ChoosingInjectorResetsTheFlowModeToDual)
{
    g_settings.flow1_on = 1;
    g_settings.flow2_on = 1;
    g_settings.fuel_mode = 0;
    g_settings.flow_mode = 2;
    turn(FUEL_ITEM_MODE, KEY_PLUS);
    EXPECT_EQ(g_settings.fuel_mode, 1);
    EXPECT_EQ(g_settings.flow_mode, 0);
}

TEST_F(FuelSetupTest, TurningFlowOneOffMovesTheLaterRowsUpAndKeepsTheCursorNumber)
{
    g_settings.flow1_on = 1;
    g_settings.flow2_on = 0;
    // With flow 1 on and flow 2 off, index 2 holds kind 3. `g_menu_edit` set to 1 makes PLUS
    // change that value instead of moving the cursor.
    g_menu_pos = 2;   // FLOW 1
    g_menu_edit = 1;
    press(KEY_PLUS);
    EXPECT_EQ(g_settings.flow1_on, 0);
    EXPECT_EQ(g_menu_pos, 2);
    // Turning flow 1 off drops kind 4 from the list, so the row that was at index 4 is now at
    // index 3.
    EXPECT_EQ(rows()[3], FUEL_ITEM_FLOW2);
}

TEST_F(FuelSetupTest, KnobMovesTheCursorRoundTheRowsAndStepCyclesToAHundred)
{
    g_settings.flow1_on = 0;
    g_settings.flow2_on = 0;
    g_menu_pos = 0;
    press(KEY_MINUS);
    // With both senders off there are 7 rows (0 to 6), so minus from 0 wraps to 6.
    EXPECT_EQ(g_menu_pos, 6);
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 0);
    // The step cycles 1 → 10 → 100 → 1, so starting from 1 the presses give 10, 100, 1, 10.
    const uint16_t steps[] = {10, 100, 1, 10};
    for (uint16_t s : steps) {
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, s);
    }
    press(KEY_PUSH);
    EXPECT_EQ(g_menu_edit, 1);
    press(KEY_PLUS);   // editing: the cursor stays
    EXPECT_EQ(g_menu_pos, 0);
}

TEST_F(FuelSetupTest, CursorLeftBelowTheRowsComesBackOntoTheLast)
{
    g_settings.flow1_on = 0;
    g_settings.flow2_on = 0;
    // Position 11 lies past the 7 rows; one pass of the screen pulls it back to the last row, 6.
    g_menu_pos = 11;
    menu_fuel_setup();
    EXPECT_EQ(g_menu_pos, 6);
}

TEST_F(FuelSetupTest, ExitAndBackDeriveTheFuelSystemType)
{
    g_settings.flow1_on = 1;
    g_settings.flow2_on = 0;
    g_settings.tank1_mode = 0;
    g_settings.tank2_mode = 1;
    g_settings.flow1_kfactor = 1234;
    g_fuel_system_type = 0;
    // SOFT1 exits to the main display. Flow 1 alone with tank 1 on a sender and tank 2 calculated
    // is type 14, which also copies flow 1's k-factor into flow 2.
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
    EXPECT_EQ(g_fuel_system_type, 14);
    EXPECT_EQ(uint16_t(g_settings.flow2_kfactor), 1234);

    g_current_screen = menu_fuel_setup;
    g_settings.tank2_mode = 2;
    // SOFT2 goes back to the EMS setup with its cursor on 4. Setting tank 2 to off first makes the
    // derived type 0.
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_ems_setup);
    EXPECT_EQ(g_menu_pos, 4);
    EXPECT_EQ(g_fuel_system_type, 0);
}

} // namespace
