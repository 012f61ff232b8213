/*
 * Tests the quick-menu popup that opens from the main display. They check which rows each main
 * page lists under given settings and fitted units, and which screen function each page installs.
 * They also check how key presses move the cursor and act on it, and where the frame and rows are
 * drawn. Before each test the fixture resets settings and writes a Conditions set into the
 * globals. Tests then build row lists, open a menu by setting the page index, and drive it by
 * storing a key and calling the installed popup screen once.
 */
#include <string>
#include <vector>

#include "display/autopilot_popup.h"
#include "display/fuel_popups.h"
#include "display/main_display.h"
#include "display/minmax_page.h"
#include "display/popups.h"
#include "display/quick_menus.h"
#include "display/screen.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/air_data.h"
#include "unitdata/fuel_system.h"
#include "unitdata/flight_log.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

using Rows = std::vector<std::string>;

// The conditions that add or remove rows.
struct Conditions {
    // apply inverts this field into flight_detect_auto. The bare case sets it to 0, which turns
    // automatic detection on, and its pages then list no START FLIGHT row.
    uint8_t manual_flight = 1;   // flight_detect_auto 0
    uint8_t ahrs = 0;
    uint8_t xpdr = 0;
    uint8_t servo = 0;
    // The servo_fast case sets this to 31. AP PREFLIGHT then drops out of page 0 while every other
    // row of the everything case stays.
    uint16_t ias_mph = 0;
    uint8_t flow = 0;            // flow sender 1 on
    // Every case that keeps this default of 9 lists no FUEL TOTALS or FUEL REFILL row.
    uint8_t fuel_type = 9;
    uint8_t tank1_manual = 0;
    // These are channel counts. With CHT channels only, page 5 lists CRUISE MODE but not LEAN MODE
    // or FUEL TOTALS. With 4 of each plus fuel, it lists both modes.
    uint8_t egt = 0, cht = 0;
    uint8_t flying = 0;
};

class QuickMenuTest : public FrameTest {
protected:
    // Defaults come first so that apply then overwrites the fields it owns, and every test starts
    // from the same conditions. Clearing the key and the timeout matters because tests read a zero
    // timeout as a closed menu.
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        apply(Conditions{});
        g_key_event = KEY_NONE;
        g_popup_timeout = 0;
        g_current_screen = scr_main_display;
    }

    static void apply(const Conditions &c)
    {
        // apply always resets the pitch servo, flow sender 2 and the tank 2 mode. Tests that need
        // other values for these must write the globals after calling apply.
        g_settings.flight_detect_auto = c.manual_flight ? 0 : 1;
        g_ahrs_present = c.ahrs;
        g_settings.xpdr_type = c.xpdr;
        g_settings.ap_bank_servo = c.servo;
        g_settings.ap_pitch_servo = 0;
        g_ias_mph = c.ias_mph;
        g_settings.flow1_on = c.flow;
        g_settings.flow2_on = 0;
        g_fuel_system_type = c.fuel_type;
        g_settings.tank1_mode = c.tank1_manual ? 1 : 0;
        g_settings.tank2_mode = 2;
        g_settings.egt_channels = c.egt;
        g_settings.cht_channels = c.cht;
        g_flight_running = c.flying;
    }

    // Builds the rows into a fixed array of QUICK_MENU_MAX_ROWS and turns the count that comes
    // back into labels. It installs no popup; that is open_on's job.
    static std::vector<std::string> labels(uint8_t page)
    {
        QuickRow rows[QUICK_MENU_MAX_ROWS];
        uint8_t n = pop_quick_menu_build(page, rows);
        std::vector<std::string> out;
        for (uint8_t i = 0; i < n; i++)
            out.push_back(pop_quick_menu_label(rows[i]));
        return out;
    }

    static void open_on(uint8_t page)
    {
        // The page index must be set before opening, because the open reads it to pick both the
        // rows and the popup screen function.
        g_main_page_index = page;
        pop_quick_menu_open();
    }

    // Opens page's menu with the cursor on the row labelled `label`.
    static void open_row(uint8_t page, const char *label)
    {
        // Labels are read before opening. The cursor is then placed by writing g_menu_pos
        // directly, not by knob presses. If a label appeared twice, the last match would win.
        Rows rows = labels(page);
        open_on(page);
        bool found = false;
        for (uint8_t r = 0; r < rows.size(); r++)
            if (rows[r] == label) {
                g_menu_pos = r;
                found = true;
            }
        EXPECT_TRUE(found) << label << " on page " << int(page);
    }

    static void press(uint8_t key)
    {
        // Runs the installed popup exactly once with the key stored. Handlers clear g_key_event,
        // which several tests check as KEY_NONE.
        g_key_event = key;
        g_popup_screen();
    }
};

