// The fuel windows: the level entry's digits and what it stores, the tank 2 entry following
// tank 1, and the totals' lines by fuel system.
#include "display/fuel_popups.h"
#include "display/popups.h"
#include "display/screen.h"
#include "menus/menu_framework.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"

namespace {

// Labels are drawn grey and values white.
constexpr uint8_t GREY = 250, WHITE = 15;

// Frame fixture with default settings, K-factors of 1000 and 2000 pulses per unit, tank 1 in mode
// 1 and tank 2 in mode 2. A timeout of 10 means the popup is open, and the tests expect 0 once it
// closes.
class FuelPopupTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        g_settings.fuel_mode = 0;
        g_settings.flow1_kfactor = 1000;
        g_settings.flow2_kfactor = 2000;
        g_settings.tank1_mode = 1;
        g_settings.tank2_mode = 2;
        g_key_event = KEY_NONE;
        g_popup_timeout = 10;
        g_popup_screen = nullptr;
    }

    // Fuel globals outlive the test, so the settings, the fuel-system type, the levels and all the
    // pulse counters are put back.
    void TearDown() override
    {
        cfg_set_defaults();
        ems_fuel_system_type_update();
        g_tank1_level = g_tank2_level = 0;
        g_fuel_remaining1 = g_fuel_remaining2 = 0;
        g_fuel_used1 = g_fuel_used2 = 0;
        g_fuel_used1_disp = g_fuel_used2_disp = 0;
        g_popup_screen = nullptr;
    }

    // Feeds one key to the current popup and checks that the popup consumed it by resetting
    // g_key_event.
    static void press(uint8_t key)
    {
        g_key_event = key;
        g_popup_screen();
        EXPECT_EQ(g_key_event, KEY_NONE);
    }

    // The three entry digits read as one number, e.g. 3, 7, 5 gives 375.
    static int32_t digits() { return 100 * g_code_digits[0] + 10 * g_code_digits[1] + g_code_digits[2]; }
};

TEST_F(FuelPopupTest, EntryOpensOnTheFirstDigitOfThePresentLevel)
{
    struct Case { uint16_t level; int32_t entry; };
    // Opening starts on digit 0 and limits the entry to 999, so a level of 4500 opens as 999.
    const Case cases[] = {{375, 375}, {7, 7}, {0, 0}, {999, 999}, {4500, 999}};
    for (auto c : cases) {
        g_tank2_level = c.level;
        g_menu_pos = 2;
        pop_fuel_level_tank2_open();
        EXPECT_EQ(g_popup_screen, pop_fuel_level_tank2);
        EXPECT_EQ(g_menu_pos, 0);
        EXPECT_EQ(g_fuel_entry2, c.entry) << "level " << c.level;
        EXPECT_EQ(digits(), c.entry) << "level " << c.level;
    }
}

TEST_F(FuelPopupTest, RotaryStepsTheSelectedDigitRoundZeroToNine)
{
    struct Case { uint16_t level; uint8_t digit; uint8_t key; int32_t entry; uint8_t digit_after; };
    // A digit wraps within 0–9 with no carry: 909 with plus on digit 0 gives 009, and minus on
    // digit 1 gives 999. Push moves to the next digit, and from digit 2 back to 0. SOFT3 and SOFT5
    // change nothing, and the popup stays open.
    const Case cases[] = {
        {375, 0, KEY_PLUS, 475, 0}, {375, 1, KEY_MINUS, 365, 1}, {375, 2, KEY_PLUS, 376, 2},
        {909, 0, KEY_PLUS, 9, 0},   {909, 1, KEY_MINUS, 999, 1}, {909, 2, KEY_PLUS, 900, 2},
        {375, 0, KEY_PUSH, 375, 1}, {375, 2, KEY_PUSH, 375, 0},
        {375, 1, KEY_SOFT3, 375, 1}, {375, 1, KEY_SOFT5, 375, 1},
    };
    for (auto c : cases) {
        g_tank1_level = c.level;
        pop_fuel_level_tank1_open();
        g_menu_pos = c.digit;
        press(c.key);
        EXPECT_EQ(g_fuel_entry1, c.entry) << c.level << " digit " << int(c.digit) << " key " << int(c.key);
        EXPECT_EQ(g_menu_pos, c.digit_after) << c.level << " digit " << int(c.digit) << " key " << int(c.key);
        EXPECT_EQ(g_popup_timeout, 10);
    }
}

