#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/draw.h"
#include "host/core/host.h"
#include "host/headless/script.h"
#include "common/printable_text.h"
#include "unitdata/unit_state.h"

namespace {

// A front end that records what each presented frame showed at the centre of the notice box.
std::vector<uint8_t> s_presented;
std::vector<uint8_t> s_clicks;   // what the "user" clicks during message processing
constexpr uint8_t OFF = 0, ON = 100, CLOSE = 101;

void record_present()
{
    s_presented.push_back(g_frame_buffer[240 + GFX_WIDTH * 170]);
}

void click_when_asked(bool)
{
    if (!s_clicks.empty()) {
        if (s_clicks.front() == OFF)
            host_request_power_off();
        else if (s_clicks.front() == ON)
            host_run();
        else if (s_clicks.front() == CLOSE)
            host_request_quit();
        else
            host_key_click(s_clicks.front());
        s_clicks.erase(s_clicks.begin());
    }
}

const HostFrontEnd kRecorder = {record_present, click_when_asked};

class PowerCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_create(&kRecorder);
        s_presented.clear();
        s_clicks.clear();
        g_key_event = 0;
    }
    void TearDown() override { script_install_front_end(); }
};

} // namespace

TEST_F(PowerCycle, KeyRuleDropsASecondClickBeforeTheFirstIsConsumed)
{
    host_key_click(KEY_SOFT2);
    host_key_click(KEY_PLUS);
    EXPECT_EQ(g_key_event, KEY_SOFT2);
    g_key_event = 0;
    host_key_click(KEY_PLUS);
    EXPECT_EQ(g_key_event, KEY_PLUS);
}

TEST_F(PowerCycle, NoticesShowUntilTheirFrameLimitsWithoutKeys)
{
    host_power_on();
    // splash 2500, maintenance 2500, airframe 500 frames, all presented.
    ASSERT_EQ(s_presented.size(), 5500u);
    EXPECT_EQ(s_presented[2500], 247);   // maintenance box is red
    EXPECT_EQ(s_presented[5499], 247);
    EXPECT_EQ(g_key_event, 0);
}

TEST_F(PowerCycle, EachKeyEndsOneNoticeAndNoneReachesTheMainDisplay)
{
    s_clicks = {KEY_SOFT1, KEY_SOFT3, KEY_PUSH};
    host_power_on();
    // One frame of each loop is presented; the frame that sees the key is not.
    EXPECT_EQ(s_presented.size(), 3u);
    EXPECT_EQ(g_key_event, 0);
    EXPECT_EQ(g_power_off, 0);
}

TEST_F(PowerCycle, OffDuringTheSplashStopsTheLoopBeforeItsFirstPass)
{
    static int passes;
    passes = 0;
    ScreenFn saved = g_current_screen;
    g_current_screen = [] { passes++; };
    s_clicks = {0, KEY_SOFT1, KEY_SOFT1, KEY_SOFT1};
    host_run();
    g_current_screen = saved;
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(s_presented.size(), 4u);   // the splash ran on to its key despite "&Off"
    EXPECT_FALSE(host_running());
}

TEST_F(PowerCycle, PowerClicksDuringThePicturesEndAsTheLastOneAsks)
{
    // One click each time the window lets events in: after every presented frame and pass.
    struct Case {
        const char *what;
        std::vector<uint8_t> clicks;
        size_t presented;
        int passes;
    };
    const Case cases[] = {
        {"off then on during the splash", {OFF, ON, KEY_SOFT1, KEY_SOFT1, KEY_SOFT1, OFF}, 6, 1},
        {"on while running normally", {KEY_SOFT1, KEY_SOFT1, KEY_SOFT1, ON, OFF}, 5, 2},
        {"closing during the splash", {CLOSE}, 1, 0},
        {"closing during the maintenance notice", {KEY_SOFT1, CLOSE}, 2, 0},
        {"closing during the airframe notice", {KEY_SOFT1, KEY_SOFT1, CLOSE}, 3, 0},
    };
    static int passes;
    for (const auto &c : cases) {
        host_create(&kRecorder);   // a fresh window, not closing
        g_current_screen = [] { passes++; };
        passes = 0;
        s_presented.clear();
        s_clicks = c.clicks;
        host_run();
        EXPECT_EQ(s_presented.size(), c.presented) << c.what;
        EXPECT_EQ(passes, c.passes) << c.what;
        EXPECT_TRUE(s_clicks.empty()) << c.what;
        EXPECT_FALSE(host_running()) << c.what;
    }
    g_current_screen = scr_main_display;
}

