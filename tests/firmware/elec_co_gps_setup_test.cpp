// ELEC SYSTEM, CO MONITOR and GPS SETUP: the one serial port that only one output device may
// hold, the electrical page that follows the electrical system, the device lines, and the GPS
// rows' stepping.
#include <gtest/gtest.h>

#include <cstring>

#include "display/screen.h"
#include "menus/elec_co_gps_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/elec_link.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

// Clears the current screen after each test, since several tests draw pages through it.
class ElecCoGpsSetupTest : public MenuTest {
protected:
    void TearDown() override
    {
        g_current_screen = nullptr;
        MenuTest::TearDown();
    }

    // Turns on every user of the shared serial port, so a case can see which ones an edit leaves
    // on.
    static void all_port_users_on()
    {
        SettingsRecord &s = g_settings;
        s.alt_out_enabled = 1;
        s.elec_system = 1;
        s.page_enabled[ELEC_PAGE] = 1;
        s.co_monitor = 1;
        s.nmea_out_enabled = 1;
        s.xpdr_type = 1;
    }
};

// Turning one device on clears the rest. The electrical system keeps its own page on, while the CO
// monitor and the NMEA output clear the electrical page along with the electrical system.
// gps_source is set to 0 because only then is row 4 of the GPS page the NMEA switch.
TEST_F(ElecCoGpsSetupTest, SwitchingOnOneOutputSwitchesTheOthersOff)
{
    struct Case {
        const char *what;
        ScreenFn page;
        uint8_t row;
        uint8_t *field;
        // What is left on afterwards.
        uint8_t alt_out, elec, elec_page, co, nmea, xpdr;
    };
    SettingsRecord &s = g_settings;
    const Case cases[] = {
        {"electrical system", menu_elec_setup, 0, &s.elec_system, 0, 1, 1, 0, 0, 0},
        {"CO monitor", menu_co_monitor_setup, 0, &s.co_monitor, 0, 0, 0, 1, 0, 0},
        {"NMEA output", menu_gps_setup, 4, &s.nmea_out_enabled, 0, 0, 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        all_port_users_on();
        s.gps_source = 0;
        *c.field = 0;
        // The third argument opens the page in edit mode, so PLUS changes the value.
        open(c.page, c.row, 1);
        press(KEY_PLUS);
        EXPECT_EQ(*c.field, 1) << c.what;
        EXPECT_EQ(s.alt_out_enabled, c.alt_out) << c.what;
        EXPECT_EQ(s.elec_system, c.elec) << c.what;
        EXPECT_EQ(s.page_enabled[ELEC_PAGE], c.elec_page) << c.what;
        EXPECT_EQ(s.co_monitor, c.co) << c.what;
        EXPECT_EQ(s.nmea_out_enabled, c.nmea) << c.what;
        EXPECT_EQ(s.xpdr_type, c.xpdr) << c.what;
    }
}

// Turning a device off touches no other device; only the electrical system's own page goes off
// with it.
TEST_F(ElecCoGpsSetupTest, SwitchingOffLeavesTheOtherDevicesAlone)
{
    struct Case { const char *what; ScreenFn page; uint8_t row; uint8_t *field; uint8_t elec_page; };
    SettingsRecord &s = g_settings;
    const Case cases[] = {
        {"electrical system off hides its page", menu_elec_setup, 0, &s.elec_system, 0},
        {"CO monitor off", menu_co_monitor_setup, 0, &s.co_monitor, 1},
        {"NMEA output off", menu_gps_setup, 4, &s.nmea_out_enabled, 1},
    };
    for (const auto &c : cases) {
        all_port_users_on();
        s.gps_source = 0;
        open(c.page, c.row, 1);
        press(KEY_MINUS);
        EXPECT_EQ(*c.field, 0) << c.what;
        EXPECT_EQ(s.page_enabled[ELEC_PAGE], c.elec_page) << c.what;
        EXPECT_EQ(s.alt_out_enabled, 1) << c.what;
        EXPECT_EQ(s.xpdr_type, 1) << c.what;
    }
}

// The hardware line adds a model name after its prefix: model 0 gives an empty name, model 2 a
// name, and the unlisted model 9 a question mark. The software line prints major and minor
// unpadded, so 1 and 12 give 1.12.
TEST_F(ElecCoGpsSetupTest, ElectricalSystemLinesShowTheUnitsVersion)
{
    g_settings.elec_system = 1;
    struct Case { uint8_t model, major, minor; const char *hardware, *software; };
    const Case cases[] = {{0, 0, 0, "HARDWARE: VP-X ", "SOFTWARE VER: 0.0"},
                          {2, 1, 12, "HARDWARE: VP-X PRO", "SOFTWARE VER: 1.12"},
                          {9, 0, 0, "HARDWARE: VP-X ?", "SOFTWARE VER: 0.0"}};
    for (auto c : cases) {
        g_elec_hw_model = c.model;
        g_elec_sw_major = c.major;
        g_elec_sw_minor = c.minor;
        // Cleared so that text drawn for the previous case cannot satisfy this case's check.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        open(menu_elec_setup, 0);
        g_current_screen();
        EXPECT_TRUE(shows_text(0, 212, c.hardware, 8, GFX_ALIGN_LEFT, 15)) << c.hardware;
        EXPECT_TRUE(shows_text(0, 230, c.software, 8, GFX_ALIGN_LEFT, 15)) << c.software;
    }
    g_elec_hw_model = g_elec_sw_major = g_elec_sw_minor = 0;
}

// The page has a single row and is not in edit mode, so neither key moves the cursor or changes
// the setting.
TEST_F(ElecCoGpsSetupTest, ElectricalPageCursorStaysOnItsOneRow)
{
    open(menu_elec_setup, 0);
    for (uint8_t key : {KEY_PLUS, KEY_MINUS}) {
        press(key);
        EXPECT_EQ(g_menu_pos, 0);
        EXPECT_EQ(g_settings.elec_system, 0) << "no edit mode, no change";
    }
}

// With the monitor off the page has only row 0; with it on it has rows 0 and 1, so either key
// moves the cursor to 1. PUSH on row 1 shows the done message, returns to this page, and leaves
// the monitor on.
TEST_F(ElecCoGpsSetupTest, CoMonitorRowsAndReset)
{
    struct Case { uint8_t monitor; uint8_t key; uint8_t row_after; };
    const Case cases[] = {{0, KEY_PLUS, 0}, {0, KEY_MINUS, 0}, {1, KEY_PLUS, 1}, {1, KEY_MINUS, 1}};
    for (auto c : cases) {
        g_settings.co_monitor = c.monitor;
        open(menu_co_monitor_setup, 0);
        press(c.key);
        EXPECT_EQ(g_menu_pos, c.row_after) << "monitor " << int(c.monitor);
    }
    g_settings.co_monitor = 1;
    open(menu_co_monitor_setup, 1);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_return_screen, menu_co_monitor_setup);
    EXPECT_EQ(g_settings.co_monitor, 1);
}

