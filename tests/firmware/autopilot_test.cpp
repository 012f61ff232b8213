// Servo commands, servo test positions and the shared wrap helpers.
#include <gtest/gtest.h>

#include <vector>

#include "unitdata/alarm_words.h"
#include "unitdata/autopilot.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Copies a command into a vector so that a mismatch prints every byte.
std::vector<uint8_t> bytes(const uint8_t (&cmd)[SERVO_CMD_BYTES])
{
    return std::vector<uint8_t>(cmd, cmd + SERVO_CMD_BYTES);
}

} // namespace

// Positions between two limits are taken the shorter way round the 4096-count circle. From 4000 to
// 100 is 196 counts across zero, so the quarter is 4000 + 49 = 4049, the middle 4098 wraps to 2,
// and three quarters 4147 wraps to 51. From 1000 to 3000 runs straight, and equal limits give the
// limit itself.
TEST(ServoLink, TestPositionsTakeTheShorterArc)
{
    struct Case { int32_t l1, l2, quarter, centre, three_quarters; };
    const Case cases[] = {
        {4000, 100, 4049, 2, 51},
        {1000, 3000, 1500, 2000, 2500},
        {3000, 1000, 2500, 2000, 1500},
        {100, 4000, 51, 2, 4049},
        {500, 500, 500, 500, 500},
    };
    for (auto c : cases) {
        EXPECT_EQ(ap_servo_interpolate(c.l1, c.l2, 1), c.quarter) << c.l1 << " to " << c.l2;
        EXPECT_EQ(ap_servo_interpolate(c.l1, c.l2, 2), c.centre) << c.l1 << " to " << c.l2;
        EXPECT_EQ(ap_servo_interpolate(c.l1, c.l2, 3), c.three_quarters) << c.l1 << " to " << c.l2;
    }
}

// Limits that are negative or past the circle still give a position on the circle, for every pair
// and each of the three points.
TEST(ServoLink, PositionsOutsideTheCircleStillLandOnIt)
{
    const int32_t limits[] = {-30000, -1, 4096, 32767, -4096};
    for (int32_t a : limits)
        for (int32_t b : limits)
            for (int c = 1; c <= 3; c++) {
                int32_t p = ap_servo_interpolate(a, b, c);
                EXPECT_GE(p, 0);
                EXPECT_LT(p, SERVO_TURN);
            }
}

// The command fills only the selected servo's five bytes, with the position low byte first in the
// last two, and servo number 9 changes neither command. Clearing first makes the untouched command
// read all zero.
TEST(ServoLink, CommandCarriesTorqueEngageAndPosition)
{
    struct Case { uint8_t servo, engage; uint16_t position; uint8_t torque; std::vector<uint8_t> bank, pitch; };
    const Case cases[] = {
        {SERVO_BANK, 1, 0x0ABC, 100, {4, 1, 0xF1, 0xBC, 0x0A}, {0, 0, 0, 0, 0}},
        {SERVO_PITCH, 0, 2048, 30, {0, 0, 0, 0, 0}, {4, 2, 0x40, 0x00, 0x08}},
        {SERVO_PITCH, 7, 1, 0, {0, 0, 0, 0, 0}, {4, 2, 0x01, 0x01, 0x00}},
        {SERVO_BANK, 0, 0, 255, {4, 1, 0xF0, 0, 0}, {0, 0, 0, 0, 0}},   // torque beyond 100 % stays in its nibble
        {9, 1, 100, 50, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},              // no such servo
    };
    for (const auto &c : cases) {
        ap_servo_clear();
        ap_servo_command(c.servo, c.engage, c.position, c.torque);
        EXPECT_EQ(bytes(g_ap_bank_cmd), c.bank) << "servo " << int(c.servo) << " torque " << int(c.torque);
        EXPECT_EQ(bytes(g_ap_pitch_cmd), c.pitch) << "servo " << int(c.servo) << " torque " << int(c.torque);
    }
}

// With the factory settings no bank servo is fitted, so the centre drive marks the test active but
// sends nothing. Once the servo is fitted, each drive sends its point between 4000 and 100, e.g.
// 4049 as 0xD1 then 0x0F.
TEST(ServoLink, TestDriveMovesOnlyAnInstalledServo)
{
    cfg_set_defaults();
    g_settings.ap_bank_left_limit = 4000;
    g_settings.ap_bank_right_limit = 100;
    g_settings.ap_bank_torque = 100;
    g_ap_servo_sel = SERVO_BANK;

    ap_servo_test_center();
    EXPECT_EQ(g_ap_test_active, 1);
    EXPECT_EQ(bytes(g_ap_bank_cmd), std::vector<uint8_t>(5, 0)) << "no bank servo configured";

    g_settings.ap_bank_servo = 1;
    ap_servo_test_pos1_half();
    EXPECT_EQ(bytes(g_ap_bank_cmd), (std::vector<uint8_t>{4, 1, 0xF1, 4049 & 0xFF, 4049 >> 8}));
    ap_servo_test_pos2_full();
    EXPECT_EQ(bytes(g_ap_bank_cmd), (std::vector<uint8_t>{4, 1, 0xF1, 100, 0}));
    ap_servo_test_pos1_full();
    EXPECT_EQ(bytes(g_ap_bank_cmd), (std::vector<uint8_t>{4, 1, 0xF1, 4000 & 0xFF, 4000 >> 8}));

    // Stopping clears the active flag and zeroes the bank command.
    ap_servo_test_stop();
    EXPECT_EQ(g_ap_test_active, 0);
    EXPECT_EQ(bytes(g_ap_bank_cmd), std::vector<uint8_t>(5, 0));
}

