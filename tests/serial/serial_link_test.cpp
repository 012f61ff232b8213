// The host's serial links: NMEA framing, attitude/compass frames, the send function and the
// connect buttons against a pseudo-terminal.
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "host/core/host.h"
#include "host/core/serial_link.h"
#include "pty_fixture.h"
#include "serial/serial_port.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/ahrs_replies.h"
#include "unitdata/air_data.h"
#include "unitdata/hal.h"
#include "unitdata/gps.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

namespace {

// Puts every global that the serial receivers read or write back to a fixed start, so each test,
// and each case inside a table-driven test, begins with an idle receiver and zeroed attitude,
// heading, compass and GPS values.
void reset_link_state()
{
    g_nmea_state = 0;
    g_nmea_rmc_ready = g_nmea_gga_ready = g_nmea_gsa_ready = g_nmea_gsv_ready = 0;
    g_nmea_rmc[0] = g_nmea_gga[0] = g_nmea_gsa[0] = g_nmea_gsv[0] = 0;
    g_gps_rx_seen = 0;
    // Starts at 1 rather than 0 so the burst test can see the NMEA receiver clear it once
    // sentences arrive.
    g_gps_sentence_seen = 1;
    g_ahrs_rx_state = 0;
    g_ahrs_ack = 0;
    g_compass_heading_seen = g_compass_heading_frame = g_compass_mag_frame = 0;
    g_compass_cal_state = 0;
    g_compass_ew = g_compass_ew_min = g_compass_ew_max = 0;
    g_compass_ns = g_compass_ns_min = g_compass_ns_max = 0;
    g_compass_z = g_compass_z_min = g_compass_z_max = 0;
    g_compass_present = g_ahrs_present = 0;
    g_compass_timeout = g_ahrs_timeout = 0;
    g_pitch = g_bank = g_slip = g_turn_rate = g_gforce_raw = 0;
    g_heading = g_heading_mag = 0;
    g_pitch_offset = 0;
    g_gps_fix = 0;
    g_gps_variation = 0;
    // Attitude source 0 lets attitude frames through, since AttitudeFramesAreIgnored sets 1 to
    // block them. Variation mode 0 takes the GPS variation when there is a fix, as the heading
    // cases show.
    g_settings.attitude_source = 0;
    g_settings.variation_mode = 0;
    g_settings.variation_manual = 0;
}

// Hands all the string's bytes to the host receive entry in one call, as one read would deliver
// them. No terminator or framing is added, so callers pass complete or deliberately broken text.
void feed(const std::string &s)
{
    host_serial_rx(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

// Byte-vector form of feed, used for binary frames and noise that may hold NUL bytes a C string
// could not carry.
void feed(const std::vector<uint8_t> &b)
{
    host_serial_rx(b.data(), b.size());
}

// Builds a complete sentence. The checksum is the XOR of every body character, meaning the text
// between '$' and '*', printed as two upper-case hex digits and followed by CR LF. For example,
// body "A" gives 0x41 and "$A*41\r\n".
std::string nmea(const std::string &body)
{
    uint8_t sum = 0;
    for (char c : body)
        sum ^= uint8_t(c);
    // "*XX\r\n" plus its terminator needs 6 bytes, so 8 always fits.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// Builds a binary frame in this order: 0x82, address, a length byte equal to the data count plus
// one (the command is counted), command, data, checksum, 0x83.
std::vector<uint8_t> frame(uint8_t addr, uint8_t cmd, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> f = {0x82, addr, uint8_t(data.size() + 1), cmd};
    // The checksum is the XOR of 0xA5, the address, the length byte, the command and each data
    // byte; the start and end bytes are left out. frame(0xE5, 10, {}) gives 0xA5^0xE5^0x01^0x0A =
    // 0x4B, so the bytes are 82 E5 01 0A 4B 83.
    uint8_t sum = 0xA5 ^ addr ^ uint8_t(data.size() + 1) ^ cmd;
    for (uint8_t d : data) {
        f.push_back(d);
        sum ^= d;
    }
    f.push_back(sum);
    f.push_back(0x83);
    return f;
}

// Attitude frame of 15 or 17 data bytes: format, bank, pitch, two spare, slip, G, status, heading.
std::vector<uint8_t> attitude(uint8_t format, int16_t bank, int16_t pitch, uint8_t slip, int16_t g, uint16_t heading,
                              std::optional<int16_t> turn = std::nullopt)
{
    // Seventeen bytes when a turn rate is given, fifteen otherwise. Bytes 5, 6, 13 and 14 are
    // never written and stay zero.
    std::vector<uint8_t> d(turn ? 17 : 15, 0);
    d[0] = format;
    // Each 16-bit value goes low byte first. A bank of -25 (0xFFE7) becomes E7 FF.
    d[1] = uint8_t(bank), d[2] = uint8_t(bank >> 8);
    d[3] = uint8_t(pitch), d[4] = uint8_t(pitch >> 8);
    d[7] = slip;
    d[8] = uint8_t(g), d[9] = uint8_t(g >> 8);
    // Fixed status byte; AttitudeFrameSetsTheUnitsAttitude expects it back in g_ahrs_status.
    d[10] = 0x10;
    d[11] = uint8_t(heading), d[12] = uint8_t(heading >> 8);
    if (turn)
        d[15] = uint8_t(*turn), d[16] = uint8_t(*turn >> 8);
    // Address 0xE5 and command 55 are what the receive tests accept as an attitude frame. The
    // cases addressed to 0xE6 and to 0x10 are expected to be ignored.
    return frame(0xE5, 55, d);
}

// Compass heading frame, command 50 to address 0xFF: heading low byte, heading high byte, then a
// mode byte. The heading cases pass 3 and expect it in g_compass_cal_state.
std::vector<uint8_t> heading_frame(uint16_t heading, uint8_t mode = 2)
{
    return frame(0xFF, 50, {uint8_t(heading), uint8_t(heading >> 8), mode});
}

// GPS mode 1 puts the host receiver into NMEA sentence handling. The connect test shows the GPS
// connect button sets the same value.
class NmeaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_link_state();
        g_gps_mode = 1;
    }
};

// GPS mode 0 puts the receiver into binary frame handling, the value the attitude connect button
// sets.
class AhrsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_link_state();
        g_gps_mode = 0;
    }
};