TEST_F(QuickMenuTest, EachPagesMenuListsTheRowsItsConditionsAllow)
{
    Conditions bare;
    bare.manual_flight = 0;
    Conditions all;
    all.ahrs = 1;
    all.xpdr = 1;
    all.servo = 1;
    all.flow = 1;
    all.fuel_type = 0;
    all.tank1_manual = 1;
    all.egt = 4;
    all.cht = 4;
    Conditions cht_only;
    cht_only.cht = 2;
    // These conditions copy the everything set and change one field, so any row difference comes
    // from that field alone.
    Conditions servo_fast = all;
    servo_fast.ias_mph = 31;
    Conditions servo_flying = all;
    servo_flying.flying = 1;
    Conditions tank_type_without_refill = all;
    tank_type_without_refill.fuel_type = 4;

    struct Case { const char *what; Conditions c; uint8_t page; Rows rows; };
    const Case cases[] = {
        {"page 0 with nothing fitted", Conditions{}, 0,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "START FLIGHT", "MARK WAYPT", "EXIT"}},
        {"page 2 with automatic flight detection", bare, 2,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "MARK WAYPT", "EXIT"}},
        {"page 0 with everything", all, 0,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "LEVEL PITCH", "REALIGN AHRS",
          "AP PREFLIGHT", "START FLIGHT", "MARK WAYPT", "TRANSPONDER", "EXIT"}},
        {"page 0 above 30 mph", servo_fast, 0,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "LEVEL PITCH", "REALIGN AHRS",
          "START FLIGHT", "MARK WAYPT", "TRANSPONDER", "EXIT"}},
        {"page 0 in flight", servo_flying, 0,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "LEVEL PITCH", "REALIGN AHRS",
          "STOP FLIGHT", "MARK WAYPT", "TRANSPONDER", "EXIT"}},
        {"page 1 with everything", all, 1,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "FUEL TOTALS", "FUEL REFILL", "HEADING BUG", "ALTITUDE BUG",
          "LEVEL PITCH", "REALIGN AHRS", "AP PREFLIGHT", "START FLIGHT", "MARK WAYPT", "TRANSPONDER", "EXIT"}},
        {"page 1 with a fuel system that has no manual tank", tank_type_without_refill, 1,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "FUEL TOTALS", "HEADING BUG", "ALTITUDE BUG", "LEVEL PITCH",
          "REALIGN AHRS", "AP PREFLIGHT", "START FLIGHT", "MARK WAYPT", "TRANSPONDER", "EXIT"}},
        {"page 1 with nothing fitted", bare, 1,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "ALTITUDE BUG", "MARK WAYPT", "EXIT"}},
        {"page 3 never shows fuel", all, 3,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "HEADING BUG", "START FLIGHT", "MARK WAYPT", "EXIT"}},
        {"page 4 with fuel", all, 4,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "FUEL TOTALS", "FUEL REFILL", "HEADING BUG", "START FLIGHT",
          "MARK WAYPT", "EXIT"}},
        {"page 5 with everything", all, 5,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "FUEL TOTALS", "CRUISE MODE", "LEAN MODE", "FUEL REFILL",
          "START FLIGHT", "MARK WAYPT", "EXIT"}},
        {"page 5 with CHT channels only", cht_only, 5,
         {"MENU", "BACKLIGHT", "MIN/MAX", "TIMER", "CRUISE MODE", "START FLIGHT", "MARK WAYPT", "EXIT"}},
        {"page 6", Conditions{}, 6,
         {"MENU", "BACKLIGHT", "MIN/MAX", "START FLIGHT", "MARK WAYPT", "WIG-WAG", "EXIT"}},
        {"page 7 with automatic flight detection", bare, 7, {"MENU", "BACKLIGHT", "MIN/MAX", "MARK WAYPT", "EXIT"}},
        {"page 8", Conditions{}, 8,
         {"MENU", "BACKLIGHT", "MIN/MAX", "CHECKLISTS", "INFO PAGES", "START FLIGHT", "MARK WAYPT", "EXIT"}},
    };
    // Each case checks the built list and the opened menu against the same expected rows. For
    // example, page 0 with nothing fitted has 9 rows, so the menu opens with 9 rows and the cursor
    // on row 8.
    for (const auto &c : cases) {
        apply(c.c);
        EXPECT_EQ(labels(c.page), c.rows) << c.what;
        open_on(c.page);
        EXPECT_EQ(g_quick_menu_rows, c.rows.size()) << c.what;
        EXPECT_EQ(g_menu_pos, c.rows.size() - 1) << c.what << ": cursor on EXIT";
        EXPECT_EQ(g_popup_timeout, 20) << c.what << ": twenty one-second slow ticks";
    }
}