// The direction is 1 when the shorter way from the first limit to the second runs down. From 3000
// to 1000 is 2000 down against 2096 up, so 1; from 3000 to 500 is shorter upward across zero, so
// 0; equal limits give 0. The same rule holds for the pitch pair.
TEST(ServoLink, DirectionFollowsTheLimits)
{
    struct Case { int16_t l1, l2; uint8_t dir; };
    const Case cases[] = {{3000, 1000, 1}, {3000, 500, 0}, {1000, 3000, 0}, {500, 3000, 1}, {1000, 1000, 0}};
    cfg_set_defaults();
    for (auto c : cases) {
        g_settings.ap_bank_left_limit = c.l1;
        g_settings.ap_bank_right_limit = c.l2;
        g_settings.ap_pitch_down_limit = c.l1;
        g_settings.ap_pitch_up_limit = c.l2;
        ap_servo_directions();
        EXPECT_EQ(g_ap_bank_dir, c.dir) << c.l1 << ", " << c.l2;
        EXPECT_EQ(g_ap_pitch_dir, c.dir) << c.l1 << ", " << c.l2;
    }
}

// Values wrap into 0..360 by whole turns: -10 gives 350 and 1090 gives 10. A nonzero multiple of
// 360 gives 360 when positive and 0 when negative, and 0 stays 0. The int32 ends give their true
// remainders, e.g. INT32_MAX is 5965232 turns plus 127.
TEST(WrapRange, AnglesLandInRange)
{
    struct Case { int32_t v, want; };
    const Case cases[] = {{-10, 350}, {370, 10}, {360, 360}, {0, 0}, {359, 359}, {-360, 0},
                          {720, 360}, {-730, 350}, {1090, 10}, {INT32_MIN, 232}, {INT32_MAX, 127}};
    for (auto c : cases)
        EXPECT_EQ(nav_wrap_range(c.v, 0, 360), c.want) << c.v;
}

// On the servo circle, -1 wraps to 4095 and 4100 wraps to 4.
TEST(WrapRange, ServoPositionsWrapOnTheirCircle)
{
    EXPECT_EQ(nav_wrap_range(-1, 0, 4096), 4095);
    EXPECT_EQ(nav_wrap_range(4100, 0, 4096), 4);
    EXPECT_EQ(nav_wrap_range(5, 0, 0), 5) << "an empty span changes nothing";
}

namespace {

// The engage checks' inputs; everything else as the factory left it.
struct EngageInputs {
    uint8_t source;          // attitude source
    uint8_t ahrs;            // attitude unit present
    uint8_t pitch_fitted, bank_fitted;
    // Servo status bytes; in the cases only the top bit, 0x80, fails a fitted servo, while 0x7F
    // still engages.
    uint8_t pitch_status, bank_status;
    uint32_t now;            // g_tick_count; the servos last answered at tick 0
};

// Loads factory settings, then the inputs. Both servos last answered at tick 0, so now is how long
// they have been silent. The autopilot starts disengaged with no alarm or acknowledgement.
void apply(const EngageInputs &in)
{
    cfg_set_defaults();
    g_settings.attitude_source = in.source;
    g_ahrs_present = in.ahrs;
    g_settings.ap_pitch_servo = in.pitch_fitted;
    g_settings.ap_bank_servo = in.bank_fitted;
    g_ap_pitch_servo_status = in.pitch_status;
    g_ap_bank_servo_status = in.bank_status;
    g_ap_pitch_servo_tick = 0;
    g_ap_bank_servo_tick = 0;
    g_tick_count = in.now;
    g_ap_engaged = 0;
    g_alarm_flags = 0;
    g_alarm_ack = 0;
}

// Puts back every global the engage tests touch, so later tests see factory settings and no alarm.
void restore()
{
    cfg_set_defaults();
    g_ahrs_present = 0;
    g_ap_pitch_servo_status = g_ap_bank_servo_status = 0;
    g_tick_count = 0;
    g_ap_engaged = 0;
    g_ap_fail_reason = 0;
    g_alarm_flags = g_alarm_ack = 0;
}

} // namespace

