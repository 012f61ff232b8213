// TRANSPONDER SETUP and its entry screens: the rows each type shows, the type knob and its claim
// on the serial port, the stepping of the aircraft data, and the squawk, ICAO and call-sign
// entries. Also the one-port rule itself for every device that shares the port.
#include <gtest/gtest.h>

#include <cstring>

#include "display/main_display.h"
#include "display/popups.h"
#include "display/screen.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "menus/xpdr_setup.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/settings.h"

namespace {

// Each test starts on the transponder setup screen and sets g_settings, g_menu_pos, g_menu_edit
// and g_menu_step directly before a key, so that a single press is checked from a known state. The
// tests share this state, so each case sets every field it relies on.
class XpdrSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_current_screen = menu_xpdr_setup;
    }

    // Turns each character of the string into a key code by subtracting '0', so "67" presses key 6
    // and then key 7. The loop stops at the terminating NUL. Only the characters '0' to '9' give
    // small codes.
    void presses(const char *keys)
    {
        for (const char *k = keys; *k; k++)
            press(uint8_t(*k - '0'));
    }
    // All users of the port switched on at once, as a damaged settings file might hold them.
    static void all_port_users_on()
    {
        SettingsRecord &s = g_settings;
        s.alt_out_enabled = 1;
        s.elec_system = 1;
        s.page_enabled[ELEC_PAGE] = 1;
        s.co_monitor = 1;
        s.nmea_out_enabled = 1;
        // These six fields are the ones that cfg_serial_port_take is checked against below. Type 2
        // is the transponder value that keeps the port when the transponder claims it.
        s.xpdr_type = 2;
    }
};

TEST_F(XpdrSetupTest, TheDeviceSwitchedOnKeepsTheSerialPortAndEveryOtherGoesOff)
{
    struct Case { SerialPortUser user; uint8_t alt, elec, elec_page, co, nmea, xpdr; };
    const Case cases[] = {
        {PORT_ALT_OUT, 1, 0, 0, 0, 0, 0}, {PORT_ELEC, 0, 1, 1, 0, 0, 0}, {PORT_CO, 0, 0, 0, 1, 0, 0},
        {PORT_NMEA, 0, 0, 0, 0, 1, 0},    {PORT_XPDR, 0, 0, 0, 0, 0, 2},
    };
    for (const Case &c : cases) {
        all_port_users_on();
        // This sets a page other than ELEC, so the test can show that the ELEC user clears only
        // its own entry in page_enabled and leaves the other pages alone.
        g_settings.page_enabled[0] = 1;
        // The electrical system is the only user that holds two fields, elec_system and its page.
        // For example, taking the port for PORT_ELEC leaves elec_system at 1 and
        // page_enabled[ELEC_PAGE] at 1, and sets all the other users to 0.
        cfg_serial_port_take(c.user);
        const SettingsRecord &s = g_settings;
        EXPECT_EQ(s.alt_out_enabled, c.alt) << "user " << int(c.user);
        EXPECT_EQ(s.elec_system, c.elec) << "user " << int(c.user);
        EXPECT_EQ(s.page_enabled[ELEC_PAGE], c.elec_page) << "user " << int(c.user);
        EXPECT_EQ(s.co_monitor, c.co) << "user " << int(c.user);
        EXPECT_EQ(s.nmea_out_enabled, c.nmea) << "user " << int(c.user);
        EXPECT_EQ(s.xpdr_type, c.xpdr) << "user " << int(c.user);
        EXPECT_EQ(s.page_enabled[0], 1) << "other pages stay";
    }
}