// Complete sentences with valid checksums. The four GP sentences are the types the host buffers.
// kVtg is a valid type that has no buffer, and kGnRmc is an RMC from the GN talker.
const char kRmc[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const char kGga[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const char kGsa[] = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
const char kGsv[] = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";
const char kVtg[] = "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n";
const char kGnRmc[] = "$GNRMC,083559.00,A,4717.11437,N,00833.91522,E,0.004,77.52,091202,,,A*49\r\n";

} // namespace

// The GN RMC comes first and the GP RMC second, so the stored RMC must be the GP one. Stored text
// drops the '$', the '*' with its checksum, and CR LF. Any valid sentence, VTG included, counts as
// received.
TEST_F(NmeaTest, ReceiverOutputFillsTheFourBuffersAndOtherSentencesOnlyCountAsSeen)
{
    // As a receiver sends it: a burst of sentences, one byte at a time across reads.
    std::string burst = std::string(kGnRmc) + kRmc + kVtg + kGga + kGsa + kGsv;
    // One byte per call checks that the receiver keeps its position between reads.
    for (char c : burst)
        feed(std::string(1, c));
    EXPECT_STREQ(g_nmea_rmc, "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    EXPECT_STREQ(g_nmea_gga, "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    EXPECT_STREQ(g_nmea_gsa, "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    EXPECT_STREQ(g_nmea_gsv, "GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
    // Each of the four ready flags must be exactly 1; the test relies on the sum being 4.
    EXPECT_EQ(g_nmea_rmc_ready + g_nmea_gga_ready + g_nmea_gsa_ready + g_nmea_gsv_ready, 4);
    EXPECT_EQ(g_gps_rx_seen, 1);
    EXPECT_EQ(g_gps_sentence_seen, 0);
}

// A GN-talker RMC passes the checksum and marks the GPS as heard, but leaves the RMC buffer and
// its ready flag untouched.
TEST_F(NmeaTest, ModernTalkerIsCheckedButNeverStored)
{
    feed(kGnRmc);
    EXPECT_EQ(g_gps_rx_seen, 1);
    EXPECT_EQ(g_nmea_rmc_ready, 0);
    EXPECT_STREQ(g_nmea_rmc, "");
}

// While a type's ready flag is still set, a new sentence of that type is thrown away rather than
// overwriting the buffer. Clearing the flag lets the next one in.
TEST_F(NmeaTest, SentenceOfATypeStillUnparsedIsDropped)
{
    feed(kRmc);
    feed(nmea("GPRMC,123520,V,,,,,,,230394,,"));
    EXPECT_STREQ(g_nmea_rmc, "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    g_nmea_rmc_ready = 0;   // the main loop parsed it
    // The same sentence as before; it is stored now only because the flag was cleared.
    feed(nmea("GPRMC,123520,V,,,,,,,230394,,"));
    EXPECT_STREQ(g_nmea_rmc, "GPRMC,123520,V,,,,,,,230394,,");
}

// A body of 6 + 194 = 200 characters is the longest that is stored. One more character drops the
// whole sentence, and it is not even counted as received. A later '$' must still start a fresh
// sentence.
TEST_F(NmeaTest, TwoHundredCharactersAreAcceptedAndTwoHundredAndOneDropped)
{
    std::string body200 = "GPGSV," + std::string(194, '9');
    ASSERT_EQ(body200.size(), 200u);
    feed(nmea(body200));
    EXPECT_EQ(g_nmea_gsv_ready, 1);
    EXPECT_EQ(std::strlen(g_nmea_gsv), 200u);

    g_nmea_gsv_ready = 0;
    g_gps_rx_seen = 0;
    // The checksum is recomputed for the longer body, so only the length differs.
    feed(nmea(body200 + "9"));
    EXPECT_EQ(g_nmea_gsv_ready, 0);
    EXPECT_EQ(g_gps_rx_seen, 0);
    feed(kRmc);   // the receiver has found its feet again
    EXPECT_EQ(g_nmea_rmc_ready, 1);
}

// Each case breaks the sentence in one way: the checksum value, its digits, the CR or LF, or the
// text. None may set the ready flag or mark the GPS as heard. Lower-case hex with the right value
// is the one variant that must pass.
TEST_F(NmeaTest, DamagedSentencesAreDiscarded)
{
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"wrong checksum", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B\r\n"},
        {"lower-case but wrong", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6b\r\n"},
        {"checksum not hex", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6G\r\n"},
        {"no CR", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n"},
        {"no LF", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\r"},
        {"changed text", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,E*6A\r\n"},
    };
    // Reset between cases so one case's partial sentence cannot spill into the next.
    for (const auto &c : cases) {
        reset_link_state();
        feed(c.text);
        EXPECT_EQ(g_nmea_rmc_ready, 0) << c.what;
        EXPECT_EQ(g_gps_rx_seen, 0) << c.what;
    }
    reset_link_state();
    feed("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a\r\n");
    EXPECT_EQ(g_nmea_rmc_ready, 1) << "lower-case hex digits are a valid checksum";
}

// A sentence that stops short must not hide the one after it. The test expects the '$' of kRmc to
// start again, and the '$' of kGga to do the same after a fragment cut inside its checksum.
TEST_F(NmeaTest, SentenceCutShortDoesNotSwallowTheNextOne)
{
    feed("$GPGGA,123519,4807.0");   // the receiver was reset mid-sentence
    feed(kRmc);
    EXPECT_EQ(g_nmea_rmc_ready, 1);
    EXPECT_EQ(g_nmea_gga_ready, 0);
    // The fragment ends right after '*', so the receiver is waiting for checksum digits when
    // kGga's '$' arrives.
    feed("$GPGSA,A,3,04*");   // cut in the checksum
    feed(kGga);
    EXPECT_EQ(g_nmea_gga_ready, 1);
}

// The noise holds bytes that look like sentence parts ('*', CR, LF, "GP,") and the binary frame
// start 0x82. Only the two complete sentences may produce anything.
TEST_F(NmeaTest, GarbageBetweenSentencesIsIgnored)
{
    // The noise has no '$', so none of it may begin a sentence.
    std::vector<uint8_t> noise = {0x00, 0xFF, '*', '\r', '\n', 0x82, 0xE5, 'G', 'P', ',', 0x7F, 0x80};
    feed(noise);
    feed(kRmc);
    feed(noise);
    // A checksum tail with no '$' before it must not complete anything, so the RMC count stays at
    // one.
    feed(std::string("*6A\r\n"));
    feed(kGsa);
    feed(noise);
    EXPECT_EQ(g_nmea_rmc_ready, 1);
    EXPECT_EQ(g_nmea_gsa_ready, 1);
    EXPECT_EQ(g_nmea_gga_ready, 0);
    EXPECT_EQ(g_nmea_gsv_ready, 0);
}

// Pitch is stored less g_pitch_offset: 10 - 2 = 8. With variation 0 the true and magnetic headings
// are both 123. Each attitude frame marks both the compass and the attitude unit as present, and
// sets both timeouts to 5.
TEST_F(AhrsTest, AttitudeFrameSetsTheUnitsAttitude)
{
    g_pitch_offset = 2;
    feed(attitude(0, -25, 10, 5, 256, 123));
    EXPECT_EQ(g_bank, -25);
    EXPECT_EQ(g_pitch, 8);   // less the level-pitch offset
    EXPECT_EQ(g_slip, 5);
    EXPECT_EQ(g_gforce_raw, 256);
    EXPECT_EQ(g_ahrs_status, 0x10);
    EXPECT_EQ(g_heading_mag, 123);
    EXPECT_EQ(g_heading, 123);
    EXPECT_EQ(g_compass_present, 1);
    EXPECT_EQ(g_compass_timeout, 5);
    EXPECT_EQ(g_ahrs_present, 1);
    EXPECT_EQ(g_ahrs_timeout, 5);
    EXPECT_EQ(g_compass_heading_seen, 0) << "only a compass heading frame sets it";
}

// Format 4 sends whole units. The slip byte reads 0 to 127 as sent and higher bytes as the byte
// minus 255: 128 gives -127, 200 gives -55, 255 gives 0.
TEST_F(AhrsTest, SlipByteAndResolutionFormsAreReadAsSent)
{
    struct Case {
        uint8_t slip;
        int16_t expected;
    };
    // Each case sends a fresh frame, so only the slip byte differs between them.
    for (Case c : {Case{0, 0}, Case{127, 127}, Case{128, -127}, Case{200, -55}, Case{255, 0}}) {
        feed(attitude(4, 0, 0, c.slip, 0, 0));
        EXPECT_EQ(g_slip, c.expected) << "slip byte " << int(c.slip);
    }
    // Format 5 sends tenths: truncated toward zero.
    feed(attitude(5, -255, 127, 0, 0, 3599, int16_t(-42)));
    // -255 tenths truncate to -25, not -26; 127 gives 12 and 3599 gives 359. The turn rate, -42,
    // is taken as sent and is not divided.
    EXPECT_EQ(g_bank, -25);
    EXPECT_EQ(g_pitch, 12);
    EXPECT_EQ(g_heading_mag, 359);
    EXPECT_EQ(g_turn_rate, -42);
}

// A full frame sets slip 9 and G 300. A shorter frame of six data bytes then changes only bank and
// pitch and leaves those two as they were.
TEST_F(AhrsTest, ShortAttitudeFrameSetsBankAndPitchOnly)
{
    feed(attitude(0, 0, 0, 9, 300, 10));
    // Data bytes: format 0, bank 0x000A = 10, pitch 0xFFF6 = -10, then two spare bytes.
    feed(frame(0xE5, 55, {0x0A, 0x00, 0xF6, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(g_bank, 10);
    EXPECT_EQ(g_pitch, -10);
    EXPECT_EQ(g_slip, 9);
    EXPECT_EQ(g_gforce_raw, 300);
}

// Each case must change no attitude, heading or presence value. Afterwards a lone 0x83 and one
// good frame must still set the bank, showing the receiver is ready again.
TEST_F(AhrsTest, FramesThatMustNotActChangeNothing)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    // Built twice because the copy is changed in place.
    auto corrupt = attitude(0, 30, 5, 0, 0, 90);
    // Flips the low bit of the checksum byte, which sits just before the end byte.
    corrupt[corrupt.size() - 2] ^= 0x01;
    auto good = attitude(0, 30, 5, 0, 0, 90);
    // Takes the good frame's data bytes, everything after the four header bytes and before the
    // checksum and end, and frames them to another address. Only the address differs, and the
    // checksum stays right.
    auto other_unit = frame(0xE6, 55, std::vector<uint8_t>(good.begin() + 4, good.end() - 2));
    // A header whose length byte is 52, with nothing after it. The good frame that follows is only
    // read if the receiver gives this frame up at the length byte rather than waiting for its
    // data.
    std::vector<uint8_t> too_long = {0x82, 0xE5, 52, 55};
    const Case cases[] = {
        {"checksum wrong", corrupt},
        {"addressed to another unit", other_unit},
        {"address below 0xE0", frame(0x10, 55, {0, 30, 0, 5, 0})},
        {"more data than the buffer", too_long},
        {"pitch beyond 90 degrees", attitude(0, 0, 91, 0, 0, 0)},
        {"bank beyond 180 degrees", attitude(0, -181, 0, 0, 0, 0)},
        {"heading beyond 360", heading_frame(361)},
        {"unknown format", attitude(3, 30, 5, 0, 0, 90)},
        {"wake byte swallows the frame start", [] {
             // An extra 0xE5 before the start byte. The test expects the frame it precedes to have
             // no effect.
             auto f = attitude(0, 30, 5, 0, 0, 90);
             f.insert(f.begin(), 0xE5);
             return f;
         }()},
    };
    // Reset per case so presence and attitude from the recovery frame of the case before do not
    // hide a failure.
    for (const auto &c : cases) {
        reset_link_state();
        feed(c.bytes);
        EXPECT_EQ(g_bank, 0) << c.what;
        EXPECT_EQ(g_pitch, 0) << c.what;
        EXPECT_EQ(g_heading_mag, 0) << c.what;
        EXPECT_EQ(g_ahrs_present, 0) << c.what;
        EXPECT_EQ(g_compass_present, 0) << c.what;
        // The receiver is ready for the next good frame.
        feed(std::vector<uint8_t>{0x83});
        feed(attitude(0, 1, 2, 0, 0, 0));
        EXPECT_EQ(g_bank, 1) << c.what << ": next frame lost";
    }
}

// Drops the 0x83, so the receiver stays in state 6 waiting for the end. It must stay there through
// 19 tick calls and return to state 0 at the 20th, without applying the frame.
TEST_F(AhrsTest, FrameLeftUnfinishedIsAbandonedAfterASecondOfSilence)
{
    auto f = attitude(0, 30, 5, 0, 0, 90);
    f.pop_back();   // the closing byte never comes
    feed(f);
    // The test relies on state 6 being the one that waits for the end byte.
    ASSERT_EQ(g_ahrs_rx_state, 6);
    // Starts at 1 so the loop makes 19 calls; the call after it is the 20th.
    for (int tick = 1; tick < 20; tick++)
        host_serial_rx_tick();
    EXPECT_EQ(g_ahrs_rx_state, 6) << "abandoned before a second had passed";
    // The 20th tick abandons the frame.
    host_serial_rx_tick();
    EXPECT_EQ(g_ahrs_rx_state, 0);
    EXPECT_EQ(g_bank, 0);
}

// With attitude source 1 an attitude frame is ignored completely; not even presence is marked.
TEST_F(AhrsTest, AttitudeFramesAreIgnoredWhenAttitudeComesFromElsewhere)
{
    g_settings.attitude_source = 1;
    feed(attitude(0, 30, 5, 0, 0, 90));
    EXPECT_EQ(g_bank, 0);
    EXPECT_EQ(g_ahrs_present, 0);
}

// The true heading is the magnetic heading plus the variation, with the variation truncated and
// the sum wrapped into 0 to 359. For example, 350 + 15 = 365 gives 5, and 10 - 12 = -2 gives 358.
TEST_F(AhrsTest, CompassHeadingWrapsAndTakesTheVariation)
{
    struct Case {
        uint16_t heading;
        uint8_t fix;
        float gps_variation;
        uint8_t mode;
        int16_t manual;
        int16_t mag, true_heading;
    };
    // Field order: heading, fix, GPS variation, variation mode, manual variation, expected
    // magnetic heading, expected true heading.
    const Case cases[] = {
        {360, 0, 0, 0, 0, 0, 0},          // 360 reads as north
        {350, 3, 15.7f, 0, 0, 350, 5},    // automatic variation, truncated, wraps past north
        {10, 2, -12.9f, 0, 0, 10, 358},   // west variation below zero
        {10, 1, -12.9f, 0, 4, 10, 14},    // no fix: the manual value
        {100, 3, 5.0f, 1, -180, 100, 280},   // manual mode
    };
    // All cases send mode byte 3, which must land in g_compass_cal_state and mark that a heading
    // frame was seen.
    for (const auto &c : cases) {
        reset_link_state();
        g_gps_fix = c.fix;
        g_gps_variation = c.gps_variation;
        g_settings.variation_mode = c.mode;
        g_settings.variation_manual = c.manual;
        feed(heading_frame(c.heading, 3));
        EXPECT_EQ(g_heading_mag, c.mag) << "heading " << c.heading;
        EXPECT_EQ(g_heading, c.true_heading) << "heading " << c.heading;
        EXPECT_EQ(g_compass_cal_state, 3);
        EXPECT_EQ(g_compass_heading_seen, 1);
        EXPECT_EQ(g_compass_heading_frame, 1);
    }
    // Once the compass speaks, attitude frames leave the heading alone.
    feed(attitude(0, 0, 0, 0, 0, 45));
    // The last case left 100. The attitude frame's 45 is not taken, because g_compass_heading_seen
    // is set.
    EXPECT_EQ(g_heading_mag, 100);
}

// Command 10 with no data sets the acknowledge flag. Command 51 carries little-endian 16-bit
// readings in this order: east-west max and min, north-south max and min, east-west, north-south,
// z max and min, z.
TEST_F(AhrsTest, AcknowledgeAndMagnetometerFrames)
{
    feed(frame(0xE5, 10, {}));
    EXPECT_EQ(g_ahrs_ack, 1);

    std::vector<uint8_t> mag;
    // Nine values make 18 bytes. The first 12 bytes hold the east-west and north-south readings
    // only.
    for (int16_t v : {500, -500, 400, -400, 12, -13, 300, -300, 7})
        mag.insert(mag.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
    // With 12 bytes the six horizontal readings are set and z stays 0; the frame still counts and
    // marks the compass present.
    feed(frame(0xFF, 51, std::vector<uint8_t>(mag.begin(), mag.begin() + 12)));
    EXPECT_EQ(g_compass_ew_max, 500);
    EXPECT_EQ(g_compass_ew_min, -500);
    EXPECT_EQ(g_compass_ns_max, 400);
    EXPECT_EQ(g_compass_ns_min, -400);
    EXPECT_EQ(g_compass_ew, 12);
    EXPECT_EQ(g_compass_ns, -13);
    EXPECT_EQ(g_compass_z, 0);
    EXPECT_EQ(g_compass_mag_frame, 1);
    EXPECT_EQ(g_compass_present, 1);
    // The full 18 bytes also set the three z values.
    feed(frame(0xFF, 51, mag));
    EXPECT_EQ(g_compass_z_max, 300);
    EXPECT_EQ(g_compass_z_min, -300);
    EXPECT_EQ(g_compass_z, 7);

    // Cleared so that the three-byte frame can be shown not to count.
    g_compass_mag_frame = 0;
    feed(frame(0xFF, 51, {1, 2, 3}));   // too short to hold the readings
    EXPECT_EQ(g_compass_mag_frame, 0);
    EXPECT_EQ(g_compass_ew, 12);
}

// Each byte sent is written to the memo as "0x" followed by two upper-case hex digits. This
// happens even though no port is open here.
TEST(SerialSend, EveryByteIsLoggedAlsoWithThePortClosed)
{
    host_serial_create();
    host_memo_clear();
    hal_serial_send_byte(0x0A);
    hal_serial_send_byte(0xE5);
    // Exactly one memo line per byte, in sending order.
    ASSERT_EQ(host_memo_lines().size(), 2u);
    EXPECT_EQ(host_memo_lines()[0], "0x0A");
    EXPECT_EQ(host_memo_lines()[1], "0xE5");
    host_serial_destroy();
}

// The GPS button opens the pseudo-terminal at 9600 and the attitude button at 19200, read back
// from master_. Each button sets its receive mode. A byte sent by the host must arrive at the far
// side.
TEST_F(PtyTest, ConnectButtonsOpenTheDeviceAtTheirRatesAndBytesFlowBothWays)
{
    reset_link_state();
    host_serial_create();
    host_set_serial_port(device_);

    // device_ is given as the port name, so the connect buttons open the pseudo-terminal.
    ASSERT_TRUE(host_serial_gps_connect());
    EXPECT_EQ(g_gps_mode, 1);
    // The rate is read from master_ to see what the host set.
    struct termios t {};
    tcgetattr(master_, &t);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    send(kRmc);
    EXPECT_TRUE(drain_until([] { return g_nmea_rmc_ready == 1; }));
    // Returns true and leaves the mode at 1; the port is not reopened at the attitude rate.
    EXPECT_TRUE(host_serial_ahrs_connect()) << "a second connect leaves the open port alone";
    EXPECT_EQ(g_gps_mode, 1);
    host_serial_disconnect();
    EXPECT_FALSE(host_serial_connected());

    // Reconnecting after the disconnect applies the attitude button's rate and mode.
    ASSERT_TRUE(host_serial_ahrs_connect());
    EXPECT_EQ(g_gps_mode, 0);
    tcgetattr(master_, &t);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    auto f = attitude(0, -7, 3, 0, 0, 200);
    send(f.data(), f.size());
    EXPECT_TRUE(drain_until([] { return g_bank == -7; }));
    EXPECT_EQ(g_pitch, 3);
    // With the port open the byte goes out on the device as well as to the memo.
    hal_serial_send_byte(0xE5);
    EXPECT_EQ(receive(1), "\xE5");

    host_serial_disconnect();
    host_serial_disconnect();   // nothing to close
    // A device that cannot be opened makes the button return false instead of throwing.
    host_set_serial_port("/dev/no-such-serial-device");
    EXPECT_FALSE(host_serial_gps_connect());   // reported, not raised
    host_serial_destroy();
    // Puts back the "COM1" port name so later tests start from it.
    host_set_serial_port("COM1");
}

namespace {
const HostFrontEnd kQuietFrontEnd = {nullptr, nullptr};   // shows nothing, lets no events in
} // namespace

// One main loop pass copies g_sim_pitch and g_sim_bank into the attitude unless the attitude unit
// is connected. In that case the unit's values are kept and written to the memo as "Pitch:3".
TEST_F(PtyTest, PassTakesTheSimulatedAttitudeUnlessAnAttitudeUnitIsOnThePort)
{
    struct Case { const char *what; bool (*connect)(); bool from_bars; };
    const Case cases[] = {
        {"port closed", nullptr, true},
        {"GPS receiver on the port", host_serial_gps_connect, true},
        {"attitude unit on the port", host_serial_ahrs_connect, false},
    };
    // A front end with no callbacks, so the pass draws nothing and takes no events.
    host_create(&kQuietFrontEnd);
    host_set_serial_port(device_);
    for (const auto &c : cases) {
        reset_link_state();
        if (c.connect) {
            ASSERT_TRUE(c.connect()) << c.what;
        }
        // The simulated values and the unit's values differ, so the result shows which source the
        // pass used.
        g_sim_pitch = 12;
        g_sim_bank = -20;
        g_pitch = 3;
        g_bank = 4;
        host_memo_clear();
        host_main_loop_pass();
        EXPECT_EQ(g_pitch, c.from_bars ? 12 : 3) << c.what;
        EXPECT_EQ(g_bank, c.from_bars ? -20 : 4) << c.what;
        const auto &memo = host_memo_lines();
        // Looks for the exact memo line; only the attitude unit case should produce it.
        const bool logged = std::find(memo.begin(), memo.end(), "Pitch:3") != memo.end();
        EXPECT_EQ(logged, !c.from_bars) << c.what << ": the attitude unit's values go to the memo";
        host_serial_disconnect();
    }
    // Zeroes the simulated attitude so later passes elsewhere do not pick it up.
    g_sim_pitch = g_sim_bank = 0;
    host_destroy();
    host_set_serial_port("COM1");
}

namespace {

// How many descriptors of this process are open on `path`.
int descriptors_on(const std::string &path)
{
    // Counts this process's entries in /proc/self/fd whose link target equals path. An entry that
    // closes or cannot be read while listed reports through ec instead of throwing, and does not
    // match.
    int n = 0;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec) == path)
            n++;
    }
    return n;
}

// Counts memo lines that contain text anywhere, not only whole lines.
size_t memo_lines_naming(const std::string &text)
{
    const auto &memo = host_memo_lines();
    return size_t(std::count_if(memo.begin(), memo.end(),
                                [&](const std::string &l) { return l.find(text) != std::string::npos; }));
}

} // namespace

// For each receiver type the test connects, receives and unplugs. It expects the port to close,
// the descriptor to be released, exactly one loss line, the last values kept and no report. A
// fresh device must then connect again, and a normal disconnect must add no loss line.
TEST(SerialDeviceLost, ReceiverUnpluggedIsReportedOnceAndLetGoSoThatItConnectsAgain)
{
    struct Case {
        const char *what;
        bool (*connect)();
        std::string data;
        bool (*received)();
    };
    // Made into a string below because Receiver::send takes text.
    const auto frame_bytes = attitude(0, -7, 3, 0, 0, 200);
    const Case cases[] = {
        {"GPS receiver", host_serial_gps_connect, kRmc, [] { return g_nmea_rmc_ready == 1; }},
        {"attitude/compass unit", host_serial_ahrs_connect, std::string(frame_bytes.begin(), frame_bytes.end()),
         [] { return g_bank == -7; }},
    };
    ReportCatcher catcher;
    host_serial_create();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset_link_state();
        Receiver receiver;
        host_set_serial_port(receiver.device);
        ASSERT_TRUE(c.connect());
        // Exactly one descriptor, so the later check for zero shows the close really released it.
        EXPECT_EQ(descriptors_on(receiver.device), 1);
        receiver.send(c.data);
        ASSERT_TRUE(drain_until(c.received));
        // Cleared so the loss line is the only line counted below.
        host_memo_clear();

        // From here the host's own event handling must notice the device is gone.
        receiver.unplug();
        ASSERT_TRUE(drain_until([] { return !host_serial_connected(); }));
        EXPECT_EQ(descriptors_on(receiver.device), 0) << "the device is still held";
        // Closing joined the event thread and dropped its queued calls: one more drain runs
        // whatever it had left to say.
        ComDispatchDrain();
        // One line only: the loss is reported once although reads keep failing until the close.
        ASSERT_EQ(host_memo_lines().size(), 1u);
        EXPECT_EQ(host_memo_lines()[0], "Port " + receiver.device + " lost: I/O error, disconnected");
        EXPECT_TRUE(c.received()) << "the values stay as a silent receiver leaves them";
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});

        // Back again, on a device of its own.
        Receiver again;
        // A new Receiver gives a new device name, so the reconnect cannot reuse the lost one.
        host_set_serial_port(again.device);
        reset_link_state();
        ASSERT_TRUE(c.connect());
        again.send(c.data);
        EXPECT_TRUE(drain_until(c.received));
        host_serial_disconnect();
        // The memo still holds the single earlier loss line; the disconnect must not add another.
        EXPECT_EQ(memo_lines_naming("lost"), 1u) << "Disconnect is not a lost device";
    }
    host_serial_destroy();
    host_set_serial_port("COM1");
}

// Sending to a device that has just vanished closes the port at once inside the send. The memo
// reads: the byte, one loss line, then the later byte. Nothing is thrown, and the port's own
// report adds no second loss line.
TEST(SerialDeviceLost, ByteSentToAVanishedDeviceReportsTheLossOnceAndNoException)
{
    ReportCatcher catcher;
    reset_link_state();
    host_serial_create();
    Receiver receiver;
    host_set_serial_port(receiver.device);
    ASSERT_TRUE(host_serial_ahrs_connect());
    host_memo_clear();
    receiver.unplug();
    hal_serial_send_byte(0xE5);   // before the port's own report has reached the main thread
    // The send itself found the loss, so the port is closed before any drain.
    EXPECT_FALSE(host_serial_connected());
    EXPECT_EQ(descriptors_on(receiver.device), 0);
    hal_serial_send_byte(0x0A);
    ComDispatchDrain();   // the port is closed and its thread joined: nothing more is queued
    // The first byte is logged before its failed write, the loss line comes next, and the second
    // byte is logged with the port already closed.
    const std::vector<std::string> expected = {"0xE5", "Port " + receiver.device + " lost: I/O error, disconnected",
                                               "0x0A"};
    EXPECT_EQ(host_memo_lines(), expected);
    EXPECT_EQ(catcher.reports, std::vector<std::string>{});
    host_serial_destroy();
    host_set_serial_port("COM1");
}

// serial_fail_calls makes the chosen system call fail with err for a number of calls, or for every
// call when the count is -1. Lasting errors close the port with one loss line. EAGAIN and EINTR on
// read, and EINVAL on the input count, only delay the bytes.
TEST(SerialDeviceLost, FailedReadCountOrWaitClosesThePortWithOneLineButARetryDoesNot)
{
    struct Case {
        const char *what;
        SerialCall call;
        int err;
        long failing_calls;   // -1: every call
        bool lost;
    };
    // Fields: description, failing call, error number, how many calls fail, and whether the port
    // should be lost.
    const Case cases[] = {
        {"EIO on every read", SerialCall::Read, EIO, -1, true},
        {"one EIO", SerialCall::Read, EIO, 1, true},
        {"another error", SerialCall::Read, EINVAL, 1, true},
        {"nothing to read yet (EAGAIN)", SerialCall::Read, EAGAIN, 1, false},
        {"read interrupted (EINTR)", SerialCall::Read, EINTR, 1, false},
        {"input count fails with EIO every time", SerialCall::InputCount, EIO, -1, true},
        {"input count fails with EIO once", SerialCall::InputCount, EIO, 1, true},
        {"input count of a device gone (ENODEV)", SerialCall::InputCount, ENODEV, 1, true},
        {"input count refused once (EINVAL): the device is still there", SerialCall::InputCount, EINVAL, 1, false},
        {"event wait fails", SerialCall::Wait, EBADF, 1, true},
    };
    // Turns off failure injection for all three calls.
    auto reset = [] {
        for (SerialCall call : {SerialCall::Read, SerialCall::InputCount, SerialCall::Wait})
            serial_fail_calls(call, 0, 0);
    };
    // The destructor runs reset even when an ASSERT leaves the test early, so injected failures
    // cannot reach later tests.
    struct Restore {
        std::function<void()> reset;
        ~Restore() { reset(); }
    } restore{reset};
    ReportCatcher catcher;
    host_serial_create();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset_link_state();
        Receiver receiver;
        host_set_serial_port(receiver.device);
        ASSERT_TRUE(host_serial_gps_connect());
        host_memo_clear();
        // Armed after connecting so the open itself is unaffected.
        serial_fail_calls(c.call, c.err, c.failing_calls);
        receiver.send(kRmc);
        // When the port is lost, the RMC never reaches the buffer, and a second send shows no read
        // runs after the close.
        if (c.lost) {
            ASSERT_TRUE(drain_until([] { return !host_serial_connected(); }));
            receiver.send(kRmc);   // reaches no one: the port is closed and its thread joined
            ComDispatchDrain();
        } else {
            // The failing call has been made (the handler runs on this thread); the bytes it left
            // queued are read at the next arrival.
            ASSERT_TRUE(drain_until([&] { return serial_failing_calls_left(c.call) == 0; }));
            receiver.send(kRmc);
            ASSERT_TRUE(drain_until([] { return g_nmea_rmc_ready == 1; })) << "the first bytes are never read";
        }
        // Injection is cleared before the checks so the disconnect below and the next case run
        // normally.
        reset();
        EXPECT_EQ(host_serial_connected(), !c.lost);
        const std::string lost = "Port " + receiver.device + " lost: I/O error, disconnected";
        // A lost case leaves exactly the loss line. A retried error leaves the memo empty.
        EXPECT_EQ(host_memo_lines(), c.lost ? std::vector<std::string>{lost} : std::vector<std::string>{});
        EXPECT_EQ(g_nmea_rmc_ready, c.lost ? 0 : 1);
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        if (c.lost) {
            EXPECT_EQ(descriptors_on(receiver.device), 0) << "the device is still held";
        }
        host_serial_disconnect();
    }
    host_serial_destroy();
    host_set_serial_port("COM1");
}
