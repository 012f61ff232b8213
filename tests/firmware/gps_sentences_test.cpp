// The NMEA sentence parsers on receiver output: fixes, no fix, empty fields, all four
// hemispheres, the clock, and damaged or overlong fields that must change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "unitdata/gps.h"
#include "unitdata/minmax.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/rtc.h"
#include "unitdata/settings.h"

namespace {

// Zeroes NMEA_MAX_CHARS + 1 bytes and copies at most NMEA_MAX_CHARS, so every loaded sentence ends
// in a zero and longer text is cut. Each buffer must therefore hold NMEA_MAX_CHARS + 1 bytes.
// Sentences are given without a leading dollar sign or checksum.
void load(char *buffer, const std::string &sentence)
{
    std::memset(buffer, 0, NMEA_MAX_CHARS + 1);
    std::memcpy(buffer, sentence.data(), std::min<size_t>(sentence.size(), NMEA_MAX_CHARS));
}

// Each helper loads one sentence into the buffer its parser reads, then runs that parser at once.
void rmc(const std::string &s) { load(g_nmea_rmc, s); gps_parse_rmc(); }
void gga(const std::string &s) { load(g_nmea_gga, s); gps_parse_gga(); }
void gsa(const std::string &s) { load(g_nmea_gsa, s); gps_parse_gsa(); }
void gsv(const std::string &s) { load(g_nmea_gsv, s); gps_parse_gsv(); }

// Zeroes every value the parsers write, so a test reads only what its own sentences set. Speed
// unit 0 reports mph, the manual variation is 0, and clock source 0 keeps the GPS away from the
// clock.
class GpsSentences : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg_set_defaults();
        g_settings.speed_unit = 0;
        g_settings.variation_mode = 1;
        g_settings.variation_manual = 0;
        g_settings.rtc_source = 0;
        g_settings.utc_offset = 0;
        g_gps_valid = 0;
        g_gps_fix = 0;
        g_gps_lat = g_gps_lon = 0;
        g_gps_speed = g_gps_speed_mph = 0;
        g_gps_track = g_gps_track_mag = 0;
        g_gps_alt_m = g_gps_alt_ft = 0;
        g_gps_sats_used = g_gps_sats_in_view = 0;
        g_gps_pdop = g_gps_hdop = g_gps_vdop = 0;
        std::memset(g_gps_fix_sat_ids, 0, sizeof g_gps_fix_sat_ids);
        std::memset(g_gps_sats, 0, sizeof g_gps_sats);
        g_minmax.gps_speed_max = 0;
    }
};