TEST_F(ElecCoGpsSetupTest, CoMonitorLinesShowTheDetectorsState)
{
    g_settings.co_monitor = 1;
    std::snprintf(g_co_model, sizeof g_co_model, "---");
    struct Case { uint8_t fault; const char *status; };
    const Case cases[] = {{0, "STATUS: UNIT OK"}, {1, "STATUS: UNIT FAIL"}};
    for (auto c : cases) {
        g_co_unit_fault = c.fault;
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        open(menu_co_monitor_setup, 0);
        g_current_screen();
        EXPECT_TRUE(shows_text(0, 176, c.status, 8, GFX_ALIGN_LEFT, 15)) << c.status;
        EXPECT_TRUE(shows_text(0, 194, "MODEL: ---", 8, GFX_ALIGN_LEFT, 15));
    }
    g_co_unit_fault = 0;
}

// Position format wraps over 0 to 2, CDI scale over 0 to 3, and both baud rates over 0 to 9.
TEST_F(ElecCoGpsSetupTest, GpsValuesStepAndWrap)
{
    struct Case {
        const char *what;
        uint8_t row;
        uint8_t key;
        uint8_t *field;
        uint8_t start, expected;
    };
    SettingsRecord &s = g_settings;
    const Case cases[] = {
        {"position format wraps", 0, KEY_PLUS, &s.latlon_format, 2, 0},
        {"position format wraps down", 0, KEY_MINUS, &s.latlon_format, 0, 2},
        {"CDI display toggles", 1, KEY_PLUS, &s.cdi_display, 0, 1},
        {"CDI scale wraps", 2, KEY_PLUS, &s.cdi_scale, 3, 0},
        {"GPS baud wraps", 4, KEY_PLUS, &s.gps_baud, 9, 0},
        {"GPS baud wraps down", 4, KEY_MINUS, &s.gps_baud, 0, 9},
        {"NMEA baud wraps", 5, KEY_MINUS, &s.nmea_out_baud, 0, 9},
    };
    for (const auto &c : cases) {
        // Row 4 is the GPS baud rate with the external GPS; row 5 needs the NMEA output.
        s.gps_source = c.row == 4 ? 1 : 0;
        s.nmea_out_enabled = 1;
        *c.field = c.start;
        open(menu_gps_setup, c.row);
        press(KEY_PUSH);
        press(c.key);
        EXPECT_EQ(*c.field, c.expected) << c.what;
    }
}

