// AUTOPILOT SETUP, its bank and pitch pages and the servo screens: the rows offered on the
// ground and in flight, the stepping of each value, the limits taught from the servo, and the
// servo commands the test and identify screens produce.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/ap_setup.h"
#include "menus/efis_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/autopilot.h"
#include "unitdata/flight_log.h"
#include "unitdata/settings.h"

namespace {

// Fixture for the autopilot set-up pages. Each test starts on AUTOPILOT SETUP on the ground, with
// both servo positions at 0 and the bank servo selected. Afterwards the airspeed, the positions
// and any running servo test are undone, so no later test starts with a servo being driven.
class ApSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_ias_mph = 0;
        g_flight_running = 0;
        g_bank_servo_pos = 0;
        g_pitch_servo_pos = 0;
        g_ap_servo_sel = SERVO_BANK;
        // Stopping a test left running clears the active flag and zeroes the bank command, as the
        // servo-link test checks, so the all-zero command checks below start from a known state.
        ap_servo_test_stop();
        g_current_screen = menu_ap_setup;
    }
    void TearDown() override
    {
        g_ias_mph = 0;
        g_bank_servo_pos = 0;
        g_pitch_servo_pos = 0;
        ap_servo_test_stop();
        MenuTest::TearDown();
    }

    // The page at its first step unless told otherwise.
    static void open(ScreenFn screen, uint8_t row, uint8_t edit = 0, uint16_t step = 1)
    {
        MenuTest::open(screen, row, edit);
        // The step is set after the base open so a test can start a page at step 10 or 100; the
        // pitch page's first four rows add or take that step on each press.
        g_menu_step = step;
    }
    // The cursor's path over a page when '+' is pressed from the first row until it wraps.
    uint8_t rows_of(ScreenFn screen)
    {
        open(screen, 0);
        // Pressing '+' from row 0 and counting until the cursor is back on 0 gives the page's row
        // count, e.g. 4 on AUTOPILOT SETUP. The cap of 40 presses makes a page that never wraps
        // fail with 0 instead of hanging.
        for (uint8_t n = 1; n < 40; n++) {
            press(KEY_PLUS);
            if (g_menu_pos == 0)
                return n;
        }
        return 0;
    }
};

// Rows 0 and 1 flip the bank and pitch servo presence between 0 and 1 on either key while editing.
// Rows 2 and 3 open the bank and pitch pages, which start at row 0, not editing, at step 1 even
// when opened at step 100. BACK returns to the row that opened them.
TEST_F(ApSetupTest, PresenceRowsToggleAndActionRowsOpenTheControlPages)
{
    g_settings.ap_bank_servo = 0;
    open(menu_ap_setup, 0, 1);
    press(KEY_PLUS);
    EXPECT_EQ(g_settings.ap_bank_servo, 1);
    press(KEY_MINUS);
    EXPECT_EQ(g_settings.ap_bank_servo, 0);
    // The edit flag from the open above is still on, so '-' on row 1 toggles the pitch servo the
    // same way.
    g_menu_pos = 1;
    g_settings.ap_pitch_servo = 0;
    press(KEY_MINUS);
    EXPECT_EQ(g_settings.ap_pitch_servo, 1);
    EXPECT_EQ(rows_of(menu_ap_setup), 4);

    struct Case { uint8_t row; ScreenFn page; };
    const Case cases[] = {{2, menu_ap_bank_setup}, {3, menu_ap_pitch_setup}};
    for (const Case &c : cases) {
        open(menu_ap_setup, c.row, 0, 100);
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.page);
        EXPECT_EQ(g_menu_pos, 0);
        EXPECT_EQ(g_menu_edit, 0);
        EXPECT_EQ(g_menu_step, 1);
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_ap_setup);
        EXPECT_EQ(g_menu_pos, c.row);
    }
    // The loop ends back on AUTOPILOT SETUP, so this BACK leaves for the main menu with the cursor
    // on its autopilot entry.
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, MAIN_MENU_AP_ENTRY);
}

