/*
 * Tests the GPS page. The `GpsTexts` tests call the text formatters into fixed-size buffers and
 * compare strings. The `GpsPage` fixture sets defaults and a 3D fix south and west of the equator,
 * then calls `scr_gps_page` to draw into `g_frame_buffer`. Tests check single pixels with `at`, or
 * compare a row's value column with the same text drawn alone. TearDown clears the receive and fix
 * flags so later tests see no fix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/gps_page.h"
#include "frame_fixture.h"
#include "gfx/text.h"
#include "unitdata/rtc.h"
#include "unitdata/gps.h"
#include "unitdata/settings.h"

TEST(GpsTexts, TrackTrueOrMagneticWithoutAFixDashed)
{
    cfg_set_defaults();
    g_gps_track = 123;
    g_gps_track_mag = 120;
    struct Case { int mode, valid; const char *text; };
    // Mode 1 gives the true track with T, and mode 0 the magnetic track with M. Without a fix the
    // digits are dashed but the suffix stays.
    const Case cases[] = {{1, 1, "123\xB0T"}, {0, 1, "120\xB0M"}, {1, 0, "---\xB0T"}, {0, 0, "---\xB0M"}};
    for (auto c : cases) {
        g_settings.heading_mode = uint8_t(c.mode);
        g_gps_valid = uint8_t(c.valid);
        char text[GPS_TRACK_TEXT_SIZE];
        gps_format_track(text);
        EXPECT_STREQ(text, c.text);
    }
    // `g_gps_valid` is a shared global, so it is cleared to keep the fix from leaking into later
    // tests.
    g_gps_valid = 0;
}

namespace {

class GpsPage : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        g_settings.latlon_format = 0;
        g_settings.altitude_unit = 0;
        g_settings.speed_unit = 0;
        g_settings.variation_mode = 0;
        g_settings.utc_offset = 0;
        // The fields go in the order seconds, minutes, hours, day, month, year, as the time row
        // "18:30:15" shows.
        g_utc_time = {15, 30, 18, 8, 6, 2026};
        g_gps_rx_seen = 1;
        g_gps_sentence_seen = 0;
        g_gps_fix = 3;
        g_gps_valid = 1;
        // -34.6 formats as S34°36.000 and -58.375 as W058°22.500, the position rows checked below.
        g_gps_lat = -34.6f;
        g_gps_lon = -58.375f;
        g_gps_alt_ft = 83;
        g_gps_alt_m = 25;
        g_gps_speed = 115;
        g_gps_variation = 0;
        g_gps_sats_in_view = 0;
        std::memset(g_gps_sats, 0, sizeof g_gps_sats);
        std::memset(g_gps_fix_sat_ids, 0, sizeof g_gps_fix_sat_ids);
    }

    void TearDown() override
    {
        g_gps_rx_seen = 0;
        g_gps_fix = 0;
        g_gps_valid = 0;
    }

    // The value column of the information row at y reads `text`: the row is compared with the
    // text drawn alone on a clear frame.
    static void expect_value(int y, const char *text)
    {
        // Sixteen pixel rows from y are kept, plus the whole page, so the page can be restored
        // after the comparison draw.
        std::vector<uint8_t> row(g_frame_buffer + GFX_WIDTH * y, g_frame_buffer + GFX_WIDTH * (y + 16));
        std::vector<uint8_t> page(g_frame_buffer, g_frame_buffer + GFX_PIXELS);
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        // Only columns 150 to 259 are compared, against the text drawn at x = 157 on a cleared
        // frame.
        gfx_text(157, int16_t(y), text, 0, 8, GFX_ALIGN_LEFT, 15);
        for (int yy = 0; yy < 16; yy++)
            for (int x = 150; x < 260; x++)
                if (row[x + GFX_WIDTH * yy] != at(x, y + yy)) {
                    ADD_FAILURE() << "row " << y << " does not read \"" << text << "\" at (" << x << ", " << y + yy
                                  << ")";
                    // The drawn page is restored on both the failing and the passing path, leaving
                    // the buffer as `scr_gps_page` drew it.
                    std::memcpy(g_frame_buffer, page.data(), GFX_PIXELS);
                    return;
                }
        std::memcpy(g_frame_buffer, page.data(), GFX_PIXELS);
    }
};

TEST(GpsTexts, PositionInEachFormatWithItsHemisphere)
{
    cfg_set_defaults();
    struct Case { int format; float degrees; const char *lat, *lon; };
    // Format 0 gives decimal minutes to three places: 0.1173° × 60 = 7.038. For 47.9999962,
    // 59.9998 minutes would round to 60.000, so it carries into 48°00.000. Format 1 gives degrees,
    // minutes and seconds: 0.1175 × 60 = 7.05 minutes, or 7' 3.00". Format 2 gives decimal degrees
    // to five places. Longitude always shows three degree digits.
    const Case cases[] = {
        {0, -33.5f, "S33\xB0" "30.000", "W033\xB0" "30.000"},
        {0, 48.1173f, "N48\xB0" "07.038", "E048\xB0" "07.038"},
        {0, 47.9999962f, "N48\xB0" "00.000", "E048\xB0" "00.000"},   // minutes never read 60
        {0, 0, "N00\xB0" "00.000", "E000\xB0" "00.000"},
        {1, 48.1175f, "N48\xB0" "07'03.00", "E048\xB0" "07'03.00"},
        {1, -151.25f, "S151\xB0" "15'00.00", "W151\xB0" "15'00.00"},
        {2, -34.6f, "S34.60000\xB0", "W034.60000\xB0"},
        {7, 1.5f, "N01\xB0" "30.000", "E001\xB0" "30.000"},   // an unknown format reads as format 0
    };
    for (auto c : cases) {
        g_settings.latlon_format = uint8_t(c.format);
        char text[GPS_POSITION_TEXT_SIZE];
        gps_format_lat(c.degrees, text);
        EXPECT_STREQ(text, c.lat) << "format " << c.format << " " << c.degrees;
        gps_format_lon(c.degrees, text);
        EXPECT_STREQ(text, c.lon) << "format " << c.format << " " << c.degrees;
    }
}

TEST(GpsTexts, SunTimesRunningIntoTheNextOrLastDay)
{
    struct Case { float hours; const char *text; };
    // Hours outside 0 to 24 wrap into the day: 25.5 gives 01:30 and -1.5 gives 22:30.
    const Case cases[] = {{6.5f, "06:30"}, {25.5f, "01:30"}, {-0.25f, "23:45"}, {-1.0f, "23:00"},
                          {-1.5f, "22:30"}, {0, "00:00"}};
    for (auto c : cases) {
        char text[GPS_SUN_TEXT_SIZE];
        gps_format_sun_time(c.hours, text);
        EXPECT_STREQ(text, c.text) << c.hours;
    }
}

TEST_F(GpsPage, NothingReceivedCrossesOutThePage)
{
    g_gps_rx_seen = 0;
    scr_gps_page();
    // With nothing received, two corners and the middle are drawn in 247. Once data has arrived
    // the corner is back to 0.
    EXPECT_EQ(at(50, 50), 247);
    EXPECT_EQ(at(429, 50), 247);
    EXPECT_EQ(at(239, 135), 247);
    g_gps_rx_seen = 1;
    scr_gps_page();
    EXPECT_EQ(at(50, 50), 0);
}

TEST_F(GpsPage, InformationRowsFollowTheFix)
{
    struct Case {
        int fix;
        int row;
        const char *text;
    };
    const Case cases[] = {
        {3, 25, "3D FIX"},      {2, 25, "2D FIX"},      {1, 25, "ACQUIRING"},
        {3, 125, "83 ft"},      {2, 125, "----- ft"},   {1, 125, "----- ft"},
        {3, 145, "115 mph"},    {1, 145, "--- mph"},
        {1, 225, "--:--/--:--"},
        {3, 45, "8 JUNE 2026"}, {3, 65, "18:30:15"},
        {3, 85, "S34\xB0" "36.000"},
        {3, 105, "W058\xB0" "22.500"},
    };
    for (auto c : cases) {
        g_gps_fix = uint8_t(c.fix);
        // Only 2D and 3D fixes count as valid, so fix 1 dashes altitude, speed and sun times.
        g_gps_valid = c.fix > 1;
        scr_gps_page();
        expect_value(c.row, c.text);
    }
}

TEST_F(GpsPage, DilutionOrAccuracyAndVariationRows)
{
    g_gps_pdop = 1.8f;
    // HDOP 1.04 reads 1.0: one decimal place.
    g_gps_hdop = 1.04f;
    g_gps_vdop = 1.5f;
    scr_gps_page();
    expect_value(205, "1.8/1.0/1.5");

    // The simulator's receiver: PDOP in hundredths and accuracies, in feet unless km/h.
    g_gps_sentence_seen = 1;
    g_gps_pdop = 300;
    g_gps_alt2_ft = 10;
    g_gps_alt3_ft = 400;
    scr_gps_page();
    // With `speed_unit` 0, 10 reads 33 and 400 passes 999, so it shows ">999". With `speed_unit` 1
    // both values show as stored.
    expect_value(205, "3/33/>999");
    g_settings.speed_unit = 1;
    scr_gps_page();
    expect_value(205, "3/10/400");

    // Negative variation is west: -3.5 reads 3°30W. In manual mode it reads whole degrees, -7 as W
    // and 12 as E.
    g_gps_variation = -3.5f;
    scr_gps_page();
    expect_value(245, "3\xB0" "30W");
    g_settings.variation_mode = 1;
    g_settings.variation_manual = -7;
    scr_gps_page();
    expect_value(245, "7\xB0 W");
    g_settings.variation_manual = 12;
    scr_gps_page();
    expect_value(245, "12\xB0 E");
}

TEST_F(GpsPage, SunriseAndSunsetWithAFix)
{
    scr_gps_page();
    expect_value(225, "10:55/20:49");   // Buenos Aires, 8 June, in UTC
    // At 80° latitude the sun times are dashed, as they are without a fix.
    g_gps_lat = 80;                      // midnight sun
    scr_gps_page();
    expect_value(225, "--:--/--:--");
}

TEST_F(GpsPage, OnlyTwelveSatellitesAreDrawnGreenInTheFixRedOtherwise)
{
    // 14 satellites are in view, but bars are drawn 17 pixels apart from x = 274 for only the
    // first 12.
    g_gps_sats_in_view = 14;
    // The first overhead, the others on the southern horizon.
    for (int i = 0; i < 14; i++)
        g_gps_sats[i] = GpsSatellite{uint8_t(i + 1), uint8_t(i == 0 ? 90 : 0), 180, 40, 0};
    // Only satellite 1 is listed in the fix.
    g_gps_fix_sat_ids[0] = 1;
    scr_gps_page();
    EXPECT_EQ(at(274, 242), 252) << "first bar, in the fix";
    EXPECT_EQ(at(274 + 17, 242), 247) << "second bar, not in the fix";
    EXPECT_EQ(at(274 + 11 * 17, 242), 247) << "twelfth bar";
    EXPECT_EQ(at(478, 242), 0) << "no thirteenth bar";
    auto any = [](int x0, int y0, uint8_t colour) {
        for (int y = y0; y < y0 + 12; y++)
            for (int x = x0 - 10; x < x0 + 10; x++)
                if (at(x, y) == colour)
                    return true;
        return false;
    };
    // The overhead satellite's mark must contain 252 and no 247; the horizon satellite's mark must
    // contain 247 and no 252.
    const bool green = any(376, 79, 252) && !any(376, 79, 247);
    const bool red = any(376, 139, 247) && !any(376, 139, 252);
    EXPECT_TRUE(green);
    EXPECT_TRUE(red);
}

} // namespace