TEST_F(QuickMenuTest, EveryPageOpensItsOwnMenu)
{
    // Pages share screen functions in pairs: 0 and 2 share the standard menu, 3 and 4 share
    // mode34, and 6 and 7 share the short menu.
    const ScreenFn menus[9] = {pop_quick_menu_std, pop_quick_menu_ems, pop_quick_menu_std,
                               pop_quick_menu_mode34, pop_quick_menu_mode34, pop_quick_menu_engine,
                               pop_quick_menu_short, pop_quick_menu_short, pop_quick_menu_checklist};
    for (uint8_t page = 0; page < 9; page++) {
        open_on(page);
        EXPECT_EQ(g_popup_screen, menus[page]) << int(page);
    }
}

// The menu opens on the last row, EXIT. MINUS wraps from there to row 0, PLUS from row 0 wraps
// back to EXIT, and a further PLUS lowers the index by one.
TEST_F(QuickMenuTest, KnobWrapsRoundTheRows)
{
    open_on(0);
    uint8_t exit_row = g_menu_pos;
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 0);   // from "EXIT" to "MENU"
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, exit_row);
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, exit_row - 1);
}

// Rows sit 18 pixels apart with row 0 at the bottom. With 8 rows the frame top is at 257 - 144 =
// 113. The red EXIT row starts at 121, and MENU starts at 247, seven rows (126 pixels) lower.
TEST_F(QuickMenuTest, EightRowMenuHasMenuAtTheBottomAndExitAtTheTop)
{
    Conditions c;
    c.manual_flight = 0;
    apply(c);
    open_on(0);
    ASSERT_EQ(g_quick_menu_rows, 8);
    g_popup_screen();
    EXPECT_EQ(at(350, 257 - 18 * 8), 15);   // frame top
    bool exit_red = false, menu_white = false;
    for (int x = 360; x < 420; x++)
        for (int y = 0; y < 16; y++) {
            exit_red |= at(x, 121 + y) == 247;
            menu_white |= at(x, 247 + y) == 15;
        }
    EXPECT_TRUE(exit_red);
    EXPECT_TRUE(menu_white);
}

// At the eight-row spacing, 15 rows would put the top at 257 - 270 = -13, off the screen. The test
// only requires the first frame pixel in column 350 to fall between 0 and 20.
TEST_F(QuickMenuTest, LongestMenuStaysOnTheScreen)
{
    Conditions all;
    all.ahrs = 1;
    all.xpdr = 1;
    all.servo = 1;
    all.flow = 1;
    all.fuel_type = 0;
    all.tank1_manual = 1;
    apply(all);
    open_on(1);
    ASSERT_EQ(g_quick_menu_rows, 15);
    g_popup_screen();
    int top = -1;
    for (int y = 0; y < 272 && top < 0; y++)
        if (at(350, y) == 15)
            top = y;
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 20);
    // "EXIT", the top row, is drawn below the frame's top edge.
    for (int y = 0; y <= top; y++)
        for (int x = 351; x < 479; x++)
            EXPECT_NE(at(x, y), 247) << x << "," << y;
}

// Each soft key is consumed without moving the cursor, changing the popup or leaving the main
// display.
TEST_F(QuickMenuTest, SoftKeysAreSwallowedWhileTheMenuIsOpen)
{
    open_on(0);
    uint8_t pos = g_menu_pos;
    for (uint8_t key = KEY_SOFT1; key <= KEY_SOFT5; key++) {
        press(key);
        EXPECT_EQ(g_key_event, KEY_NONE);
        EXPECT_EQ(g_menu_pos, pos);
        EXPECT_EQ(g_popup_screen, pop_quick_menu_std);
        EXPECT_EQ(g_current_screen, scr_main_display);
    }
}

// With default conditions the menu opens on EXIT, so a single push closes it.
TEST_F(QuickMenuTest, ExitClosesTheMenu)
{
    open_on(1);
    press(KEY_PUSH);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_key_event, KEY_NONE);
}

// The row count is kept from the open, so losing the attitude unit does not shift the rows. The
// cursor stays on the last row, and a push there still acts as EXIT.
TEST_F(QuickMenuTest, RowThatDisappearsWhileTheMenuIsOpenDoesNotMoveTheOthers)
{
    Conditions c;
    c.ahrs = 1;
    apply(c);
    open_on(0);
    uint8_t rows = g_quick_menu_rows;
    g_ahrs_present = 0;   // the attitude unit drops out with the cursor on "EXIT"
    g_popup_screen();
    EXPECT_EQ(g_quick_menu_rows, rows);
    EXPECT_EQ(g_menu_pos, rows - 1);
    press(KEY_PUSH);
    EXPECT_EQ(g_popup_timeout, 0);   // still "EXIT"
}