// On the ground the bank page has 8 rows and the pitch page 12. An airspeed of 31 mph, or a
// running flight, each remove the last four rows (the two limits, identify and test), leaving 4
// and 8.
TEST_F(ApSetupTest, LimitIdentifyAndTestRowsExistOnlyOnTheGround)
{
    EXPECT_EQ(rows_of(menu_ap_bank_setup), 8);
    EXPECT_EQ(rows_of(menu_ap_pitch_setup), 12);
    g_ias_mph = 31;
    EXPECT_EQ(rows_of(menu_ap_bank_setup), 4);
    EXPECT_EQ(rows_of(menu_ap_pitch_setup), 8);
    g_ias_mph = 30;
    g_flight_running = 1;
    EXPECT_EQ(rows_of(menu_ap_bank_setup), 4);
    g_flight_running = 0;

    // In flight a push on what would be a limit row cannot teach a limit.
    g_ias_mph = 80;
    g_bank_servo_pos = 1234;
    g_settings.ap_bank_left_limit = 7;
    // With only four rows in flight, row 4 is past the end: the push teaches nothing and the
    // cursor comes back to row 0.
    open(menu_ap_bank_setup, 4);
    press(KEY_PUSH);
    EXPECT_EQ(+g_settings.ap_bank_left_limit, 7);
    EXPECT_EQ(g_menu_pos, 0);
}

// Bank rows while editing: turn rate 10..40 in ones, torque 0..100, heading control 0..2, and
// magnitude in threes between 2 and 60. Each wraps from one end to the other, e.g. 40 '+' gives 10
// and 2 '-' gives 60.
TEST_F(ApSetupTest, BankValuesStepAndWrap)
{
    struct Case { uint8_t row; int from; uint8_t key; int to; };
    const Case cases[] = {
        {0, 40, KEY_PLUS, 10}, {0, 10, KEY_MINUS, 40}, {0, 25, KEY_PLUS, 26},
        {1, 100, KEY_PLUS, 0}, {1, 0, KEY_MINUS, 100},
        {2, 30, KEY_PLUS, 33}, {2, 59, KEY_PLUS, 2},   {2, 57, KEY_PLUS, 2}, {2, 5, KEY_MINUS, 2},
        {2, 2, KEY_MINUS, 60}, {2, 60, KEY_PLUS, 2},   {2, 3, KEY_MINUS, 60},
        {3, 2, KEY_PLUS, 0},   {3, 0, KEY_MINUS, 2},
    };
    SettingsRecord &s = g_settings;
    for (const Case &c : cases) {
        switch (c.row) {
        case 0: s.ap_turn_rate = uint16_t(c.from); break;
        case 1: s.ap_bank_torque = uint8_t(c.from); break;
        case 2: s.ap_bank_magnitude = uint8_t(c.from); break;
        default: s.ap_heading_control = uint8_t(c.from); break;
        }
        // Each case opens its row already editing, so a single key changes the value.
        open(menu_ap_bank_setup, c.row, 1);
        press(c.key);
        int got = c.row == 0 ? s.ap_turn_rate : c.row == 1 ? s.ap_bank_torque : c.row == 2 ? s.ap_bank_magnitude
                                                                                            : s.ap_heading_control;
        EXPECT_EQ(got, c.to) << "row " << int(c.row) << " from " << c.from << " key " << int(c.key);
    }
}

// The bank page shows the stored magnitude divided by three and the turn rate in tenths: 30 shows
// 10, and 25 shows 2.5 degrees a second. Row 0 is the cursor row, which is why its value is
// checked in colour 247 and the magnitude in 15.
TEST_F(ApSetupTest, BankPageShowsTheMagnitudeAsAThirdAndTheTurnRateInTenths)
{
    g_settings.ap_bank_magnitude = 30;
    g_settings.ap_turn_rate = 25;
    open(menu_ap_bank_setup, 0);
    press(KEY_NONE);
    // Drawing the label again sets g_text_x1, the x at which the value that follows the label is
    // looked for.
    gfx_text(100, 86, "BANK SERVO MAGNITUDE: ", 0, 8, 1, 0);
    EXPECT_TRUE(shows_text(g_text_x1, 86, "10", 8, 1, 15));
    gfx_text(100, 50, "TARGET RATE OF TURN: ", 0, 8, 1, 0);
    EXPECT_TRUE(shows_text(g_text_x1, 50, "2.5\260/SECOND", 8, 1, 247));
}