TEST_F(XpdrSetupTest, TypeKnobSkipsGarrechtAndSandiaTakesTheSerialPort)
{
    all_port_users_on();
    g_settings.xpdr_type = 0;
    presses("67");
    EXPECT_EQ(g_settings.xpdr_type, 2);
    EXPECT_EQ(g_settings.alt_out_enabled, 0);
    EXPECT_EQ(g_settings.elec_system, 0);
    EXPECT_EQ(g_settings.page_enabled[ELEC_PAGE], 0);
    EXPECT_EQ(g_settings.co_monitor, 0);
    EXPECT_EQ(g_settings.nmea_out_enabled, 0);

    struct Case { uint8_t from; uint8_t key; uint8_t to; };
    // While editing row 0, the knob moves only between types 0 and 2, in either direction. A type
    // 1 left over from before is never reached again: from 1, plus gives 2 and minus gives 0.
    const Case cases[] = {{2, KEY_PLUS, 0}, {0, KEY_MINUS, 2}, {2, KEY_MINUS, 0}, {1, KEY_PLUS, 2}, {1, KEY_MINUS, 0}};
    for (const Case &c : cases) {
        g_settings.xpdr_type = c.from;
        // The knob is row 0 in edit mode. Without the edit flag, plus and minus would move the
        // cursor instead of changing the type.
        g_menu_pos = 0;
        g_menu_edit = 1;
        press(c.key);
        EXPECT_EQ(g_settings.xpdr_type, c.to) << "from " << int(c.from) << " key " << int(c.key);
    }
}

TEST_F(XpdrSetupTest, CursorMovesOnlyOverTheRowsTheTypeShows)
{
    struct Case { uint8_t type; uint8_t from; uint8_t key; uint8_t to; };
    // Type 0 shows one row, type 2 shows rows 0 to 1, and type 1 shows rows 0 to 7. The cursor
    // wraps at both ends: with type 1, plus from 7 gives 0 and minus from 0 gives 7.
    const Case cases[] = {
        {0, 0, KEY_PLUS, 0}, {0, 0, KEY_MINUS, 0}, {2, 0, KEY_PLUS, 1}, {2, 1, KEY_PLUS, 0},
        {2, 0, KEY_MINUS, 1}, {1, 7, KEY_PLUS, 0}, {1, 0, KEY_MINUS, 7}, {1, 3, KEY_PLUS, 4},
        {0, 5, KEY_PLUS, 0},   // a cursor left beyond the rows comes back to the first
    };
    for (const Case &c : cases) {
        g_settings.xpdr_type = c.type;
        g_menu_pos = c.from;
        g_menu_edit = 0;
        press(c.key);
        EXPECT_EQ(g_menu_pos, c.to) << "type " << int(c.type) << " from " << int(c.from);
    }
}

TEST_F(XpdrSetupTest, AircraftDataStepsAndWrapsAtItsEnds)
{
    g_settings.xpdr_type = 1;
    struct Case { uint8_t row; uint16_t step; uint16_t from; uint8_t key; uint16_t to; };
    // The ranges are 0 to 6 for speed, 0 to 21 for emitter, and 0 to 1000 for the two size rows. A
    // step that passes the top goes to 0, and one that passes 0 goes to the top. For example, 995
    // + 10 = 1005 wraps to 0, while 990 + 10 lands exactly on 1000 and stays there. Likewise 5 -
    // 10 gives 1000, not 995, and 100 - 100 gives exactly 0.
    const Case cases[] = {
        {4, 1, 6, KEY_PLUS, 0},      {4, 1, 0, KEY_MINUS, 6},    {5, 1, 21, KEY_PLUS, 0},
        {5, 1, 0, KEY_MINUS, 21},    {6, 10, 995, KEY_PLUS, 0},  {6, 10, 5, KEY_MINUS, 1000},
        {6, 10, 990, KEY_PLUS, 1000}, {7, 100, 50, KEY_PLUS, 150}, {7, 1, 0, KEY_MINUS, 1000},
        {7, 100, 100, KEY_MINUS, 0},
    };
    for (const Case &c : cases) {
        SettingsRecord &s = g_settings;
        // The row picks the field. Speed and emitter are bytes and the sizes are 16-bit, so one
        // table of uint16_t values covers both kinds through these lambdas.
        auto set = [&](uint16_t v) {
            switch (c.row) {
            case 4: s.aircraft_speed_cat = uint8_t(v); break;
            case 5: s.emitter_category = uint8_t(v); break;
            case 6: s.aircraft_length = v; break;
            default: s.aircraft_width = v; break;
            }
        };
        auto get = [&]() -> uint16_t {
            switch (c.row) {
            case 4: return s.aircraft_speed_cat;
            case 5: return s.emitter_category;
            case 6: return s.aircraft_length;
            default: return s.aircraft_width;
            }
        };
        set(c.from);
        g_menu_pos = c.row;
        g_menu_edit = 1;
        g_menu_step = c.step;
        press(c.key);
        EXPECT_EQ(get(), c.to) << "row " << int(c.row) << " from " << c.from;
    }
}

