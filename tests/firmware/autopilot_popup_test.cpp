// The autopilot window (engage on the bugs or the waypoint, the failure box) and the pre-flight
// test that walks each servo to its limits and back to the middle.
#include "display/autopilot_popup.h"
#include "display/flight_pages.h"
#include "display/heading_tape.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "nav/nav_state.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/alarm_words.h"
#include "unitdata/autopilot.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Colour indexes as drawn: 15 for text, and 247 for the failure box and the AP mark.
constexpr uint8_t WHITE = 15, RED = 247;

// Fixture with both servos fitted, attitude source 0 and an AHRS present, so an engage succeeds
// unless a test changes that. A g_popup_timeout of 10 marks an open window and 0 a closed one.
class AutopilotPopupTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        g_settings.ap_bank_servo = 1;
        g_settings.ap_pitch_servo = 1;
        g_settings.attitude_source = 0;
        g_ahrs_present = 1;
        g_key_event = KEY_NONE;
        g_popup_timeout = 10;
        g_tick_count = 0;
        g_ias_mph = 0;
    }

    void TearDown() override
    {
        cfg_set_defaults();
        g_ahrs_present = 0;
        g_ap_engaged = 0;
        g_ap_fail_reason = 0;
        g_ap_nav_mode = 0;
        g_goto_active = 0;
        g_baro_alt_disp = 0;
        g_heading = g_heading_mag = 0;
        g_bank_servo_pos = g_pitch_servo_pos = 0;
        g_tick_count = 0;
        g_alarm_flags = g_alarm_ack = 0;
        ap_servo_test_stop();
    }

    // Runs the window for one frame with a key pending and checks that the window consumed the
    // key, whatever the key did.
    static void press(ScreenFn window, uint8_t key)
    {
        g_key_event = key;
        window();
        EXPECT_EQ(g_key_event, KEY_NONE);
    }

    // Reads the commanded position from bytes 3 (low) and 4 (high) of a servo command.
    static uint16_t commanded(const uint8_t *cmd) { return uint16_t(cmd[3] | cmd[4] << 8); }
};

// BUGS engages and takes the heading bug from g_heading_mag in heading mode 0 (93) or from
// g_heading in mode 1 (100). The altitude bug takes the present altitude, with a negative one such
// as -120 set to 0. The mode becomes BUGS even from WAYPOINT, and the window closes.
TEST_F(AutopilotPopupTest, BugsEngagesOnThePresentHeadingAndAltitudeAndCloses)
{
    struct Case { uint8_t heading_mode; int32_t altitude; int16_t heading_bug; int32_t altitude_bug; };
    const Case cases[] = {{0, 4500, 93, 4500}, {1, 4500, 100, 4500}, {0, -120, 93, 0}};
    for (auto c : cases) {
        g_settings.heading_mode = c.heading_mode;
        g_heading = 100;
        g_heading_mag = 93;
        g_baro_alt_disp = c.altitude;
        g_ap_engaged = 0;
        g_ap_nav_mode = AP_NAV_WAYPOINT;
        g_popup_timeout = 10;
        press(pop_autopilot, KEY_SOFT2);
        EXPECT_EQ(g_ap_engaged, 1);
        EXPECT_EQ(g_heading_bug, c.heading_bug) << "heading mode " << int(c.heading_mode);
        EXPECT_EQ(g_altitude_bug, c.altitude_bug) << "altitude " << c.altitude;
        EXPECT_EQ(g_ap_nav_mode, AP_NAV_BUGS);
        EXPECT_EQ(g_popup_timeout, 0);
    }
}

// WPT does nothing without an active destination and leaves the window open. With one, it engages
// in waypoint mode, takes the altitude bug from the present altitude and leaves the heading bug
// alone.
TEST_F(AutopilotPopupTest, WaypointNeedsADestinationAndKeepsTheHeadingBug)
{
    g_heading_bug = 270;
    g_baro_alt_disp = 3000;
    g_goto_active = 0;
    press(pop_autopilot, KEY_SOFT3);
    EXPECT_EQ(g_ap_engaged, 0) << "no destination, no WPT";
    EXPECT_EQ(g_popup_timeout, 10);

    g_goto_active = 1;
    press(pop_autopilot, KEY_SOFT3);
    EXPECT_EQ(g_ap_engaged, 1);
    EXPECT_EQ(g_ap_nav_mode, AP_NAV_WAYPOINT);
    EXPECT_EQ(g_altitude_bug, 3000);
    EXPECT_EQ(g_heading_bug, 270);
    EXPECT_EQ(g_popup_timeout, 0);
}

