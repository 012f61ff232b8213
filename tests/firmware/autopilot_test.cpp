// Servo commands, servo test positions and the shared wrap and upper-case helpers.
#include <gtest/gtest.h>

#include <vector>

#include "unitdata/autopilot.h"
#include "unitdata/settings.h"

namespace {

std::vector<uint8_t> bytes(const uint8_t (&cmd)[SERVO_CMD_BYTES])
{
    return std::vector<uint8_t>(cmd, cmd + SERVO_CMD_BYTES);
}

} // namespace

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

    ap_servo_test_stop();
    EXPECT_EQ(g_ap_test_active, 0);
    EXPECT_EQ(bytes(g_ap_bank_cmd), std::vector<uint8_t>(5, 0));
}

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

TEST(WrapRange, AnglesLandInRange)
{
    struct Case { int32_t v, want; };
    const Case cases[] = {{-10, 350}, {370, 10}, {360, 360}, {0, 0}, {359, 359}, {-360, 0},
                          {720, 360}, {-730, 350}, {1090, 10}, {INT32_MIN, 232}, {INT32_MAX, 127}};
    for (auto c : cases)
        EXPECT_EQ(nav_wrap_range(c.v, 0, 360), c.want) << c.v;
}

TEST(WrapRange, ServoPositionsWrapOnTheirCircle)
{
    EXPECT_EQ(nav_wrap_range(-1, 0, 4096), 4095);
    EXPECT_EQ(nav_wrap_range(4100, 0, 4096), 4);
    EXPECT_EQ(nav_wrap_range(5, 0, 0), 5) << "an empty span changes nothing";
}

TEST(CardNames, LettersBecomeUpperCaseOnly)
{
    const char *in = "route-07.ert az{`@[~";
    const char *want = "ROUTE-07.ERT AZ{`@[~";
    for (int i = 0; in[i]; i++)
        EXPECT_EQ(sd_char_upper(in[i]), want[i]) << "character " << in[i];
    EXPECT_EQ(sd_char_upper(char(0xE9)), char(0xE9));
}