// Pitch rows while editing move by g_menu_step: low airspeed 10..450 (445 + 10 wraps to 10), VSI
// descent 0..2000 (0 - 1 wraps to 2000), torque 0..100, altitude control 0..2, magnitude 1..40 and
// VSI reaction 0..2, each wrapping at its ends.
TEST_F(ApSetupTest, PitchValuesStepWithTheirStepAndWrap)
{
    struct Case { uint8_t row; uint16_t step; int from; uint8_t key; int to; };
    const Case cases[] = {
        {0, 10, 445, KEY_PLUS, 10},  {0, 10, 15, KEY_MINUS, 450}, {0, 10, 65, KEY_PLUS, 75},
        {1, 100, 400, KEY_PLUS, 10}, {1, 1, 11, KEY_MINUS, 450},  {1, 1, 12, KEY_MINUS, 11},
        {2, 10, 10, KEY_MINUS, 2000}, {2, 10, 1995, KEY_PLUS, 0}, {2, 100, 50, KEY_MINUS, 2000},
        {3, 1, 0, KEY_MINUS, 2000},  {3, 100, 200, KEY_MINUS, 100},
        {4, 1, 100, KEY_PLUS, 0},    {5, 1, 2, KEY_PLUS, 0},     {6, 1, 40, KEY_PLUS, 1},
        {6, 1, 1, KEY_MINUS, 40},    {7, 1, 0, KEY_MINUS, 2},
    };
    SettingsRecord &s = g_settings;
    // Maps a row number to a reader of that row's field, so one check serves both the 8-bit and
    // the 16-bit fields.
    auto field = [&](uint8_t row) -> std::function<int()> {
        switch (row) {
        case 0: return [&] { return int(s.ap_low_asi); };
        case 1: return [&] { return int(s.ap_high_asi); };
        case 2: return [&] { return int(s.ap_vsi_ascent); };
        case 3: return [&] { return int(s.ap_vsi_descent); };
        case 4: return [&] { return int(s.ap_pitch_torque); };
        case 5: return [&] { return int(s.ap_altitude_control); };
        case 6: return [&] { return int(s.ap_pitch_magnitude); };
        default: return [&] { return int(s.ap_pitch_vsi_reaction); };
        }
    };
    for (const Case &c : cases) {
        switch (c.row) {
        case 0: s.ap_low_asi = uint16_t(c.from); break;
        case 1: s.ap_high_asi = uint16_t(c.from); break;
        case 2: s.ap_vsi_ascent = uint16_t(c.from); break;
        case 3: s.ap_vsi_descent = uint16_t(c.from); break;
        case 4: s.ap_pitch_torque = uint8_t(c.from); break;
        case 5: s.ap_altitude_control = uint8_t(c.from); break;
        case 6: s.ap_pitch_magnitude = uint8_t(c.from); break;
        default: s.ap_pitch_vsi_reaction = uint8_t(c.from); break;
        }
        open(menu_ap_pitch_setup, c.row, 1, c.step);
        press(c.key);
        EXPECT_EQ(field(c.row)(), c.to) << "row " << int(c.row) << " from " << c.from << " key " << int(c.key);
    }
}

// SOFT3 cycles the step 1, 10, 100 and back to 1 while the cursor is on rows 0 to 3; on row 4 it
// leaves the step as it was.
TEST_F(ApSetupTest, PitchStepCyclesOnTheFirstFourRowsOnly)
{
    open(menu_ap_pitch_setup, 3);
    const uint16_t steps[] = {10, 100, 1};
    for (uint16_t step : steps) {
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, step);
    }
    g_menu_pos = 4;
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
}

// Eleven rows fit on the pitch page. With the cursor on row 10 the list is drawn from row 0, with
// IDENTIFY PITCH SERVO in the last place in colour 247. Moving to row 11 scrolls the top to 1, so
// TEST&CHECKS takes that place and IDENTIFY moves up one, back in 15.
TEST_F(ApSetupTest, PitchPageScrollsToItsLastRowOnTheGround)
{
    open(menu_ap_pitch_setup, 10);
    press(KEY_NONE);
    EXPECT_EQ(g_menu_top, 0);
    EXPECT_FALSE(shows_text(100, 50 + 18 * 10, "PITCH SERVO TEST&CHECKS", 8, 1, 15));
    EXPECT_TRUE(shows_text(100, 50 + 18 * 10, "IDENTIFY PITCH SERVO", 8, 1, 247));
    press(KEY_PLUS);
    press(KEY_NONE);
    EXPECT_EQ(g_menu_pos, 11);
    EXPECT_EQ(g_menu_top, 1);
    EXPECT_TRUE(shows_text(100, 50 + 18 * 10, "PITCH SERVO TEST&CHECKS", 8, 1, 247));
    EXPECT_TRUE(shows_text(100, 50 + 18 * 9, "IDENTIFY PITCH SERVO", 8, 1, 15));

    // BACK resets the scroll to 0 and returns to AUTOPILOT SETUP on row 3, the row that opens the
    // pitch page.
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_ap_setup);
    EXPECT_EQ(g_menu_top, 0);
    EXPECT_EQ(g_menu_pos, 3);
}