// Attitude source 2 makes the engage fail with NO AHRS and raise the autopilot alarm. The window
// stays open, and its next frame draws a red box with the reason.
TEST_F(AutopilotPopupTest, AFailedEngageShowsItsReasonAndTheWindowStays)
{
    g_settings.attitude_source = 2;
    press(pop_autopilot, KEY_SOFT2);
    EXPECT_EQ(g_ap_engaged, 0);
    EXPECT_EQ(g_ap_fail_reason, AP_FAIL_NO_AHRS);
    EXPECT_EQ(g_alarm_flags & ALARM_AUTOPILOT, ALARM_AUTOPILOT);
    EXPECT_EQ(g_popup_timeout, 10);

    pop_autopilot();
    EXPECT_EQ(at(200, 105), RED);
    EXPECT_TRUE(shows_text(240, 113, "AUTOPILOT FAIL", 12, 0, WHITE));
    EXPECT_TRUE(shows_text(240, 138, "NO AHRS", 12, 0, WHITE));
}

// SOFT4 only ever disengages and leaves the window's count as it was; SOFT1 closes the window at
// once.
TEST_F(AutopilotPopupTest, KeyFourOnlyDisengagesAndTheWindowRunsDownByItself)
{
    g_popup_timeout = 3;
    press(pop_autopilot, KEY_SOFT4);
    EXPECT_EQ(g_ap_engaged, 0) << "key 4 never engages";
    EXPECT_EQ(g_popup_timeout, 3) << "the window does not re-arm its count";
    g_ap_engaged = 1;
    press(pop_autopilot, KEY_SOFT4);
    EXPECT_EQ(g_ap_engaged, 0);
    press(pop_autopilot, KEY_SOFT1);
    EXPECT_EQ(g_popup_timeout, 0);
}

// The steps reached are: 1, bank to its first limit; 2, to its second; 3, to the middle, (1000 +
// 3000) / 2 = 2000, waiting there for NEXT or time; 4, the bank command zeroed; 5, pitch to its up
// limit; 6, to its down limit; 7, to the middle, (1500 + 2600) / 2 = 2050. A step moves on when
// the servo reports the target, or after AP_PREFLIGHT_STEP_TICKS as the timed-out frame shows. The
// window stays open throughout.
TEST_F(AutopilotPopupTest, PreflightWalksBothServosToTheirLimitsAndTheMiddle)
{
    SettingsRecord &s = g_settings;
    s.ap_bank_left_limit = 1000;
    s.ap_bank_right_limit = 3000;
    s.ap_pitch_down_limit = 1500;
    s.ap_pitch_up_limit = 2600;
    g_ap_preflight_step = 0;

    // One frame a row: what the servos report and the key pending, then the step reached and
    // the position the servo under test is driven to.
    enum Servo { BANK, PITCH };
    struct Frame { int16_t bank_pos, pitch_pos; uint8_t key; uint32_t now; uint8_t step; Servo servo; uint16_t target; };
    const Frame frames[] = {
        {0, 0, KEY_NONE, 0, 1, BANK, 1000},
        {0, 0, KEY_NONE, 1, 1, BANK, 1000},          // waits for the servo
        {1000, 0, KEY_NONE, 2, 2, BANK, 3000},       // left limit reported
        {3000, 0, KEY_NONE, 3, 3, BANK, 2000},       // right limit reported: to the middle
        {2000, 0, KEY_NONE, 4, 3, BANK, 2000},       // the middle waits for NEXT or time
        {2000, 0, KEY_SOFT2, 5, 4, BANK, 0},         // NEXT: bank test stops
        {2000, 0, KEY_NONE, 6, 5, PITCH, 2600},
        {2000, 0, KEY_NONE, 6 + AP_PREFLIGHT_STEP_TICKS, 6, PITCH, 1500},   // timed out
        {2000, 1500, KEY_NONE, 7 + AP_PREFLIGHT_STEP_TICKS, 7, PITCH, 2050},
    };
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; i++) {
        const Frame &f = frames[i];
        g_bank_servo_pos = f.bank_pos;
        g_pitch_servo_pos = f.pitch_pos;
        g_tick_count = f.now;
        press(pop_ap_preflight, f.key);
        EXPECT_EQ(g_ap_preflight_step, f.step) << "frame " << i;
        EXPECT_EQ(g_popup_timeout, 10) << "frame " << i;
        const uint8_t *cmd = f.servo == BANK ? g_ap_bank_cmd : g_ap_pitch_cmd;
        EXPECT_EQ(commanded(cmd), f.target) << "frame " << i;
        EXPECT_EQ(g_ap_servo_sel, f.servo == BANK ? SERVO_BANK : SERVO_PITCH) << "frame " << i;
    }
    // At step 7 the window shows PITCH ZERO with the test still running; NEXT then ends the test
    // and closes the window.
    press(pop_ap_preflight, KEY_NONE);
    EXPECT_TRUE(shows_text(240, 125, "PITCH ZERO", 12, 0, WHITE));
    EXPECT_EQ(g_ap_test_active, 1);
    press(pop_ap_preflight, KEY_SOFT2);
    EXPECT_EQ(g_popup_timeout, 0) << "the last step closes the test";
    EXPECT_EQ(g_ap_test_active, 0);
}