TEST_F(XpdrSetupTest, SizeStepCyclesOnlyOnTheSizeRows)
{
    g_settings.xpdr_type = 1;
    g_menu_pos = 6;
    // On a size row, three presses of SOFT3 step the increment through 10, 100 and back to 1. On
    // row 5, which is not a size row, the key leaves the step at 1.
    const uint16_t steps[] = {10, 100, 1};
    for (uint16_t step : steps) {
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, step);
    }
    g_menu_pos = 5;
    press(KEY_SOFT3);
    EXPECT_EQ(g_menu_step, 1);
}

TEST_F(XpdrSetupTest, VfrSquawkEntryStoresTheOctalDigitsAndComesBackToItsRow)
{
    g_settings.xpdr_type = 2;
    g_settings.vfr_squawk = 1200;
    g_menu_pos = 1;
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_xpdr_vfr_squawk);
    EXPECT_EQ(g_menu_pos, 0);
    // The squawk is stored as a decimal number whose digits are the octal code, so 1200 loads as
    // the digits 1, 2, 0, 0.
    const uint8_t loaded[] = {1, 2, 0, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g_code_digits[i], loaded[i]) << i;

    // 1 -> 0 -> 7 on the first digit, 2 -> 3 on the second, 0 -> 7 on the last.
    presses("88" "67" "6" "68" "6");
    EXPECT_EQ(g_current_screen, menu_xpdr_setup);
    EXPECT_EQ(+g_settings.vfr_squawk, 7307);
    EXPECT_EQ(g_menu_pos, 1);

    // EXIT stores too, and leaves the menus.
    press(KEY_PUSH);
    // Re-entry puts the cursor back on the first digit, so one more key turns 7307 into 0307. EXIT
    // then stores this as the number 307.
    presses("7");
    press(KEY_SOFT1);
    EXPECT_EQ(+g_settings.vfr_squawk, 307);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

TEST_F(XpdrSetupTest, IcaoIdRoundTripsThroughTheEntry)
{
    g_settings.xpdr_type = 1;
    g_settings.icao_id = 0;
    g_menu_pos = 3;
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_xpdr_icao_id);
    // 1, 2, 3, 4, 5, 6, 7 and 0.
    presses("76" "776" "7776" "77776" "777776" "7777776" "77777776" "6");
    EXPECT_EQ(+g_settings.icao_id, 12345670u);
    EXPECT_EQ(g_current_screen, menu_xpdr_setup);
    EXPECT_EQ(g_menu_pos, 3);

    press(KEY_PUSH);
    // KEY_NONE redraws the entry without changing anything. Digit i is drawn at x = 170 + 20·i, so
    // the eighth digit sits at 310.
    press(KEY_NONE);
    const uint8_t shown[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(g_code_digits[i], shown[i]) << i;
    EXPECT_TRUE(shows_text(170 + 20 * 7, 160, "0", 20, 0, 15));
    EXPECT_TRUE(shows_text(170, 160, "1", 20, 0, 247)) << "the cursor digit is red";

    press(KEY_SOFT2);   // BACK stores the same digits
    EXPECT_EQ(+g_settings.icao_id, 12345670u);
    EXPECT_EQ(g_current_screen, menu_xpdr_setup);
}