TEST(HeadlessScript, RejectsUnknownCommandsAndBadArgumentsWithTheLine)
{
    struct Case { const char *script; int status; const char *message; };
    const Case cases[] = {
        {"pass\nfrobnicate\n", 2, "t.run:2: unknown command 'frobnicate'"},
        {"# comment only\nkey 9\n", 2, "t.run:2: bad number '9'"},
        {"key\n", 2, "t.run:1: wrong number of arguments"},
        {"pass x\n", 2, "t.run:1: bad number 'x'"},
        {"clock 2026-13-45\n", 2, "t.run:1: bad time"},
        // A date or time that does not exist is refused, not rolled over into the next one.
        {"clock 2026-02-30T00:00:00\n", 2, "t.run:1: bad time '2026-02-30T00:00:00' (no such date or time)"},
        {"clock 2025-02-29T12:00:00\n", 2, "t.run:1: bad time '2025-02-29T12:00:00' (no such date or time)"},
        {"clock 2026-04-31T08:00:00\n", 2, "t.run:1: bad time '2026-04-31T08:00:00' (no such date or time)"},
        {"clock 2026-01-01T23:59:60\n", 2, "t.run:1: bad time '2026-01-01T23:59:60' (no such date or time)"},
        {"clock 2026-01-01T24:00:00\n", 2, "t.run:1: bad time"},
        {"clock 2024-02-29T23:59:59\nclock 2026-12-31T00:00:00\n", 0, ""},
        // A capture still waiting for its frame when the script ends is a file not written.
        {"capture 5 no-such-folder/c.png\npass\n", 1,
         "t.run:1: cannot write no-such-folder/c.png: the script ended before its frame was presented"},
        {"capture-frame 1 no-such-folder/f.raw\npoke g_key_event 0\n", 1,
         "t.run:1: cannot write no-such-folder/f.raw: the script ended before its frame was presented"},
        // A capture's file error is told at the line that asked for it, not the one that drew its frame.
        {"key 1 1 1\npower-on\ncapture 2 no-such-folder/c.png\npass 3\n", 1,
         "t.run:3: cannot write no-such-folder/c.png: No such file or directory"},
        // poke and set refuse a value the variable or the check box cannot hold, asking for a whole
        // number (a fraction too, which print shows with decimals) and naming the range.
        {"poke g_gps_fix 300\n", 2, "t.run:1: bad number '300' (expected a whole number from 0 to 255)"},
        {"poke g_gps_fix -1\n", 2, "t.run:1: bad number '-1' (expected a whole number from 0 to 255)"},
        {"poke g_sim_turn 32768\n", 2, "t.run:1: bad number '32768' (expected a whole number from -32768 to 32767)"},
        {"poke g_alarm_flags -1\n", 2, "t.run:1: bad number '-1' (expected a whole number from 0 to 4294967295)"},
        {"poke g_sensor_vsi 2147483648\n", 2,
         "t.run:1: bad number '2147483648' (expected a whole number from -2147483648 to 2147483647)"},
        {"poke g_gps_lat 16777217\n", 2,
         "t.run:1: bad number '16777217' (expected a whole number from -16777216 to 16777216)"},
        {"poke g_gps_lat 1.5\n", 2, "t.run:1: bad number '1.5' (expected a whole number from -16777216 to 16777216)"},
        {"poke g_gps_lat -34.6\n", 2,
         "t.run:1: bad number '-34.6' (expected a whole number from -16777216 to 16777216)"},
        {"poke g_co_model ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 2,
         "t.run:1: text 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' too long for g_co_model (26 bytes, expected at most 15)"},
        {"poke g_co_model ABCDEFGHIJKLMNO\nexpect g_co_model ABCDEFGHIJKLMNO\n", 0, ""},
        {"poke g_current_screen scr_no_such_screen\n", 2, "t.run:1: unknown screen 'scr_no_such_screen'"},
        {"set CheckBox1 2\n", 2, "t.run:1: bad number '2' (expected a whole number from 0 to 1)"},
        {"set CheckBox3 -1\n", 2, "t.run:1: bad number '-1' (expected a whole number from 0 to 1)"},
        {"poke g_gps_fix 255\nexpect g_gps_fix 255\npoke g_sensor_vsi -2147483648\nexpect g_sensor_vsi -2147483648\n"
         "poke g_gps_lat -16777216\nexpect g_gps_lat -16777216.0000\nset CheckBox1 0\nexpect CheckBox1 0\n",
         0, ""},
        // A bar stops at its ends, as the user's drag does.
        {"set ScrollBar7 99999\nexpect ScrollBar7 4095\nset ScrollBar7 -5\nexpect ScrollBar7 0\n", 0, ""},
        {"print g_nothing_like_this\n", 2, "t.run:1: unknown name 'g_nothing_like_this'"},
        {"poke g_key_event 3\nexpect g_key_event 4\nexpect g_key_event 3\n", 1,
         "t.run:2: g_key_event is '3', expected '4'"},
        {"poke g_key_event 0\nexpect g_key_event 0\n", 0, ""},
        // expect compares what print writes after the name, escapes included, with the rest of the
        // line: blanks inside it count, those before a comment do not.
        {"expect Caption Talvex EFIS Generation 1 Simulator\n", 0, ""},
        {"expect Caption\tTalvex EFIS Generation 1 Simulator \t# the window's title\n", 0, ""},
        {"expect Caption Talvex  EFIS Generation 1 Simulator\n", 1,
         "t.run:1: Caption is 'Talvex EFIS Generation 1 Simulator', expected 'Talvex  EFIS Generation 1 Simulator'\n"},
        {"expect Caption  # no text\n", 2, "t.run:1: wrong number of arguments"},
        {"poke g_route_path SDCARD\\ROUTE001.ERT\nexpect g_route_path SDCARD\\\\ROUTE001.ERT\n", 0, ""},
        {"poke g_route_path SDCARD\\ROUTE001.ERT\nexpect g_route_path SDCARD\\ROUTE001.ERT\n", 1,
         "t.run:2: g_route_path is 'SDCARD\\\\ROUTE001.ERT', expected 'SDCARD\\ROUTE001.ERT'\n"},
        {"poke g_nmea_rmc \x1b[31mX\nexpect g_nmea_rmc \\x1b[31mX\n", 0, ""},
        {"poke g_nmea_rmc \x1b[31mX\nexpect g_nmea_rmc \x1b[31mX\n", 1,
         "t.run:2: g_nmea_rmc is '\\x1b[31mX', expected '\\x1b[31mX', a text print never writes\n"},
    };
    script_install_front_end();
    for (auto c : cases) {
        std::istringstream in(c.script);
        std::ostringstream out, err;
        EXPECT_EQ(script_run(in, "t.run", out, err), c.status) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

// What print writes goes through the same escaping as the messages: a text the script poked, or a
// sentence received from the serial line, reaches the terminal with no control byte.
TEST(HeadlessScript, PrintsNamesAndValuesEscaped)
{
    struct Case { const char *script; const char *out; };
    const Case cases[] = {
        {"poke g_nmea_rmc \x1b[31mX\x07\xff\nprint g_nmea_rmc\n", "g_nmea_rmc \\x1b[31mX\\x07\\xff\n"},
        {"poke g_nmea_rmc a\\b\xc3\xa9\nprint g_nmea_rmc\n", "g_nmea_rmc a\\\\b\xc3\xa9\n"},
        // $GPRMC,ESC[2J BEL with its checksum, as a receiver would send it.
        {"poke g_nmea_rmc_ready 0\nlink gps\nrx 24 47 50 52 4d 43 2c 1b 5b 32 4a 07 2a 35 38 0d 0a\nprint g_nmea_rmc\n",
         "g_nmea_rmc GPRMC,\\x1b[2J\\x07\n"},
    };
    script_install_front_end();
    for (auto c : cases) {
        std::istringstream in(c.script);
        std::ostringstream out, err;
        EXPECT_EQ(script_run(in, "t.run", out, err), 0) << c.script << err.str();
        EXPECT_EQ(out.str(), c.out) << c.script;
    }
}

TEST(HeadlessScript, QuotesScriptBytesEscapedInItsMessages)
{
    struct Case { const char *script; const char *message; };
    const Case cases[] = {
        {"pass\n\x1b]0;owned\x07\xff\xfe\n", "t.run:2: unknown command '\\x1b]0;owned\\x07\\xff\\xfe'\n"},
        {"key \x1b[2J\n", "t.run:1: bad number '\\x1b[2J'"},
        {"expect g_key_event \x9b" "31m\n", "expected '\\x9b" "31m'"},
        // A C1 control is one in UTF-8 too; other UTF-8 characters are shown as they are.
        {"set Button\xc2\x9b 1\n", "unknown control 'Button\\xc2\\x9b'"},
        {"set Bouton\xc3\xa9 1\n", "unknown control 'Bouton\xc3\xa9'"},
        {"set a\\x1b 1\n", "unknown control 'a\\\\x1b'"},   // a backslash in the script is shown doubled
        {"shot no-such-folder/x.png\n", "cannot write no-such-folder/x.png: No such file or directory"},
        // print names nothing before it knows the name: the terminal gets no byte of it raw.
        {"print \x1b[2J\x07x\n", "t.run:1: unknown name '\\x1b[2J\\x07x'\n"},
    };
    script_install_front_end();
    for (auto c : cases) {
        std::istringstream in(c.script);
        std::ostringstream out, err;
        EXPECT_NE(script_run(in, "t.run", out, err), 0) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        for (const std::string &text : {out.str(), err.str()})
            EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                    [](unsigned char ch) { return ch != '\n' && (ch < 0x20 || ch == 0x7f); }),
                      0)
                << printable_text(text);
    }
}
