/*
 * Drives the pop-up handlers one key at a time and checks their effects. These cover heading and
 * altitude bugs, the squawk and timer digit editors, transponder mode and ident, backlight, lean
 * and cruise modes, and wig-wag. It also checks pitch levelling, realignment, marking a waypoint
 * without a card, and starting or stopping a flight. Each handler reads g_key_event, uses
 * g_menu_pos as the selected group or digit, and writes settings or unit state. A handler closes
 * itself by setting g_popup_timeout to 0, so the fixture starts it at 10 to make a close visible.
 */
#include <cstring>

#include "display/alarm_banner.h"
#include "display/heading_tape.h"
#include "display/main_display.h"
#include "display/popups.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "menus/menu_framework.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/engine.h"
#include "unitdata/hal.h"
#include "unitdata/flight_log.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/transponder.h"
#include "unitdata/unit_state.h"

namespace {

class PopupTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        g_key_event = KEY_NONE;
        g_popup_timeout = 10;
        g_current_screen = scr_main_display;
        g_menu_pos = 0;
    }

    // Calls the handler once with the key, then requires that the handler consumed it by resetting
    // it to KEY_NONE. This holds even for keys that change nothing.
    static void press(ScreenFn popup, uint8_t key)
    {
        g_key_event = key;
        popup();
        EXPECT_EQ(g_key_event, KEY_NONE);
    }
};

TEST_F(PopupTest, HeadingBugStepsByTensOrUnitsRoundTheCompass)
{
    struct Case { int16_t bug; uint8_t group; uint8_t key; int16_t result; };
    // Group 0 steps by ten and group 1 by one, wrapping round 360: 355 + 10 gives 5, 3 − 10 gives
    // 353, and 359 + 1 gives 0.
    const Case cases[] = {
        {355, 0, KEY_PLUS, 5}, {3, 0, KEY_MINUS, 353}, {359, 1, KEY_PLUS, 0}, {0, 1, KEY_MINUS, 359},
        {100, 0, KEY_PLUS, 110}, {100, 1, KEY_MINUS, 99},
    };
    for (auto c : cases) {
        g_heading_bug = c.bug;
        g_menu_pos = c.group;
        press(pop_heading_bug, c.key);
        EXPECT_EQ(g_heading_bug, c.result) << c.bug << " group " << int(c.group) << " key " << int(c.key);
    }
}

TEST_F(PopupTest, HeadingBugKeys)
{
    g_settings.heading_mode = 0;
    g_heading = 100;
    g_heading_mag = 93;
    // SOFT2 copies the present heading into the bug. Heading mode 0 takes the magnetic 93, and
    // mode 1 takes the true 100.
    press(pop_heading_bug, KEY_SOFT2);
    EXPECT_EQ(g_heading_bug, 93);
    g_settings.heading_mode = 1;
    press(pop_heading_bug, KEY_SOFT2);
    EXPECT_EQ(g_heading_bug, 100);

    uint8_t shown = g_settings.heading_bug_on;
    press(pop_heading_bug, KEY_SOFT3);
    EXPECT_EQ(g_settings.heading_bug_on, shown ? 0 : 1);

    // PUSH toggles between the two step groups. SOFT1 closes the pop-up.
    press(pop_heading_bug, KEY_PUSH);
    EXPECT_EQ(g_menu_pos, 1);
    press(pop_heading_bug, KEY_PUSH);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(g_popup_timeout, 10);
    press(pop_heading_bug, KEY_SOFT1);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, AltitudeBugStepsWithinZeroToFortyThousand)
{
    struct Case { int32_t bug; uint8_t group; uint8_t key; int32_t result; };
    // Group 0 steps by 500. A plus step that would go past 40000 leaves the bug unchanged (39600
    // stays), while a minus step below zero stops at 0. Group 1 steps by 50 and then cuts to tens:
    // 1235 − 50 = 1185 becomes 1180, 352 gives 300, and 30 gives 0.
    const Case cases[] = {
        {39600, 0, KEY_PLUS, 39600}, {39500, 0, KEY_PLUS, 40000}, {39950, 1, KEY_PLUS, 40000},
        {40000, 1, KEY_PLUS, 40000}, {30, 1, KEY_MINUS, 0}, {1235, 1, KEY_MINUS, 1180},
        {352, 1, KEY_MINUS, 300}, {1000, 0, KEY_MINUS, 500}, {499, 0, KEY_MINUS, 0},
    };
    for (auto c : cases) {
        g_altitude_bug = c.bug;
        g_menu_pos = c.group;
        press(pop_altitude_bug, c.key);
        EXPECT_EQ(g_altitude_bug, c.result) << c.bug << " group " << int(c.group) << " key " << int(c.key);
    }
}