// Step and top are preset to other values to show that the push resets them to 1 and 0 when it
// opens the main menu.
TEST_F(QuickMenuTest, MenuRowOpensTheMainMenuAtItsFirstEntry)
{
    open_on(2);
    g_menu_pos = 0;
    g_menu_step = 10;
    g_menu_top = 2;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(g_menu_step, 1);
    EXPECT_EQ(g_menu_top, 0);
}

TEST_F(QuickMenuTest, RowsOpenTheirWindows)
{
    // The fuel conditions give page 1 its FUEL TOTALS row and page 5 its FUEL REFILL row. The
    // servo conditions give page 0 its AP PREFLIGHT row.
    Conditions fuel;
    fuel.flow = 1;
    fuel.fuel_type = 0;
    fuel.tank1_manual = 1;
    Conditions servo;
    servo.servo = 1;
    struct Case { uint8_t page; const char *label; ScreenFn popup; Conditions conditions; };
    // MIN/MAX is tested from page 7 and WIG-WAG from page 6, so the short menu is covered too.
    const Case cases[] = {
        {0, "BACKLIGHT", pop_backlight, {}}, {0, "TIMER", pop_timer, {}}, {0, "HEADING BUG", pop_heading_bug, {}},
        {0, "ALTITUDE BUG", pop_altitude_bug, {}}, {6, "WIG-WAG", pop_wigwag, {}}, {7, "MIN/MAX", pop_minmax, {}},
        {1, "FUEL TOTALS", pop_fuel_totals, fuel}, {5, "FUEL REFILL", pop_fuel_level_tank1, fuel},
        {0, "AP PREFLIGHT", pop_ap_preflight, servo},
    };
    for (const auto &c : cases) {
        apply(c.conditions);
        open_row(c.page, c.label);
        press(KEY_PUSH);
        EXPECT_EQ(g_popup_screen, c.popup) << c.label;
        EXPECT_EQ(g_popup_timeout, 20) << c.label;
    }
}

TEST_F(QuickMenuTest, FuelRefillOpensTheFirstManualTank)
{
    Conditions fuel;
    fuel.flow = 1;
    fuel.fuel_type = 1;
    struct Case { uint8_t tank1_mode, tank2_mode; ScreenFn popup; };
    // Tank 1 is chosen whenever its mode is 1, whatever the tank 2 mode is. Tank 2 is chosen only
    // when tank 1's mode is 0.
    const Case cases[] = {{0, 1, pop_fuel_level_tank2}, {1, 2, pop_fuel_level_tank1}, {1, 1, pop_fuel_level_tank1}};
    for (auto c : cases) {
        apply(fuel);
        g_settings.tank1_mode = c.tank1_mode;
        g_settings.tank2_mode = c.tank2_mode;
        open_row(1, "FUEL REFILL");
        press(KEY_PUSH);
        EXPECT_EQ(g_popup_screen, c.popup) << "tank modes " << int(c.tank1_mode) << ", " << int(c.tank2_mode);
        // The entry popup reuses g_menu_pos as its digit cursor, so it must be reset to 0 on
        // entry.
        EXPECT_EQ(g_menu_pos, 0) << "entry starts on the first digit";
    }
}

TEST_F(QuickMenuTest, PreflightStartsWithTheBankServoWhenThereIsOne)
{
    struct Case { uint8_t bank, pitch, step; };
    // A bank servo always makes the preflight start at step 0. A pitch servo alone makes it start
    // at step 4. The preset of 9 shows that the push writes the step.
    const Case cases[] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 4}};
    for (auto c : cases) {
        apply(Conditions{});
        g_settings.ap_bank_servo = c.bank;
        g_settings.ap_pitch_servo = c.pitch;
        g_ap_preflight_step = 9;
        open_row(0, "AP PREFLIGHT");
        press(KEY_PUSH);
        EXPECT_EQ(g_ap_preflight_step, c.step) << "bank " << int(c.bank) << " pitch " << int(c.pitch);
    }
}

// Default conditions leave automatic detection off, so page 0 lists START FLIGHT. Pushing it sets
// the flight flag and closes the menu.
TEST_F(QuickMenuTest, StartFlightStartsAFlightAndClosesTheMenu)
{
    open_row(0, "START FLIGHT");
    press(KEY_PUSH);
    EXPECT_EQ(g_flight_running, 1);
    EXPECT_EQ(g_popup_timeout, 0);
}

} // namespace