// A push on a limit row stores the selected servo's reported position as that limit and recomputes
// the direction, which is 1 when the shorter way from the first limit to the second runs down.
// From 0, the limit 1000 is nearer upward, so the direction is 0; 3500 is 596 counts away down
// across zero, so it is 1.
TEST_F(ApSetupTest, LimitsAreTaughtFromTheServoPositionAndSetTheDirections)
{
    SettingsRecord &s = g_settings;

    // The servo reports nothing in this unit: 0 is stored and the directions follow.
    s.ap_bank_left_limit = 3000;
    s.ap_bank_right_limit = 1000;
    g_ap_bank_dir = 9;
    open(menu_ap_bank_setup, 4);
    press(KEY_PUSH);
    EXPECT_EQ(+s.ap_bank_left_limit, 0);
    EXPECT_EQ(g_ap_bank_dir, 0) << "0 to 1000 is less than half a turn";
    EXPECT_EQ(g_current_screen, menu_ap_bank_setup);

    g_bank_servo_pos = 3500;
    open(menu_ap_bank_setup, 5);
    press(KEY_PUSH);
    EXPECT_EQ(+s.ap_bank_right_limit, 3500);
    EXPECT_EQ(g_ap_bank_dir, 1) << "0 to 3500 is more than half a turn";

    g_pitch_servo_pos = 100;
    // Pitch rows 8 and 9 store the down and up limits; 100 to 200 is shorter upward, so the pitch
    // direction is 0.
    open(menu_ap_pitch_setup, 8);
    press(KEY_PUSH);
    EXPECT_EQ(+s.ap_pitch_down_limit, 100);
    g_pitch_servo_pos = 200;
    open(menu_ap_pitch_setup, 9);
    press(KEY_PUSH);
    EXPECT_EQ(+s.ap_pitch_up_limit, 200);
    EXPECT_EQ(g_ap_pitch_dir, 0);
    EXPECT_EQ(g_menu_edit, 0) << "a limit row is no value to edit";
}

// Row 7 of the bank page opens the servo test on the bank servo. Each of its five rows sends the
// bank servo a position stepping in quarters from the second limit (3000) to the first (1000),
// while the pitch command stays all zero.
TEST_F(ApSetupTest, ServoTestRowsDriveTheServoBetweenItsLimits)
{
    SettingsRecord &s = g_settings;
    s.ap_bank_servo = 1;
    s.ap_bank_torque = 100;
    s.ap_bank_left_limit = 1000;    // limit 1
    s.ap_bank_right_limit = 3000;   // limit 2
    open(menu_ap_bank_setup, 7);
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_ap_servo_test);
    EXPECT_EQ(g_ap_servo_sel, SERVO_BANK);
    EXPECT_EQ(g_menu_pos, 0);

    // Rows count from the far limit: POS 1 FULL is limit 2.
    const uint16_t positions[] = {3000, 2500, 2000, 1500, 1000};
    for (uint8_t row = 0; row < 5; row++) {
        g_menu_pos = row;
        press(KEY_PUSH);
        // The position travels low byte first in the last two bytes, e.g. 2500 as 0xC4 then 0x09.
        const uint8_t expected[5] = {4, 1, 0xF1, uint8_t(positions[row]), uint8_t(positions[row] >> 8)};
        EXPECT_EQ(0, std::memcmp(g_ap_bank_cmd, expected, 5)) << "row " << int(row);
        EXPECT_EQ(g_ap_test_active, 1);
        const uint8_t zero[5] = {};
        EXPECT_EQ(0, std::memcmp(g_ap_pitch_cmd, zero, 5));
    }

    press(KEY_SOFT2);   // BACK stops the test
    EXPECT_EQ(g_ap_test_active, 0);
    const uint8_t zero[5] = {};
    // Stopping zeroes the whole bank command, and the page returns to bank row 7, not editing.
    EXPECT_EQ(0, std::memcmp(g_ap_bank_cmd, zero, 5));
    EXPECT_EQ(g_current_screen, menu_ap_bank_setup);
    EXPECT_EQ(g_menu_pos, 7);
    EXPECT_EQ(g_menu_edit, 0);
}

