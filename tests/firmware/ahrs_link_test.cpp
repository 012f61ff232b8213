#include <gtest/gtest.h>

#include <vector>

#include "unitdata/ahrs_link.h"
#include "unitdata/air_data.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"

namespace {

std::vector<uint8_t> s_sent;
void record_byte(uint8_t b) { s_sent.push_back(b); }

class AhrsLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = g_hal_host;
        g_hal_host.serial_send_byte = record_byte;
        s_sent.clear();
        g_ahrs_rx_state = 0;
    }
    void TearDown() override { g_hal_host = saved_; }
    HalHost saved_{};
};

TEST_F(AhrsLinkTest, CommandsGoOutAsFramesWithTheirChecksum)
{
    g_gps_valid = 0;
    g_tas_mph = 300;
    struct Case { uint8_t type, a, b; std::vector<uint8_t> frame; };
    const Case cases[] = {
        {0, 0, 0, {0xE5, 0x82, 0xE4, 0x02, 0x34, 0x01, 0x76, 0x83}},
        {16, 0, 0, {0xE5, 0x82, 0xE6, 0x02, 0x35, 12, uint8_t(0xA5 ^ 0xE6 ^ 0x02 ^ 0x35 ^ 12), 0x83}},
        {18, 0, 0, {0xE5, 0x82, 0xE6, 0x05, 0x01, 0x80, 0x2C, 0x01, 0x2D,
                    uint8_t(0xA5 ^ 0xE6 ^ 0x05 ^ 0x01 ^ 0x80 ^ 0x2C ^ 0x01 ^ 0x2D), 0x83}},
        {9, 0, 0, {0xE5, 0x82, 0xE4, 0x03, 0x34, 21, 2, uint8_t(0xA5 ^ 0xE4 ^ 0x03 ^ 0x34 ^ 21 ^ 2), 0x83}},
        {99, 0, 0, {0xE5, 0x82, 0xE4, 0x03, 0x34, 21, 2, uint8_t(0xA5 ^ 0xE4 ^ 0x03 ^ 0x34 ^ 21 ^ 2), 0x83}},
    };
    for (const auto &c : cases) {
        s_sent.clear();
        ahrs_send_command(c.type, c.a, c.b);
        EXPECT_EQ(s_sent, c.frame) << "type " << int(c.type);
    }
}

int s_waits;
void receiver_finishes_its_frame()
{
    if (++s_waits == 3)
        g_ahrs_rx_state = 0;
}

TEST_F(AhrsLinkTest, FrameWaitsUntilTheReceiverIsIdle)
{
    g_hal_host.process_messages = receiver_finishes_its_frame;
    s_waits = 0;
    g_ahrs_rx_state = 4;
    ahrs_send_command(19, 0, 0);
    EXPECT_EQ(s_waits, 3);
    ASSERT_FALSE(s_sent.empty());
    EXPECT_EQ(s_sent.front(), 0xE5);
}

} // namespace