TEST_F(XpdrSetupTest, CodeDigitsFromADamagedSettingComeBackIntoOctal)
{
    g_settings.xpdr_type = 2;
    // The last four decimal digits of 65535 are 5535, which load as 5, 5, 3, 5. Digits set outside
    // 0 to 7 come back into the octal range on the next step: minus from 9 gives 7, and plus from
    // 8 gives 0.
    g_settings.vfr_squawk = 65535;   // five digits: the last four are shown
    g_menu_pos = 1;
    press(KEY_PUSH);
    const uint8_t loaded[] = {5, 5, 3, 5};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g_code_digits[i], loaded[i]) << i;
    g_code_digits[0] = 9;
    press(KEY_MINUS);
    EXPECT_EQ(g_code_digits[0], 7);
    g_code_digits[0] = 8;
    press(KEY_PLUS);
    EXPECT_EQ(g_code_digits[0], 0);
}

TEST_F(XpdrSetupTest, CallSignCharactersRunThroughLettersBlankAndDigits)
{
    struct Case { char from; uint8_t key; char to; };
    // Characters cycle through A to Z, then blank, then 0 to 9, then back to A. A lower-case
    // letter moves on to the upper-case A. A character outside the cycle, such as '#', steps to
    // its ASCII neighbour.
    const Case cases[] = {
        {'A', KEY_PLUS, 'B'}, {'Z', KEY_PLUS, ' '}, {' ', KEY_PLUS, '0'}, {'9', KEY_PLUS, 'A'},
        {'4', KEY_PLUS, '5'}, {'a', KEY_PLUS, 'A'}, {'#', KEY_PLUS, '$'}, {'B', KEY_MINUS, 'A'},
        {'A', KEY_MINUS, '9'}, {'0', KEY_MINUS, ' '}, {' ', KEY_MINUS, 'Z'}, {'5', KEY_MINUS, '4'},
    };
    g_current_screen = menu_xpdr_aircraft_id;
    for (const Case &c : cases) {
        // The cursor position picks which of the eight characters changes.
        g_menu_pos = 2;
        g_settings.callsign[2] = c.from;
        press(c.key);
        EXPECT_EQ(g_settings.callsign[2], c.to) << "from '" << c.from << "' key " << int(c.key);
    }
}

TEST_F(XpdrSetupTest, CallSignEntryShowsBlanksAsLinesAndReturnsToItsRow)
{
    // The copy takes nine bytes so that the terminator is copied along with the eight characters.
    std::memcpy(g_settings.callsign, "N12 ABCD", 9);
    g_settings.xpdr_type = 1;
    g_menu_pos = 2;
    g_menu_edit = 1;
    press(KEY_PUSH);
    ASSERT_EQ(g_current_screen, menu_xpdr_aircraft_id);
    EXPECT_EQ(g_menu_edit, 0);
    press(KEY_NONE);
    // The blank at index 3 is drawn as a line in colour 15 along y = 200, running from x = 222 to
    // x = 242. Characters are drawn at x = 130 + 34·i.
    for (int x = 120 + 34 * 3; x <= 140 + 34 * 3; x++)
        EXPECT_EQ(at(x, 200), 15) << x;
    EXPECT_TRUE(shows_text(130, 160, "N", 20, 0, 247));
    EXPECT_TRUE(shows_text(130 + 34, 160, "1", 20, 0, 15));

    presses("6666666");   // to the last character
    EXPECT_EQ(g_menu_pos, 7);
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_xpdr_setup);
    EXPECT_EQ(g_menu_pos, 2);

    // A card file whose call sign filled the terminator is cut back to eight characters.
    g_settings.callsign[8] = 'X';
    g_current_screen = menu_xpdr_aircraft_id;
    press(KEY_SOFT2);
    EXPECT_EQ(g_settings.callsign[8], 0);
    EXPECT_STREQ(g_settings.callsign, "N12 ABCD");
    EXPECT_EQ(g_current_screen, menu_xpdr_setup);
}

TEST_F(XpdrSetupTest, BackReturnsToTheTransponderEntryOfTheMainMenu)
{
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_main);
    // BACK leaves the cursor on the transponder entry of the main menu, so a single push opens
    // this screen again.
    EXPECT_EQ(g_menu_pos, MAIN_MENU_XPDR_ENTRY);
    g_menu_pos = MAIN_MENU_XPDR_ENTRY;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_xpdr_setup);
}

} // namespace