TEST_F(FuelPopupTest, StoredLevelIsLimitedToTheTankAndBecomesSenderPulses)
{
    // K-factor 1000 pulses a litre; 3785 a gallon.
    struct Case { uint8_t unit, litre_tenths; uint16_t size, level; uint8_t key; int32_t remaining; };
    // Remaining is level times pulses per unit, with the level first limited to the tank size: 999
    // in a 45-litre tank stores 45000, and FULL stores the size. Gallons and tenth-litre sizes are
    // in tenths: 12.3 × 3785 = 46555.5 is stored as 46555. A tank of size 0 stores 0.
    const Case cases[] = {
        {0, 0, 45, 30, KEY_SOFT1, 30000},
        {0, 0, 45, 999, KEY_SOFT1, 45000},        // 999 with a 45-litre tank is stored as 45
        {0, 0, 45, 10, KEY_SOFT2, 45000},         // FULL
        {1, 0, 450, 123, KEY_SOFT1, 46555},       // 12.3 gallons
        {1, 0, 450, 999, KEY_SOFT1, 170325},      // 45.0 gallons
        {0, 1, 450, 123, KEY_SOFT1, 12300},       // 12.3 litres
        {0, 0, 0, 50, KEY_SOFT1, 0},
    };
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.litre_tenths;
        g_settings.tank1_size = c.size;
        g_tank1_level = c.level;
        pop_fuel_level_tank1_open();
        press(c.key);
        EXPECT_EQ(g_fuel_remaining1, c.remaining) << "unit " << int(c.unit) << " level " << c.level;
        EXPECT_EQ(g_popup_timeout, 0) << "tank 2 is not manual";
        // Re-arm the timeout so the next case can see the store close the popup.
        g_popup_timeout = 10;
    }
}

TEST_F(FuelPopupTest, ExitRightAfterOpeningKeepsTheLevelShown)
{
    g_sensor_flow1 = g_sensor_flow2 = 0;
    struct Case { uint8_t unit, litre_tenths; uint16_t size, level; };
    // After storing, the level is zeroed and the fuel computer must derive the same level back
    // from the stored pulses with no flow, e.g. 46555 pulses back to 12.3 gallons.
    const Case cases[] = {{0, 0, 80, 37}, {1, 0, 450, 123}, {0, 1, 800, 375}, {3, 0, 999, 999}};
    for (auto c : cases) {
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.litre_tenths;
        g_settings.tank1_size = c.size;
        ems_fuel_system_type_update();
        g_tank1_level = c.level;
        pop_fuel_level_tank1_open();
        press(KEY_SOFT1);
        g_tank1_level = 0;
        ems_fuel_computer();
        EXPECT_EQ(g_tank1_level, c.level) << "unit " << int(c.unit) << " tenths " << int(c.litre_tenths);
    }
}