// At 30 mph the pre-flight stays at step 0 and drives nothing. It keeps the window open by setting
// its count to 10 and shows the airspeed warning in a red box. At 29 mph it starts and the box is
// gone.
TEST_F(AutopilotPopupTest, PreflightAboveThirtyMphMovesNoServo)
{
    g_ias_mph = 30;
    g_ap_preflight_step = 0;
    g_popup_timeout = 4;
    press(pop_ap_preflight, KEY_NONE);
    EXPECT_EQ(g_ap_preflight_step, 0);
    EXPECT_EQ(g_ap_test_active, 0);
    EXPECT_EQ(commanded(g_ap_bank_cmd), 0);
    EXPECT_EQ(g_popup_timeout, 10);
    EXPECT_EQ(at(200, 105), RED);
    EXPECT_TRUE(shows_text(240, 113, "AIRSPEED ABOVE", 12, 0, WHITE));
    EXPECT_TRUE(shows_text(240, 138, "30mph", 12, 0, WHITE));

    g_ias_mph = 29;
    press(pop_ap_preflight, KEY_NONE);
    EXPECT_EQ(g_ap_preflight_step, 1);
    EXPECT_EQ(at(200, 105), 0);
}

// Without a pitch servo, the frame after the bank's stop closes the window and stops the test;
// SOFT1 early in the test stops it and closes the window as well.
TEST_F(AutopilotPopupTest, PreflightWithoutAPitchServoEndsAfterTheBankAndExitStops)
{
    g_settings.ap_pitch_servo = 0;
    g_ap_preflight_step = 3;
    press(pop_ap_preflight, KEY_SOFT2);
    EXPECT_EQ(g_ap_preflight_step, 4);
    press(pop_ap_preflight, KEY_NONE);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_ap_test_active, 0);

    g_popup_timeout = 10;
    g_ap_preflight_step = 0;
    press(pop_ap_preflight, KEY_NONE);
    EXPECT_EQ(g_ap_test_active, 1);
    press(pop_ap_preflight, KEY_SOFT1);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_ap_test_active, 0);
}

// The red AP mark shows when engaged with either servo fitted, and not when disengaged or with
// neither servo fitted.
TEST_F(AutopilotPopupTest, FlightDisplayShowsApWhileEngagedWithAServoFitted)
{
    struct Case { uint8_t bank, pitch, engaged; bool shown; };
    const Case cases[] = {{1, 0, 1, true}, {0, 1, 1, true}, {1, 1, 0, false}, {0, 0, 1, false}};
    for (auto c : cases) {
        g_settings.ap_bank_servo = c.bank;
        g_settings.ap_pitch_servo = c.pitch;
        g_ap_engaged = c.engaged;
        scr_pfd_full();
        EXPECT_EQ(shows_text(102, 44, "AP", 10, 1, RED), c.shown)
            << "bank " << int(c.bank) << " pitch " << int(c.pitch) << " engaged " << int(c.engaged);
    }
}

} // namespace