TEST_F(PopupTest, AltitudeBugTakesThePresentAltitudeInTens)
{
    struct Case { int32_t altitude, bug; };
    // The altitude is cut to tens and held between 0 and 40000: 1234 becomes 1230, −40 becomes 0,
    // and 52345 becomes 40000.
    const Case cases[] = {{1234, 1230}, {-40, 0}, {99, 90}, {52345, 40000}};
    for (auto c : cases) {
        g_baro_alt_disp = c.altitude;
        press(pop_altitude_bug, KEY_SOFT2);
        EXPECT_EQ(g_altitude_bug, c.bug) << c.altitude;
    }
}

TEST_F(PopupTest, SquawkDigitsWrapAtSevenAndAcceptStoresTheCode)
{
    g_settings.squawk = 7000;
    // Opening the pop-up splits the stored code into g_code_digits, with digit 0 first.
    pop_xpdr_squawk_open();
    EXPECT_EQ(g_popup_screen, pop_xpdr_squawk);
    press(pop_xpdr_squawk, KEY_PLUS);       // 7 -> 0
    EXPECT_EQ(g_code_digits[0], 0);
    press(pop_xpdr_squawk, KEY_MINUS);      // 0 -> 7
    EXPECT_EQ(g_code_digits[0], 7);
    // Moving to the second digit and stepping down from 0 gives 7, so the code becomes 7700. The
    // three further PUSHes go round the four digits back to the first.
    press(pop_xpdr_squawk, KEY_PUSH);
    press(pop_xpdr_squawk, KEY_MINUS);      // 0 -> 7
    press(pop_xpdr_squawk, KEY_PUSH);
    press(pop_xpdr_squawk, KEY_PUSH);
    press(pop_xpdr_squawk, KEY_PUSH);
    EXPECT_EQ(g_menu_pos, 0);               // after the fourth digit back to the first
    // SOFT5 stores the code, closes the pop-up and queues 20 sends.
    press(pop_xpdr_squawk, KEY_SOFT5);
    EXPECT_EQ(uint16_t(g_settings.squawk), 7700);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_xpdr_send_count, 20);

    g_settings.vfr_squawk = 1200;
    pop_xpdr_squawk_open();
    // The timeout is set back to 10 so the close done by SOFT4 shows up.
    g_popup_timeout = 10;
    press(pop_xpdr_squawk, KEY_SOFT4);
    EXPECT_EQ(uint16_t(g_settings.squawk), 1200);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, TransponderModeStepsSkipGroundOnTypeTwo)
{
    struct Case { uint8_t type; uint8_t modes[6]; };
    // SOFT2 steps the mode through 0 to 4 and wraps. Type 2 skips mode 2.
    const Case cases[] = {{1, {1, 2, 3, 4, 0, 1}}, {2, {1, 3, 4, 0, 1, 3}}};
    for (const auto &c : cases) {
        g_settings.xpdr_type = c.type;
        g_xpdr_mode = 0;
        for (uint8_t expected : c.modes) {
            press(pop_xpdr_squawk, KEY_SOFT2);
            EXPECT_EQ(g_xpdr_mode, expected) << "type " << int(c.type);
        }
    }
    g_xpdr_ident = 0;
    // SOFT3 sets ident and closes the pop-up.
    press(pop_xpdr_squawk, KEY_SOFT3);
    EXPECT_EQ(g_xpdr_ident, 1);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, BacklightStepsByTwoBetweenTwoAndThirtyOne)
{
    struct Case { uint8_t level, key, result; };
    // Steps of 2 are held between 2 and 31: 3 − 2 gives 2, and 30 + 2 gives 31.
    const Case cases[] = {{31, KEY_MINUS, 29}, {3, KEY_MINUS, 2}, {4, KEY_MINUS, 2}, {5, KEY_MINUS, 3},
                          {2, KEY_MINUS, 2}, {29, KEY_PLUS, 31}, {30, KEY_PLUS, 31}, {31, KEY_PLUS, 31},
                          {2, KEY_PLUS, 4}};
    for (auto c : cases) {
        g_settings.backlight = c.level;
        press(pop_backlight, c.key);
        EXPECT_EQ(g_settings.backlight, c.result) << int(c.level) << " key " << int(c.key);
    }
    press(pop_backlight, KEY_PUSH);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, TimerDigitsWrapWithinTheirRangesAndSetThePreset)
{
    g_timer_preset = 3600 + 50 * 60 + 9;   // 1:50:09
    pop_timer_open();
    EXPECT_EQ(g_popup_screen, pop_timer);
    // The digits are hours, minute tens, minute units, second tens and second units. 1:50:09 gives
    // 1, 5, 0, 0, 9.
    const uint8_t digits[5] = {1, 5, 0, 0, 9};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(g_code_digits[i], digits[i]) << i;

    struct Case { uint8_t digit, key; uint32_t preset; };
    // The tens digits wrap between 0 and 5, and the others between 0 and 9. Every press rebuilds
    // the preset from the digits. The last two steps take the hour from 1 to 0 and then round to
    // 9.
    const Case cases[] = {
        {1, KEY_PLUS, 3600 + 0 * 60 + 9},   // minutes tens 5 -> 0
        {1, KEY_MINUS, 3600 + 50 * 60 + 9}, // 0 -> 5
        {4, KEY_PLUS, 3600 + 50 * 60 + 0},  // seconds units 9 -> 0
        {3, KEY_MINUS, 3600 + 50 * 60 + 50},
        {0, KEY_MINUS, 50 * 60 + 50},
        {0, KEY_MINUS, 9 * 3600 + 50 * 60 + 50},
    };
    for (auto c : cases) {
        g_menu_pos = c.digit;
        press(pop_timer, c.key);
        EXPECT_EQ(g_timer_preset, c.preset) << "digit " << int(c.digit) << " key " << int(c.key);
    }
    // SOFT5 loads the running timer from the preset.
    press(pop_timer, KEY_SOFT5);
    EXPECT_EQ(g_timer_seconds, int32_t(g_timer_preset));
    g_menu_pos = 4;
    // There are five digits, so PUSH on the last one goes back to the first.
    press(pop_timer, KEY_PUSH);
    EXPECT_EQ(g_menu_pos, 0);
}