TEST_F(FuelPopupTest, FullOnTankOneWithTankTwoManualOpensTheTankTwoEntry)
{
    g_settings.tank2_mode = 1;
    g_settings.tank1_size = 60;
    g_tank1_level = 12;
    g_tank2_level = 25;
    pop_fuel_level_tank1_open();
    g_menu_pos = 1;
    // FULL stores 60 × 1000 pulses for tank 1, then opens the tank 2 entry at its present level of
    // 25 on digit 0 and keeps the popup open.
    press(KEY_SOFT2);
    EXPECT_EQ(g_fuel_remaining1, 60000);
    EXPECT_EQ(g_popup_screen, pop_fuel_level_tank2);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(g_fuel_entry2, 25);
    EXPECT_EQ(g_popup_timeout, 10);

    // Storing tank 2 gives 25 × 2000 = 50000 pulses and closes the popup.
    press(KEY_SOFT1);
    EXPECT_EQ(g_fuel_remaining2, 50000);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(FuelPopupTest, TotalsShowTheLinesOfTheFuelSystem)
{
    // 6000 pulses on sender 1 (K 1000) and 4000 on sender 2 (K 2000): 6 and 2 litres.
    struct Line { int16_t y; const char *label, *value; };
    struct Case { uint8_t type, flow1, flow2, flow_mode; Line first, second; };
    // Sender 1 gives 6000 / 1000 = 6 L and sender 2 gives 4000 / 2000 = 2 L. Type 7 shows two
    // lines. Type 8 shows one sum of 8. Types 11 and 13 with flow_mode 1 show feed minus return,
    // 4; type 11 with sender 2 off shows only 6. A case with no second label expects no label at y
    // 157.
    const Case cases[] = {
        {0, 1, 0, 0, {127, "TOTAL:", "6 L"}, {}},
        {1, 0, 1, 0, {127, "TOTAL:", "2 L"}, {}},
        {7, 1, 1, 0, {127, "TOTAL 1:", "6 L"}, {157, "TOTAL 2:", "2 L"}},
        {8, 1, 1, 0, {127, "TOTAL:", "8 L"}, {}},
        {11, 1, 1, 1, {127, "TOTAL:", "4 L"}, {}},     // return line: feed minus return
        {11, 1, 0, 0, {127, "TOTAL:", "6 L"}, {}},
        {13, 1, 1, 1, {127, "TOTAL:", "4 L"}, {}},
        {14, 0, 1, 0, {127, "TOTAL:", "2 L"}, {}},
    };
    for (auto c : cases) {
        // The frame is wiped by hand so each case's lines are checked alone.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_fuel_system_type = c.type;
        g_settings.flow1_on = c.flow1;
        g_settings.flow2_on = c.flow2;
        g_settings.flow_mode = c.flow_mode;
        g_fuel_used1 = 6000;
        g_fuel_used2 = 4000;
        pop_fuel_totals();
        for (const Line &l : {c.first, c.second}) {
            if (!l.label)
                continue;
            EXPECT_TRUE(shows_text(150, l.y, l.label, 8, 1, GREY)) << "type " << int(c.type) << " " << l.label;
            // Values are drawn in font 16, 13 pixels above their labels.
            EXPECT_TRUE(shows_text(220, int16_t(l.y - 13), l.value, 16, 1, WHITE)) << "type " << int(c.type) << " " << l.value;
        }
        if (!c.second.label) {
            EXPECT_FALSE(shows_text(150, 157, "TOTAL:", 8, 1, GREY)) << "type " << int(c.type);
            EXPECT_FALSE(shows_text(150, 157, "TOTAL 2:", 8, 1, GREY)) << "type " << int(c.type);
        }
    }
}

TEST_F(FuelPopupTest, TotalsInTenthsAndTheirReset)
{
    g_fuel_system_type = 0;
    g_settings.flow1_on = 1;
    struct Case { uint8_t unit, litre_tenths; int32_t used; const char *text; };
    // 378500 / 3785 = 100 tenths reads "10.0 G". 123456 pulses in tenth-litre mode read "12.3 L".
    // 999 pulses in whole litres fall short of one litre and read "0 L".
    const Case cases[] = {{1, 0, 378500, "10.0 G"}, {0, 1, 123456, "12.3 L"}, {0, 0, 999, "0 L"}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_settings.fuel_unit = c.unit;
        g_settings.tank_litre_resolution = c.litre_tenths;
        g_fuel_used1 = c.used;
        pop_fuel_totals();
        EXPECT_TRUE(shows_text(220, 114, c.text, 16, 1, WHITE)) << c.text;
    }

    // The display counters are set nonzero so RESET can be seen clearing them too.
    g_fuel_used1_disp = g_fuel_used2_disp = 9;
    g_fuel_used2 = 5;
    g_popup_screen = pop_fuel_totals;
    // SOFT2 zeroes all four counters and leaves the totals open; SOFT1 then closes them.
    press(KEY_SOFT2);
    EXPECT_EQ(g_fuel_used1, 0);
    EXPECT_EQ(g_fuel_used2, 0);
    EXPECT_EQ(g_fuel_used1_disp, 0u);
    EXPECT_EQ(g_fuel_used2_disp, 0u);
    EXPECT_EQ(g_popup_timeout, 10) << "RESET leaves the totals open";
    press(KEY_SOFT1);
    EXPECT_EQ(g_popup_timeout, 0);
}

// With a K-factor of 0, 5000 pulses read as "0 L".
TEST_F(FuelPopupTest, TotalsWithAZeroKFactorCountNothing)
{
    g_fuel_system_type = 0;
    g_settings.flow1_on = 1;
    g_settings.flow1_kfactor = 0;
    g_fuel_used1 = 5000;
    pop_fuel_totals();
    EXPECT_TRUE(shows_text(220, 114, "0 L", 16, 1, WHITE));
}

} // namespace