// Pitch row 11 opens the test on the pitch servo at scroll 0. With down 4000 and up 100, the
// middle row goes the short way across zero: 4000 + 98 = 4098, which wraps to 2.
TEST_F(ApSetupTest, PitchServoTestSendsToThePitchServoWithItsTorqueAndExitStopsIt)
{
    SettingsRecord &s = g_settings;
    s.ap_pitch_servo = 1;
    s.ap_pitch_torque = 30;
    s.ap_pitch_down_limit = 4000;
    s.ap_pitch_up_limit = 100;
    open(menu_ap_pitch_setup, 11);
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_ap_servo_test);
    EXPECT_EQ(g_ap_servo_sel, SERVO_PITCH);
    EXPECT_EQ(g_menu_top, 0);

    g_menu_pos = 2;   // centre across the zero point
    press(KEY_PUSH);
    const uint8_t centre[5] = {4, 2, 0x41, 2, 0};
    EXPECT_EQ(0, std::memcmp(g_ap_pitch_cmd, centre, 5));

    // SOFT1 stops the test like BACK does, but leaves for the main flight display.
    press(KEY_SOFT1);
    EXPECT_EQ(g_ap_test_active, 0);
    EXPECT_EQ(g_ap_pitch_cmd[0], 0);
    EXPECT_EQ(g_current_screen, scr_main_display);

    // A servo that is not installed is not driven, though the test runs.
    s.ap_pitch_servo = 0;
    // The selection is still the pitch servo from above, so BACK returns to pitch row 11.
    open(menu_ap_servo_test, 0);
    press(KEY_PUSH);
    EXPECT_EQ(g_ap_test_active, 1);
    EXPECT_EQ(g_ap_pitch_cmd[0], 0);
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_ap_pitch_setup);
    EXPECT_EQ(g_menu_pos, 11);
}

// The servo test page has five rows, and '-' on row 0 wraps to row 4.
TEST_F(ApSetupTest, ServoTestCursorWrapsOverItsFiveRows)
{
    EXPECT_EQ(rows_of(menu_ap_servo_test), 5);
    open(menu_ap_servo_test, 0);
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 4);
}

// Both identify screens start on CANCEL at row 0, and SOFT3 is ignored. CANCEL returns to the row
// that opened the screen. YES with no servo answering clears g_servo_bus_reply and shows the
// communication error, whose SOFT5 goes back through g_return_screen to the same page and row.
TEST_F(ApSetupTest, IdentifyCancelReturnsAndYesShowsTheCommunicationError)
{
    struct Case { ScreenFn page; uint8_t open_row; uint8_t servo; uint8_t back_row; };
    const Case cases[] = {{menu_ap_bank_setup, 6, SERVO_BANK, 6}, {menu_ap_pitch_setup, 10, SERVO_PITCH, 10}};
    for (const Case &c : cases) {
        open(c.page, c.open_row);
        press(KEY_PUSH);
        ASSERT_EQ(g_current_screen, menu_ap_identify_servo);
        EXPECT_EQ(g_ap_servo_sel, c.servo);
        EXPECT_EQ(g_menu_pos, 0);
        press(KEY_SOFT3);   // no meaning here
        EXPECT_EQ(g_current_screen, menu_ap_identify_servo);
        press(KEY_PUSH);    // CANCEL
        EXPECT_EQ(g_current_screen, c.page);
        EXPECT_EQ(g_menu_pos, c.back_row);

        open(c.page, c.open_row);
        press(KEY_PUSH);
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 1);
        // The reply flag is set beforehand so that its clearing by YES can be seen.
        g_servo_bus_reply = 1;
        press(KEY_PUSH);    // YES: no servo answers
        EXPECT_EQ(g_servo_bus_reply, 0);
        EXPECT_EQ(g_current_screen, scr_msg_comm_error);
        EXPECT_EQ(g_return_screen, c.page);
        press(KEY_SOFT5);
        EXPECT_EQ(g_current_screen, c.page);
        EXPECT_EQ(g_menu_pos, c.back_row);
    }
}

// With the pitch servo selected, the text and the title name the pitch servo; CANCEL, the cursor
// row, is drawn in 247 and YES in 15.
TEST_F(ApSetupTest, IdentifyScreenNamesTheServo)
{
    g_ap_servo_sel = SERVO_PITCH;
    open(menu_ap_identify_servo, 0);
    press(KEY_NONE);
    EXPECT_TRUE(shows_text(260, 90, "ENSURE THAT YOUR PITCH", 10, 0, 15));
    EXPECT_TRUE(shows_text(170, 200, "CANCEL", 10, 0, 247));
    EXPECT_TRUE(shows_text(310, 200, "YES", 10, 0, 15));
    EXPECT_TRUE(shows_text(478, 0, "PITCH CONTROL SETUP", 10, 2, 247));
}

} // namespace