TEST_F(GpsSentences, PositionSpeedAndTrackInEveryHemisphere)
{
    struct Case {
        const char *sentence;
        float lat, lon;
        int mph, track;
    };
    // Positions are ddmm.mmm: 4807.038 N is 48 + 7.038/60 = 48.1173, and S or W makes the value
    // negative. Speed is in knots: 22.4 kn is 25.8 mph and 0.5 kn is 0.58 mph, both truncated. A
    // track of 359.9 reads 359.
    const Case cases[] = {
        {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", 48.1173f, 11.5167f, 25, 84},
        {"GPRMC,225446,A,3351.500,S,15112.600,E,000.5,054.7,191194,020.3,E", -33.8583f, 151.21f, 0, 54},
        {"GPRMC,081836,A,4043.500,N,07400.300,W,100.0,359.9,130998,011.3,E", 40.725f, -74.005f, 115, 359},
        {"GPRMC,081836,A,3436.000,S,05822.500,W,010.0,180.0,130998,,", -34.6f, -58.375f, 11, 180},
    };
    for (const auto &c : cases) {
        rmc(c.sentence);
        EXPECT_NEAR(g_gps_lat, c.lat, 1e-4) << c.sentence;
        EXPECT_NEAR(g_gps_lon, c.lon, 1e-4) << c.sentence;
        EXPECT_EQ(g_gps_speed_mph, c.mph) << c.sentence;
        EXPECT_EQ(g_gps_track, c.track) << c.sentence;
    }
    // 100 knots, 115.1 mph, is the largest speed of the four sentences.
    EXPECT_EQ(g_minmax.gps_speed_max, 115) << "the GPS speed maximum follows";
}

TEST_F(GpsSentences, AReceiverWithoutAFixLeavesTheLastPositionWhereItWas)
{
    // This fix sets the position that the searching sentences below must leave alone.
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    // Searching: the time and empty fields; speed and track read as 0.
    rmc("GPRMC,001225,V,,,,,,,280606,,,N");
    EXPECT_NEAR(g_gps_lat, 48.1173f, 1e-4);
    EXPECT_NEAR(g_gps_lon, 11.5167f, 1e-4);
    EXPECT_EQ(g_gps_speed_mph, 0);
    EXPECT_EQ(g_gps_track, 0);
    // One empty coordinate is no position either.
    rmc("GPRMC,001226,V,4807.038,N,,,,,280606,,,N");
    EXPECT_NEAR(g_gps_lat, 48.1173f, 1e-4);
    EXPECT_NEAR(g_gps_lon, 11.5167f, 1e-4);
}

TEST_F(GpsSentences, GroundSpeedInTheSpeedUnit)
{
    struct Case { uint8_t unit; int speed; };
    // 100 knots is 115.08 mph, 185.2 km/h or 100 knots, each truncated. g_gps_speed_mph stays in
    // mph whatever the unit.
    const Case cases[] = {{0, 115}, {1, 185}, {2, 100}};
    for (auto c : cases) {
        g_settings.speed_unit = c.unit;
        rmc("GPRMC,123519,A,4807.038,N,01131.000,E,100.0,084.4,230394,,");
        EXPECT_EQ(g_gps_speed_mph, 115);
        EXPECT_EQ(g_gps_speed, c.speed) << "unit " << int(c.unit);
    }
}

TEST_F(GpsSentences, TrackOf360IsNorthAndMagneticTrackWrapsBelowNorth)
{
    // A positive manual variation is east and is subtracted: track 360 reads 0, and 0 - 10 wraps
    // to 350. In the next sentence 5.9 truncates to 5, giving 355 magnetic.
    g_settings.variation_manual = 10;   // east
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,050.0,360.0,230394,,");
    EXPECT_EQ(g_gps_track, 0);
    EXPECT_EQ(g_gps_track_mag, 350);
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,050.0,005.9,230394,,");
    EXPECT_EQ(g_gps_track, 5);
    EXPECT_EQ(g_gps_track_mag, 355);
}

TEST_F(GpsSentences, SentencesWithoutATimeChangeNothing)
{
    // These values are seeded where the parsers would write. An empty or one-digit time must make
    // the RMC and GGA sentences leave all of them, speed included, even though the rest of each
    // sentence is good.
    g_gps_lat = 1;
    g_gps_sats_used = 7;
    g_gps_alt_m = 100;
    rmc("GPRMC,,A,4807.038,N,01131.000,E,022.4,084.4,230394,,");
    rmc("GPRMC,1,A,4807.038,N,01131.000,E,022.4,084.4,230394,,");
    gga("GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    EXPECT_EQ(g_gps_lat, 1);
    EXPECT_EQ(g_gps_speed, 0);
    EXPECT_EQ(g_gps_sats_used, 7);
    EXPECT_EQ(g_gps_alt_m, 100);
}

TEST_F(GpsSentences, ClockIsSetFromTheSentenceOnlyWhenGpsIsTheClockSource)
{
    // With clock source 0, an RMC sentence must not touch the clock.
    const DateTime before = {1, 2, 3, 4, 5, 2001};
    g_utc_time = before;
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,080620,,");
    EXPECT_EQ(g_utc_time.year, 2001) << "internal clock: untouched";

    g_settings.rtc_source = 1;
    // utc_offset is in minutes: 150 puts local time 2:30 ahead, so 12:35 UTC shows as 15:05. The
    // date field 080620 is day, month and a two-digit year read as 2020.
    g_settings.utc_offset = 150;
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,080620,,");
    EXPECT_EQ(g_utc_time.day, 8);
    EXPECT_EQ(g_utc_time.month, 6);
    EXPECT_EQ(g_utc_time.year, 2020);
    EXPECT_EQ(g_utc_time.hour, 12);
    EXPECT_EQ(g_utc_time.minute, 35);
    EXPECT_EQ(g_utc_time.second, 19);
    // g_utc_seconds is the same moment counted in whole seconds since the Unix epoch.
    EXPECT_EQ(g_utc_seconds, 1591619719u);
    EXPECT_EQ(g_local_time.hour, 15);
    EXPECT_EQ(g_local_time.minute, 5);
    EXPECT_EQ(g_local_time.year, 2020);

    // A time or date that is no time or date leaves the clock as it was.
    const char *bad[] = {
        "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,,,",          // no date
        "GPRMC,12,A,4807.038,N,01131.000,E,022.4,084.4,090620,,",       // short time
        "GPRMC,253519,A,4807.038,N,01131.000,E,022.4,084.4,090620,,",   // hour 25
        "GPRMC,126019,A,4807.038,N,01131.000,E,022.4,084.4,090620,,",   // minute 60
        "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,321320,,",   // month 13
        "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,000620,,",   // day 0
        "GPRMC,12:519,A,4807.038,N,01131.000,E,022.4,084.4,090620,,",   // not a number
        "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,0906",       // cut short
    };
    // Every bad sentence carries day 09, so any one that reached the clock would show day 9
    // instead of 8.
    for (const char *s : bad) {
        rmc(s);
        EXPECT_EQ(g_utc_seconds, 1591619719u) << s;
        EXPECT_EQ(g_utc_time.day, 8) << s;
    }
}

TEST_F(GpsSentences, DamagedPositionSpeedOrTrackLeavesTheValueAsItWas)
{
    // Baseline: 48.1173, 11.5167, 25 mph, track 84.
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,");
    const std::string huge(150, '9');
    // Each case breaks one coordinate: 91 degrees of latitude, 60 minutes, a hemisphere other than
    // N or S, an empty hemisphere, 181 degrees of longitude, a sign, and a letter in place of a
    // number. The whole position must stay as it was.
    const char *positions[] = {
        "GPRMC,123519,A,9100.000,N,01131.000,E,,,230394,,",   // beyond the pole
        "GPRMC,123519,A,4860.000,N,01131.000,E,,,230394,,",   // 60 minutes
        "GPRMC,123519,A,4807.038,X,01131.000,E,,,230394,,",   // no hemisphere
        "GPRMC,123519,A,4807.038,,01131.000,E,,,230394,,",
        "GPRMC,123519,A,4807.038,N,18100.000,E,,,230394,,",
        "GPRMC,123519,A,-4807.038,N,01131.000,E,,,230394,,",
        "GPRMC,123519,A,N,N,01131.000,E,,,230394,,",
    };
    for (const char *s : positions) {
        rmc(s);
        EXPECT_NEAR(g_gps_lat, 48.1173, 1e-4) << s;
        EXPECT_NEAR(g_gps_lon, 11.5167, 1e-4) << s;
    }
    // The position cases leave speed and track empty, and empty fields read 0, so the baseline is
    // loaded again before the speed cases.
    rmc("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,");
    // A negative speed with a 400 degree track, 1000.1 knots with 360.1, words in place of
    // numbers, and 150-digit fields that load cuts short must each leave speed and track as they
    // were.
    const std::string speeds[] = {
        "GPRMC,123519,A,4807.038,N,01131.000,E,-5.0,400.0,230394,,",
        "GPRMC,123519,A,4807.038,N,01131.000,E,1000.1,360.1,230394,,",
        "GPRMC,123519,A,4807.038,N,01131.000,E,knots,nan,230394,,",
        "GPRMC,123519,A,4807.038,N,01131.000,E," + huge + "," + huge,
    };
    for (const auto &s : speeds) {
        rmc(s);
        EXPECT_EQ(g_gps_speed_mph, 25) << s;
        EXPECT_EQ(g_gps_track, 84) << s;
    }
}

TEST_F(GpsSentences, OverlongOrUnterminatedSentenceIsReadWithinItsBuffer)
{
    // 201 characters with no terminator and no comma: one long field, nothing to take.
    std::memset(g_nmea_rmc, '1', sizeof g_nmea_rmc);
    // Filling with sizeof overwrites the terminating byte too, so each parser has to stop at its
    // buffer's length rather than at a zero. A buffer of commas and one stray digit gives the GSV
    // parser many empty fields.
    gps_parse_rmc();
    std::memset(g_nmea_gga, ',', sizeof g_nmea_gga);
    gps_parse_gga();
    std::memset(g_nmea_gsa, '3', sizeof g_nmea_gsa);
    gps_parse_gsa();
    std::memset(g_nmea_gsv, ',', sizeof g_nmea_gsv);
    g_nmea_gsv[8] = '1';
    gps_parse_gsv();
    EXPECT_EQ(g_gps_fix, 0);
    EXPECT_EQ(g_gps_sats_in_view, 0);

    // A long field stays one field: the fields after it are still found in their places.
    gga("GPGGA,123519.00000000000000000000000000000000000000000000000000000000000000000000,4807.038,N,"
        "01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    // The 80-character time field still counts as one field, so the satellite count 08 and the
    // altitude 545.4 m, truncated, are read from their usual places.
    EXPECT_EQ(g_gps_sats_used, 8);
    EXPECT_EQ(g_gps_alt_m, 545);
}

TEST_F(GpsSentences, SatellitesUsedAndAltitude)
{
    struct Case {
        const char *sentence;
        int used, metres, feet;
    };
    // Metres are truncated and converted to feet: 545.4 m is 1789.4 ft and 61.7 m is 202.4 ft.
    // -10.5 m gives -10 m and -34 ft, so truncation goes toward zero. A satellite count may have
    // one digit or two.
    const Case cases[] = {
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 8, 545, 1789},
        {"GPGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,", 8, 61, 202},
        {"GPGGA,101010,3121.000,S,11612.000,W,2,11,0.8,-10.5,M,,,,", 11, -10, -34},
        // Satellites and altitude out of range keep what the last good sentence gave.
        {"GPGGA,001225,,,,,1,100,0.9,99999.0,M,,,,", 11, -10, -34},
        {"GPGGA,001225,,,,,1,-1,0.9,-1500,M,,,,", 11, -10, -34},
        // No fix: empty fields read 0.
        {"GPGGA,001225,,,,,0,00,99.99,,,,,,", 0, 0, 0},
        // Cut short: the missing fields read 0.
        {"GPGGA,001226,4807.038,N,01131.000,E,1,05", 5, 0, 0},
    };
    // The cases run in order and share the globals: the out-of-range rows expect the 11 satellites
    // and -10 m left by the row before them.
    for (const auto &c : cases) {
        gga(c.sentence);
        EXPECT_EQ(g_gps_sats_used, c.used) << c.sentence;
        EXPECT_EQ(g_gps_alt_m, c.metres) << c.sentence;
        EXPECT_EQ(g_gps_alt_ft, c.feet) << c.sentence;
    }
}

TEST_F(GpsSentences, FixModeSatellitesOfTheFixAndDilution)
{
    // IDs go into g_gps_fix_sat_ids by field position, and an empty field stores 0, so slot 2 is 0
    // between 5 and 9. The last three fields are PDOP, HDOP and VDOP.
    gsa("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    EXPECT_EQ(g_gps_fix, 3);
    EXPECT_EQ(g_gps_valid, 1);
    const uint8_t ids[16] = {4, 5, 0, 9, 12, 0, 0, 24};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(g_gps_fix_sat_ids[i], ids[i]) << "slot " << i;
    EXPECT_FLOAT_EQ(g_gps_pdop, 2.5f);
    EXPECT_FLOAT_EQ(g_gps_hdop, 1.3f);
    EXPECT_FLOAT_EQ(g_gps_vdop, 2.1f);

    // Fix mode 2 also counts as valid, and the twelve IDs fill slots 0 to 11.
    gsa("GPGSA,A,2,01,02,03,04,05,06,07,08,09,10,11,12,3.0,2.0,1.0");
    EXPECT_EQ(g_gps_fix, 2);
    EXPECT_EQ(g_gps_valid, 1);
    EXPECT_EQ(g_gps_fix_sat_ids[11], 12);

    // No fix, as receivers send it while acquiring.
    gsa("GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99");
    // Mode 1 clears validity and the ID slots, yet a dilution of 99.99 is still taken.
    EXPECT_EQ(g_gps_fix, 1);
    EXPECT_EQ(g_gps_valid, 0);
    EXPECT_EQ(g_gps_fix_sat_ids[0], 0);
    EXPECT_FLOAT_EQ(g_gps_pdop, 99.99f);

    // Identifiers out of range are left out; dilution out of range keeps the last value.
    gsa("GPGSA,A,3,300,-4,x7,09,,,,,,,,,-1,100.5,abc");
    // 300 and -4 are out of range and x7 is no number, so slots 0 to 2 read 0 while 09 still lands
    // in slot 3. PDOP -1 and VDOP abc leave the 99.99 from before.
    EXPECT_EQ(g_gps_fix_sat_ids[0], 0);
    EXPECT_EQ(g_gps_fix_sat_ids[1], 0);
    EXPECT_EQ(g_gps_fix_sat_ids[2], 0);
    EXPECT_EQ(g_gps_fix_sat_ids[3], 9);
    EXPECT_FLOAT_EQ(g_gps_pdop, 99.99f);
    EXPECT_FLOAT_EQ(g_gps_vdop, 99.99f);
}

TEST_F(GpsSentences, FixModeThatIsNoFixModeIsIgnored)
{
    // Baseline: fix 3, valid, and ID 4 in slot 0.
    gsa("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    // An empty mode, modes 4, 33 and 0, and sentences cut at or before the mode must leave the
    // fix, its validity and the satellite list. The whole sentence is dropped, not just its mode.
    const char *bad[] = {"GPGSA,A,,04,,,,,,,,,,,,2.5,1.3,2.1", "GPGSA,A,4,04", "GPGSA,A,33,04", "GPGSA,A,0,04",
                         "GPGSA,A", "GPGSA"};
    for (const char *s : bad) {
        gsa(s);
        EXPECT_EQ(g_gps_fix, 3) << s;
        EXPECT_EQ(g_gps_valid, 1) << s;
        EXPECT_EQ(g_gps_fix_sat_ids[0], 4) << s;
    }
}

TEST_F(GpsSentences, SatellitesInViewOverThreeMessages)
{
    // Every slot starts with values a parse must replace, so any stale entry shows.
    for (auto &s : g_gps_sats)
        s = GpsSatellite{99, 99, 99, 99, 0};   // left from an earlier sky
    // Message n fills slots 4(n-1) to 4(n-1)+3: the third message's satellites go to slots 8 to
    // 11, and its empty fourth leaves slot 11 at zero. Slots past the eleven in view, such as 15,
    // also end at zero despite their earlier contents.
    gsv("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    gsv("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00");
    gsv("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,");
    EXPECT_EQ(g_gps_sats_in_view, 11);
    struct Expect { int slot, id, elevation, azimuth, snr; };
    // Leading zeros drop: azimuth 067 reads 67 and elevation 05 reads 5.
    const Expect expect[] = {{0, 3, 3, 111, 0},  {5, 16, 57, 208, 39}, {7, 19, 40, 246, 0},
                             {8, 22, 42, 67, 42}, {10, 27, 5, 244, 0},  {11, 0, 0, 0, 0},
                             {15, 0, 0, 0, 0}};
    for (auto e : expect) {
        const GpsSatellite &s = g_gps_sats[e.slot];
        EXPECT_EQ(s.id, e.id) << "slot " << e.slot;
        EXPECT_EQ(s.elevation, e.elevation) << "slot " << e.slot;
        EXPECT_EQ(s.azimuth, e.azimuth) << "slot " << e.slot;
        EXPECT_EQ(s.snr, e.snr) << "slot " << e.slot;
    }
}

TEST_F(GpsSentences, SatelliteFieldsEmptyOrOutOfRangeReadAsEmpty)
{
    // In this one message, an empty elevation or azimuth reads 0. The second satellite has ID 300,
    // elevation 95, azimuth 400 and SNR 120, all out of range, and reads as all zeros. For the
    // third, elevation -5 and SNR x read 0 while azimuth 90 stays.
    gsv("GPGSV,1,1,03,07,,,38,300,95,400,120,08,-5,90,x");
    const GpsSatellite want[3] = {{7, 0, 0, 38, 0}, {0, 0, 0, 0, 0}, {8, 0, 90, 0, 0}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(g_gps_sats[i].id, want[i].id) << i;
        EXPECT_EQ(g_gps_sats[i].elevation, want[i].elevation) << i;
        EXPECT_EQ(g_gps_sats[i].azimuth, want[i].azimuth) << i;
        EXPECT_EQ(g_gps_sats[i].snr, want[i].snr) << i;
    }
}

TEST_F(GpsSentences, SatellitesBeyondSixteenAreDroppedAndBadMessageNumbersIgnored)
{
    // Message 4 of 5 fills slots 12 to 15, the last of sixteen. The in-view count of 20 is kept
    // even though only sixteen slots exist.
    gsv("GPGSV,5,4,20,61,10,100,30,62,20,200,31,63,30,300,32,64,40,040,33");
    EXPECT_EQ(g_gps_sats_in_view, 20);
    EXPECT_EQ(g_gps_sats[12].id, 61);
    EXPECT_EQ(g_gps_sats[15].id, 64);
    // Message 5 would start at slot 16, past the end of the list.
    gsv("GPGSV,5,5,20,65,10,100,30,66,20,200,31,67,30,300,32,68,40,040,33");
    EXPECT_EQ(g_gps_sats[15].id, 64) << "the fifth message has no room";

    // Message number 0, an empty number, a letter, an in-view count of 100, and a bare head must
    // each change neither the count nor slot 0, which message 1 would fill.
    const char *bad[] = {"GPGSV,5,0,04,01,10,100,30", "GPGSV,5,,04,01,10,100,30", "GPGSV,5,x,04,01,10,100,30",
                         "GPGSV,5,1,100,01,10,100,30", "GPGSV"};
    for (const char *s : bad) {
        gsv(s);
        EXPECT_EQ(g_gps_sats_in_view, 20) << s;
        EXPECT_EQ(g_gps_sats[0].id, 0) << s;
    }
}

TEST_F(GpsSentences, LineNoiseWithAGoodChecksumKeepsEveryValueInRange)
{
    // Sentences of random numbers, signs, points, letters and commas, the length of real ones.
    const char alphabet[] = "0123456789,,,,,,..--+NSEWAVMe ";
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator gives the same 20000 sentences on every run. Only
    // the bits above 16 are used, because the low bits of such a generator repeat quickly.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const char *heads[] = {"GPRMC,", "GPGGA,", "GPGSA,", "GPGSV,"};
    char *const buffers[] = {g_nmea_rmc, g_nmea_gga, g_nmea_gsa, g_nmea_gsv};
    void (*const parsers[])() = {gps_parse_rmc, gps_parse_gga, gps_parse_gsa, gps_parse_gsv};
    for (int n = 0; n < 20000; n++) {
        const int kind = int(next() >> 16) % 4;
        std::string s = heads[kind];
        // The length stays below NMEA_MAX_CHARS, and a length shorter than the head leaves the
        // head alone as the sentence.
        const int length = int(next() >> 16) % NMEA_MAX_CHARS;
        while (int(s.size()) < length)
            s += alphabet[(next() >> 16) % (sizeof alphabet - 1)];
        load(buffers[kind], s);
        parsers[kind]();
        // Whatever a sentence held, every stored value must stay in range, and validity must hold
        // exactly when the fix mode is above 1. ASSERT stops at the first failure and prints the
        // sentence.
        ASSERT_LE(std::fabs(g_gps_lat), 90) << s;
        ASSERT_LE(std::fabs(g_gps_lon), 180) << s;
        ASSERT_TRUE(g_gps_track >= 0 && g_gps_track < 360) << s;
        ASSERT_TRUE(g_gps_track_mag >= 0 && g_gps_track_mag < 360) << s;
        ASSERT_LE(g_gps_fix, 3) << s;
        ASSERT_EQ(g_gps_valid, g_gps_fix > 1 ? 1 : 0) << s;
        ASSERT_LE(g_gps_sats_in_view, 99) << s;
        for (const auto &sat : g_gps_sats)
            ASSERT_TRUE(sat.elevation <= 90 && sat.azimuth >= 0 && sat.azimuth < 360 && sat.snr <= 99) << s;
    }
}

TEST(GpsNumbers, HexDigitsOfTheChecksum)
{
    struct Case { const char *text; uint16_t value; };
    // Either letter case counts and leading spaces and tabs are skipped. Reading stops at the
    // first non-hex character, so "1Z" gives 1 and "G1" gives 0. Only the low 16 bits survive, so
    // "12345" gives 0x2345.
    const Case cases[] = {{"6A", 0x6A}, {"6a", 0x6A}, {" \t3F", 0x3F}, {"1Z", 1}, {"", 0},
                          {"G1", 0},    {"ffff", 0xFFFF}, {"12345", 0x2345}};
    for (auto c : cases)
        EXPECT_EQ(gps_hex_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(GpsNumbers, DegreesOfDegreesAndMinutes)
{
    // Converts ddmm.mmm to degrees: 4807.038 is 48 + 7.038/60. A negative input stays negative, so
    // -1131 gives -(11 + 31/60).
    EXPECT_NEAR(gps_nmea_coord(4807.038f), 48.1173f, 1e-4);
    EXPECT_NEAR(gps_nmea_coord(-1131.0f), -11.5167f, 1e-4);
    EXPECT_NEAR(gps_nmea_coord(0), 0, 1e-6);
}

TEST(GpsSun, SunriseAndSunsetOfTheAlmanacExample)
{
    cfg_set_defaults();
    // 25 June 1990 at Wayne, New Jersey: sunrise 9:26 UT, sunset a quarter past midnight UT.
    g_utc_time = {0, 0, 12, 25, 6, 1990};
    g_gps_lat = 40.9f;
    g_gps_lon = -74.3f;
    g_settings.utc_offset = 0;
    ASSERT_TRUE(gps_sunrise_sunset(1));
    EXPECT_NEAR(g_sun_event_hours, 9.441, 0.01);
    ASSERT_TRUE(gps_sunrise_sunset(0));
    EXPECT_NEAR(g_sun_event_hours, 0.55, 0.05);
    // An offset of -270 minutes is -4.5 h, taken from the UT hour.
    g_settings.utc_offset = -270;   // four and a half hours west
    ASSERT_TRUE(gps_sunrise_sunset(1));
    EXPECT_NEAR(g_sun_event_hours, 9.441 - 4.5, 0.01);

    // Midsummer inside the Arctic circle and at the pole the sun does not set.
    g_gps_lat = 80;
    // Returns false when the event does not occur: at 80 and 90 degrees north on this day the sun
    // stays up.
    EXPECT_FALSE(gps_sunrise_sunset(0));
    g_gps_lat = 90;
    EXPECT_FALSE(gps_sunrise_sunset(1));
    // Position is reset because these globals outlive the test.
    g_gps_lat = 0;
    g_gps_lon = 0;
}

} // namespace