TEST_F(PopupTest, TimerKeysToggleTheStopwatch)
{
    g_timer_on = 0;
    g_timer_up = 0;
    g_timer_running = 0;
    // SOFT2, SOFT3 and SOFT4 each switch one stopwatch flag from 0 to 1.
    press(pop_timer, KEY_SOFT2);
    press(pop_timer, KEY_SOFT3);
    press(pop_timer, KEY_SOFT4);
    EXPECT_EQ(g_timer_on, 1);
    EXPECT_EQ(g_timer_up, 1);
    EXPECT_EQ(g_timer_running, 1);
    press(pop_timer, KEY_SOFT1);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, TimerPresetBeyondTheWindowOpensAtItsLargestValue)
{
    // 100000 s is past 9:59:59, the most the five digits hold, so each digit opens at its maximum.
    g_timer_preset = 100000;
    pop_timer_open();
    const uint8_t digits[5] = {9, 5, 9, 5, 9};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(g_code_digits[i], digits[i]) << i;
}

TEST_F(PopupTest, LeanModeTakesTheReferenceAndEndsCruiseMode)
{
    for (int i = 0; i < TC_CHANNELS; i++) {
        g_tc_temp[i] = int16_t(600 + i);
        g_egt_delta[i] = 5;
        g_egt_peak_order[i] = 3;
    }
    g_lean_mode = 0;
    g_cruise_mode = 1;
    // Called with no key, the handler leaves the pop-up open.
    pop_lean_mode();
    EXPECT_EQ(g_popup_timeout, 10);
    // Entering lean mode makes each channel's present temperature its reference and clears the
    // deltas and peak order. It also sets the next peak to 1 and ends cruise mode.
    press(pop_lean_mode, KEY_SOFT2);
    EXPECT_EQ(g_lean_mode, 1);
    EXPECT_EQ(g_cruise_mode, 0);
    EXPECT_EQ(g_egt_peak_next, 1);
    EXPECT_EQ(g_popup_timeout, 0);
    for (int i = 0; i < TC_CHANNELS; i++) {
        EXPECT_EQ(g_egt_reference[i], 600 + i);
        EXPECT_EQ(g_egt_delta[i], 0);
        EXPECT_EQ(g_egt_peak_order[i], 0);
    }

    g_popup_timeout = 10;
    // SOFT2 in the cruise pop-up switches to cruise and ends lean mode. A second SOFT2 turns
    // cruise off and closes the pop-up.
    press(pop_cruise_mode, KEY_SOFT2);
    EXPECT_EQ(g_cruise_mode, 1);
    EXPECT_EQ(g_lean_mode, 0);
    g_popup_timeout = 10;
    press(pop_cruise_mode, KEY_PLUS);   // swallowed, the window stays
    EXPECT_EQ(g_popup_timeout, 10);
    press(pop_cruise_mode, KEY_SOFT2);
    EXPECT_EQ(g_cruise_mode, 0);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, WigWagToggleAndClose)
{
    g_menu_pos = 0;
    press(pop_wigwag, KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 1);
    press(pop_wigwag, KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 0);
    press(pop_wigwag, KEY_PUSH);
    EXPECT_EQ(g_popup_timeout, 0);
}