// The cases fix the order of the checks. The pitch servo comes first, so a faulty pitch servo
// reports PITCH even with no attitude source. Next is the attitude source: none, or an absent
// unit, gives NO AHRS, and source 1 gives GPS AHRS. The bank servo comes last. A servo that is not
// fitted is not checked, and silence of exactly SILENT ticks passes while one tick more fails.
// Every failure raises the alarm.
TEST(AutopilotEngage, ChecksTheAttitudeSourceAndEveryFittedServo)
{
    constexpr uint32_t SILENT = AP_SERVO_SILENT_TICKS;
    struct Case { const char *what; EngageInputs in; uint8_t engaged; uint8_t reason; };
    const Case cases[] = {
        {"all well", {0, 1, 1, 1, 0, 0, 0}, 1, AP_OK},
        {"no servo fitted", {0, 1, 0, 0, 0x80, 0x80, SILENT + 1}, 1, AP_OK},
        {"attitude source none", {2, 1, 1, 1, 0, 0, 0}, 0, AP_FAIL_NO_AHRS},
        {"attitude unit absent", {0, 0, 1, 1, 0, 0, 0}, 0, AP_FAIL_NO_AHRS},
        {"attitude from GPS", {1, 1, 1, 1, 0, 0, 0}, 0, AP_FAIL_GPS_AHRS},
        {"pitch servo faulty", {0, 1, 1, 1, 0x80, 0, 0}, 0, AP_FAIL_PITCH_SERVO},
        {"pitch servo silent 100 s", {0, 1, 1, 0, 0, 0, SILENT}, 1, AP_OK},
        {"pitch servo silent longer", {0, 1, 1, 0, 0, 0, SILENT + 1}, 0, AP_FAIL_PITCH_SERVO},
        {"bank servo faulty", {0, 1, 1, 1, 0, 0x81, 0}, 0, AP_FAIL_BANK_SERVO},
        {"bank servo silent longer", {0, 1, 0, 1, 0, 0, SILENT + 1}, 0, AP_FAIL_BANK_SERVO},
        {"faulty bank servo not fitted", {0, 1, 1, 0, 0, 0x80, 0}, 1, AP_OK},
        {"other status bits", {0, 1, 1, 1, 0x7F, 0x7F, 0}, 1, AP_OK},
        {"both servos faulty", {0, 1, 1, 1, 0x80, 0x80, 0}, 0, AP_FAIL_PITCH_SERVO},
        {"no attitude and pitch faulty", {2, 1, 1, 1, 0x80, 0, 0}, 0, AP_FAIL_PITCH_SERVO},
        {"no attitude and bank faulty", {2, 1, 1, 1, 0, 0x80, 0}, 0, AP_FAIL_NO_AHRS},
    };
    for (auto c : cases) {
        apply(c.in);
        ap_engage();
        EXPECT_EQ(g_ap_engaged, c.engaged) << c.what;
        EXPECT_EQ(g_ap_fail_reason, c.reason) << c.what;
        EXPECT_EQ((g_alarm_flags & ALARM_AUTOPILOT) != 0, c.reason != AP_OK) << c.what;
    }
    restore();
}

// A successful engage sets the servo directions, so 3000 to 1000 gives bank direction 1; a call
// while engaged disengages and resets the reason to AP_OK.
TEST(AutopilotEngage, EngagingSetsTheServoDirectionsAndASecondCallDisengages)
{
    apply({0, 1, 1, 1, 0, 0, 0});
    g_settings.ap_bank_left_limit = 3000;
    g_settings.ap_bank_right_limit = 1000;
    g_ap_bank_dir = 0;
    ap_engage();
    EXPECT_EQ(g_ap_engaged, 1);
    EXPECT_EQ(g_ap_bank_dir, 1);

    g_ap_fail_reason = AP_FAIL_BANK_SERVO;
    ap_engage();
    EXPECT_EQ(g_ap_engaged, 0);
    EXPECT_EQ(g_ap_fail_reason, AP_OK);
    restore();
}

// The alarm and its acknowledgement stay set until an engage succeeds, which clears both bits.
TEST(AutopilotEngage, AFailureRaisesTheAlarmUntilAnEngageSucceeds)
{
    apply({2, 1, 1, 1, 0, 0, 0});
    ap_engage();
    EXPECT_EQ(g_alarm_flags & ALARM_AUTOPILOT, ALARM_AUTOPILOT);
    g_alarm_ack |= ALARM_AUTOPILOT;

    g_settings.attitude_source = 0;
    ap_engage();
    EXPECT_EQ(g_ap_engaged, 1);
    EXPECT_EQ(g_alarm_flags & ALARM_AUTOPILOT, 0u);
    EXPECT_EQ(g_alarm_ack & ALARM_AUTOPILOT, 0u);
    restore();
}
