/*
 * Checks the serial altitude sentence that ser_alt_output builds for each protocol and resolution
 * setting. The fixture's sentence helper writes the protocol, resolution and both altitudes into
 * shared globals, runs one output step and returns g_alt_out_text. Checked protocols are compared
 * against with_sum, which appends the byte sum the same way ser_byte_sum is tested to compute it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/efis_setup.h"
#include "unitdata/air_data.h"
#include "unitdata/alt_output.h"
#include "unitdata/settings.h"

namespace {

class AltOutput : public ::testing::Test {
protected:
    void SetUp() override { cfg_set_defaults(); }
    // Settings and altitudes are shared globals, so they are also reset after every test.
    void TearDown() override
    {
        cfg_set_defaults();
        g_press_alt = g_baro_alt = 0;
    }

    static std::string sentence(uint8_t protocol, uint8_t resolution, int32_t press_alt, int32_t baro_alt = 0)
    {
        g_settings.alt_out_protocol = protocol;
        g_settings.alt_out_resolution = resolution;
        g_press_alt = press_alt;
        g_baro_alt = baro_alt;
        ser_alt_output();
        return g_alt_out_text;
    }
};

// The checked protocols end in the byte sum of what comes before, in hex, and a carriage return.
std::string with_sum(const std::string &text)
{
    // The sum wraps to its low byte, so "#AL +01250T+25" ends in D9.
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X\r", sum & 0xFF);
    return text + hex;
}

TEST_F(AltOutput, AltitudeRoundsHalfAwayFromZeroToTheResolution)
{
    struct Case { uint8_t resolution; int32_t alt; const char *text; };
    // Resolution 2 is 25 ft: 1237 is 12 above 1225 and 13 below 1250, so it goes down, 12 rounds
    // to 0 and 13 rounds to 25. Resolution 1 is 10 ft, 3 is 100 ft and 0 is whole feet. Negative
    // values keep a five-character field with the sign inside it (-0025). The extreme rows round
    // 47 and 48 below the hundred down without overflow.
    const Case cases[] = {
        {2, 1249, "ALT 01250\r"}, {2, 1237, "ALT 01225\r"}, {2, -1237, "ALT -1225\r"}, {2, -1238, "ALT -1250\r"},
        {2, 12, "ALT 00000\r"}, {2, 13, "ALT 00025\r"}, {2, -12, "ALT 00000\r"}, {2, -13, "ALT -0025\r"},
        {0, 1249, "ALT 01249\r"}, {1, 1245, "ALT 01250\r"}, {1, 1244, "ALT 01240\r"},
        {3, 1250, "ALT 01300\r"}, {3, -1250, "ALT -1300\r"}, {3, 0, "ALT 00000\r"},
        {7, 1249, "ALT 01249\r"},   // a damaged resolution setting sends whole feet
        {3, INT32_MAX, "ALT 2147483600\r"}, {3, INT32_MIN, "ALT -2147483600\r"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sentence(2, c.resolution, c.alt), c.text) << "resolution " << int(c.resolution) << " alt " << c.alt;
}

TEST_F(AltOutput, EachProtocolAtNegativeZeroAndLargeAltitudes)
{
    struct Case { uint8_t protocol; int32_t alt; std::string text; };
    const Case cases[] = {
        {0, -120, with_sum("#AL -00120T+25")},
        {0, 0, with_sum("#AL +00000T+25")},
        {0, 123456, with_sum("#AL +123456T+25")},
        {1, -120, with_sum("$QTV-00120T+25")},
        {1, 0, with_sum("$QTV+00000T+25")},
        {1, 123456, with_sum("$QTV+123456T+25")},
        {2, -120, "ALT -0120\r"},
        {2, 0, "ALT 00000\r"},
        {2, 123456, "ALT 123456\r"},
        {3, -120, "ALT -0120\r"},
        {3, 0, "ALT 00000\r"},
        {3, 123456, "ALT 123456\r"},
        {4, -120, with_sum("ALT-00120C-00077L1013+0000X")},
        {4, 0, with_sum("ALT+00000C+00043L1013+0000X")},
        {4, 123456, with_sum("ALT+123456C+123499L1013+0000X")},
        {5, -120, "\x02" "a=-0120\x03"},
        {5, 0, "\x02" "a=00000\x03"},
        {5, 123456, "\x02" "a=123456\x03"},
        {6, 1000, ""},   // a damaged protocol setting sends nothing
    };
    // Baro altitude is passed 43 ft above pressure altitude to show which field uses which. Only
    // protocol 4's C field carries the corrected value, the others send pressure altitude, and
    // protocol 6 sends an empty sentence.
    for (const auto &c : cases)
        EXPECT_EQ(sentence(c.protocol, 0, c.alt, c.alt + 43), c.text) << "protocol " << int(c.protocol) << " alt " << c.alt;
}

TEST_F(AltOutput, GarminSentenceCarriesItsByteSum)
{
    EXPECT_EQ(sentence(0, 2, 1250), "#AL +01250T+25D9\r");
    EXPECT_EQ(ser_byte_sum("#AL +01250T+25"), 0xD9);
    EXPECT_EQ(ser_byte_sum(""), 0);
    // 0xFF + 0x02 is 0x101, so only the low byte 0x01 is returned.
    EXPECT_EQ(ser_byte_sum("\xFF\x02"), 0x01);
}

TEST_F(AltOutput, ProtocolNamesAreTheSetupChoices)
{
    EXPECT_STREQ(ALT_OUT_PROTOCOL_NAMES[0], "GARMIN AT");
    EXPECT_STREQ(ALT_OUT_PROTOCOL_NAMES[2], "NORTHSTAR/GARMIN");
    EXPECT_STREQ(ALT_OUT_PROTOCOL_NAMES[5], "MICROAIR");
}

TEST_F(AltOutput, EncoderTestScreenSendsItsTestAltitudeInstead)
{
    g_current_screen = menu_alt_encoder_test;
    g_encoder_test_alt = 5000;
    // On the encoder test screen the test altitude is sent without rounding, in place of both
    // altitudes. Leaving that screen brings back pressure altitude rounded to the resolution.
    EXPECT_EQ(sentence(2, 3, 1249), "ALT 05000\r");
    EXPECT_EQ(sentence(3, 0, -700), "ALT 05000\r");
    EXPECT_EQ(sentence(4, 2, 1249, 1300), with_sum("ALT+05000C+05000L1013+0000X"));
    g_encoder_test_alt = -1000;
    EXPECT_EQ(sentence(0, 3, 1249), with_sum("#AL -01000T+25"));
    g_current_screen = scr_main_display;
    EXPECT_EQ(sentence(2, 3, 1249), "ALT 01200\r");
}

} // namespace