TEST_F(PopupTest, LevelPitchMovesThePresentPitchIntoTheOffset)
{
    g_pitch_offset = 2;
    g_sim_pitch = 5;
    // The present pitch of 5 is added to the offset of 2, giving 7, so the pitch reads 0
    // afterwards.
    ahrs_level_pitch();
    EXPECT_EQ(g_pitch_offset, 7);
    EXPECT_EQ(g_sim_pitch, 0);
    EXPECT_EQ(g_popup_timeout, 0);
}

// Counts the calls the realign wait makes to the host's message pump. Each call also advances
// g_ahrs_wait_ticks, so the wait sees time pass and ends.
int s_ticks_served;
void tick_while_waiting()
{
    s_ticks_served++;
    g_ahrs_wait_ticks++;
}

TEST_F(PopupTest, RealignWaitsAtMostOneSecondForTheAttitudeUnit)
{
    HalHost saved = g_hal_host;
    g_hal_host.process_messages = tick_while_waiting;
    s_ticks_served = 0;
    g_gforce_source = 0;
    ahrs_realign();
    // With the attitude unit as the g-force source, realign pumps exactly SLOW_TICK_TICKS times
    // and then closes the pop-up.
    EXPECT_EQ(s_ticks_served, SLOW_TICK_TICKS);
    EXPECT_EQ(g_popup_timeout, 0);

    s_ticks_served = 0;
    g_gforce_source = 1;   // no attitude unit to ask
    ahrs_realign();
    EXPECT_EQ(s_ticks_served, 0);
    // The original host hooks are put back so later tests do not call this counter.
    g_hal_host = saved;
}

TEST_F(PopupTest, MarkWaypointWithoutACardAsksForOneAndReturnsToTheMainDisplay)
{
    g_sd_card_mounted = 0;
    nav_mark_waypoint();
    // Without a card, the message screen is shown with the main display as its return screen, and
    // the pop-up is closed.
    EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card);
    EXPECT_EQ(g_return_screen, scr_main_display);
    EXPECT_EQ(g_popup_timeout, 0);
    g_key_event = KEY_SOFT1;
    g_current_screen();
    EXPECT_EQ(g_current_screen, scr_main_display);
    // The card is marked as mounted again for the tests that follow.
    g_sd_card_mounted = 1;
}

TEST_F(PopupTest, StartStopFlightTogglesTheFlight)
{
    g_flight_running = 0;
    // Each call flips the running flag.
    log_start_stop_flight();
    EXPECT_EQ(g_flight_running, 1);
    log_start_stop_flight();
    EXPECT_EQ(g_flight_running, 0);
}

} // namespace