// Switching to source 0 forces baud index 3. Switching back to source 1 keeps that index rather
// than restoring 7.
TEST_F(ElecCoGpsSetupTest, InternalGpsTalksAt9600)
{
    SettingsRecord &s = g_settings;
    s.gps_source = 1;
    s.gps_baud = 7;
    open(menu_gps_setup, 3, 1);
    press(KEY_PLUS);
    EXPECT_EQ(s.gps_source, 0);
    EXPECT_EQ(s.gps_baud, 3);
    press(KEY_PLUS);
    EXPECT_EQ(s.gps_source, 1);
    EXPECT_EQ(s.gps_baud, 3) << "back to external keeps 9600";
}

// Only source 0 with the NMEA output on adds a sixth row; every other combination has five. MINUS
// from row 0 reaches the last row.
TEST_F(ElecCoGpsSetupTest, GpsRowsDependOnSourceAndNmeaOutput)
{
    struct Case { uint8_t source, nmea, rows; };
    const Case cases[] = {{0, 0, 5}, {0, 1, 6}, {1, 0, 5}, {1, 1, 5}};
    for (auto c : cases) {
        g_settings.gps_source = c.source;
        g_settings.nmea_out_enabled = c.nmea;
        EXPECT_EQ(menu_gps_rows(), c.rows);
        open(menu_gps_setup, 0);
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, c.rows - 1) << "the cursor wraps to the last row";
    }
}

TEST_F(ElecCoGpsSetupTest, CdiScaleReadsInTheDistanceUnit)
{
    g_settings.cdi_scale = 3;
    g_settings.speed_unit = 2;
    open(menu_gps_setup, 0);
    g_current_screen();
    EXPECT_TRUE(shows_text(100, 86, "CDI SCALE: 10nm", 8, GFX_ALIGN_LEFT, 15));
}

// Each page's SOFT2 lands on its own main menu entry: 7, 9 and 10.
TEST_F(ElecCoGpsSetupTest, BackReturnsToTheirMainMenuEntries)
{
    struct Case { ScreenFn page; uint8_t entry; };
    const Case cases[] = {{menu_gps_setup, 7}, {menu_elec_setup, 9}, {menu_co_monitor_setup, 10}};
    for (auto c : cases) {
        open(c.page, 0);
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_main);
        EXPECT_EQ(g_menu_pos, c.entry);
    }
}

} // namespace
