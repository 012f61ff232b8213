/*
 * Checks the menu helpers one at a time against the frame buffer and the shared menu globals: the
 * scroll bar's track and thumb, the colour of the cursor row in and out of edit mode, rows outside
 * the eleven on screen, scrolling to the cursor, leaving a menu, bit formatting, a yes/no
 * confirmation followed by the done box, and the stepping of numbers and choices. Pages are run by
 * setting g_key_event and calling g_current_screen, as the fixture's press does. Drawing helpers
 * are called directly on a cleared frame and read back with at and lit.
 */
#include <cstring>
#include <string>

#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class MenuFrameworkTest : public MenuTest {
protected:
    // Colours lit inside a rectangle, as a set.
    static std::set<int> colours_in(int x0, int y0, int x1, int y1)
    {
        // Zero pixels are left out, so an untouched black area gives an empty set; the rectangle
        // includes both corners.
        std::set<int> s;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if (at(x, y))
                    s.insert(at(x, y));
        return s;
    }
};

TEST_F(MenuFrameworkTest, ScrollThumbOfAThreeRowPageSpansSixtySixRowsFromItsTop)
{
    struct Case { uint8_t pos; int top; };
    // The track runs from y 45 to 245; with three rows the thumb's top steps down by 66 and then
    // 67 rows. The checks at x 465 and 475 read both edges of its width, with nothing lit just
    // above or below it.
    const Case cases[] = {{0, 45}, {1, 111}, {2, 178}};
    for (auto c : cases) {
        // Cleared for each case so the thumb of the previous cursor position doesn't remain.
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        menu_scrollbar(c.pos, 3);
        EXPECT_EQ(at(465, c.top), 15) << int(c.pos);
        EXPECT_EQ(at(475, c.top + 66), 15) << int(c.pos);
        EXPECT_EQ(at(465, c.top - 1), 0) << int(c.pos);
        EXPECT_EQ(at(465, c.top + 67), 0) << int(c.pos);
    }
}

TEST_F(MenuFrameworkTest, ScrollBarWithoutRowsOrWithTheCursorPastThemDrawsOnlyItsLine)
{
    struct Case { uint8_t pos, count; };
    // No rows, a cursor equal to the count and a cursor far past it all leave only the one-pixel
    // line at x 470.
    const Case cases[] = {{0, 0}, {5, 0}, {3, 3}, {255, 10}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        menu_scrollbar(c.pos, c.count);
        Pixels expected;
        for (int y = 45; y <= 245; y++)
            expected.insert({470, y});
        EXPECT_EQ(lit(), expected) << int(c.pos) << " of " << int(c.count);
    }
}

TEST_F(MenuFrameworkTest, EditModeLeavesOnlyTheCursorRowsValueRed)
{
    // Row 2 starts at 50 + 36 = 86: rows are 18 pixels apart from y 50 and 16 pixels tall.
    const int y = 50 + 18 * 2;
    g_menu_pos = 2;
    menu_line(2, "UNIT: ", "LITRE");
    // The g_text_x0 left by the call is taken as the x where the value begins, splitting the row
    // into label and value.
    int16_t value_x = g_text_x0;
    // Out of edit mode the cursor row is red (247) throughout.
    EXPECT_EQ(colours_in(100, y, value_x - 1, y + 15), std::set<int>{247});
    EXPECT_EQ(colours_in(value_x, y, 300, y + 15), std::set<int>{247});

    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    g_menu_edit = 1;
    menu_line(2, "UNIT: ", "LITRE");
    // In edit mode the label turns white (15) and only the value stays red.
    EXPECT_EQ(colours_in(100, y, value_x - 1, y + 15), std::set<int>{15});
    EXPECT_EQ(colours_in(value_x, y, 300, y + 15), std::set<int>{247});

    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // Row 3 is not the cursor row, so edit mode doesn't touch it: it is all white.
    menu_line(3, "UNIT: ", "LITRE");
    EXPECT_EQ(colours_in(100, y + 18, 300, y + 33), std::set<int>{15});
}

TEST_F(MenuFrameworkTest, RowsOutsideTheScreenAreNotDrawn)
{
    // Visible rows are 0 to 10; rows below 0 or above 10, down to the int8_t extremes, draw
    // nothing from either helper.
    for (int row : {-1, 11, 12, 127, -128}) {
        menu_line(int8_t(row), "LABEL: ", "1");
        menu_action_line(int8_t(row), "ACTION");
    }
    EXPECT_TRUE(lit().empty());
}

TEST_F(MenuFrameworkTest, ThirteenRowPageShowsTheLastRowAtTheBottomWithTheFirstTwoScrolledOff)
{
    g_menu_pos = 12;
    // The top becomes pos - 10 = 2, which puts the cursor on the eleventh visible row.
    menu_scroll_to_cursor();
    EXPECT_EQ(g_menu_top, 2);
    // Each row is drawn at its index minus the top, so rows 0 and 1 fall to -2 and -1 and are
    // skipped.
    for (int i = 0; i < 13; i++)
        menu_line(int8_t(i - g_menu_top), "ROW: ", std::to_string(i).c_str());
    // Display row 10 spans y 230 to 245 and holds the cursor, so it is red, and nothing is drawn
    // beneath it.
    EXPECT_FALSE(colours_in(100, 230, 300, 245).empty());
    EXPECT_EQ(colours_in(100, 230, 300, 245), std::set<int>{247});
    EXPECT_TRUE(colours_in(100, 246, 300, 249).empty());

    // The top comes from the cursor alone: with the cursor on row 10 everything fits on the first
    // screen, so the top goes back to 0 although it was 2.
    g_menu_pos = 10;
    menu_scroll_to_cursor();
    EXPECT_EQ(g_menu_top, 0);
}

TEST_F(MenuFrameworkTest, ExitClearsPopupEditScrollAndRouteModeButKeepsTheCursor)
{
    // Cleared first, so the check below shows that menu_leave set the main display.
    g_current_screen = nullptr;
    g_popup_timeout = 10;
    g_menu_edit = 1;
    g_menu_top = 4;
    g_menu_pos = 7;
    g_menu_step = 100;
    menu_leave();
    EXPECT_EQ(g_current_screen, scr_main_display);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_menu_edit, 0);
    EXPECT_EQ(g_menu_top, 0);
    // menu_leave leaves g_menu_pos and g_menu_step as they were.
    EXPECT_EQ(g_menu_pos, 7);
    EXPECT_EQ(g_menu_step, 100);
}

TEST_F(MenuFrameworkTest, BitWordsAreWrittenInGroupsOfEightAndNeverPastTheBuffer)
{
    char text[64] = "S:";
    // The bits are appended after the text already there, most significant first, with a space
    // after each group of eight.
    ems_format_bits32(text, sizeof text, 0x80000001u);
    EXPECT_STREQ(text, "S:10000000 00000000 00000000 00000001");

    char small[8] = "AB";
    // With 8 bytes and 2 already used, there is room for five digits and the terminator.
    ems_format_bits32(small, sizeof small, 0xffffffffu);
    EXPECT_STREQ(small, "AB11111");

    char full[4] = {'x', 'y', 'z', 'w'};   // not terminated: left alone
    ems_format_bits32(full, sizeof full, 0);
    EXPECT_EQ(std::string(full, 4), "xyzw");
}

// A page with one confirmation, as the set-up pages have them.
uint8_t s_actions;
// Only its address is used, as the page the confirmation returns to.
void test_page() {}
void test_confirm()
{
    // g_menu_pos picks the answer: 0 is NO and 1 is YES, as the test below drives it.
    switch (menu_confirm("TEST SETUP", "ZERO", "ZERO THE", "SENSOR?")) {
    case MENU_CONFIRM_YES:
        s_actions++;
        // The return screen is set before the done box is shown, so any key in the box lands on
        // test_page.
        g_return_screen = test_page;
        g_current_screen = scr_msg_done;
        g_menu_pos = 4;
        break;
    case MENU_CONFIRM_NO:
        g_current_screen = test_page;
        g_menu_pos = 4;
        break;
    case MENU_CONFIRM_PENDING:
        break;
    }
}

TEST_F(MenuFrameworkTest, ConfirmationNoReturnsWithoutActingAndYesActsThenDoneReturnsOnAnyKey)
{
    s_actions = 0;
    g_current_screen = test_confirm;
    g_menu_pos = 0;
    g_key_event = KEY_SOFT3;   // soft keys do nothing here
    g_current_screen();
    EXPECT_EQ(g_current_screen, test_confirm);
    EXPECT_EQ(g_key_event, KEY_NONE);
    g_key_event = KEY_PUSH;
    g_current_screen();
    EXPECT_EQ(g_current_screen, test_page);
    EXPECT_EQ(s_actions, 0);
    EXPECT_EQ(g_menu_pos, 4);

    g_current_screen = test_confirm;
    g_menu_pos = 0;
    // MINUS moves the choice from NO at 0 to YES at 1.
    g_key_event = KEY_MINUS;
    g_current_screen();
    EXPECT_EQ(g_menu_pos, 1);
    g_key_event = KEY_PUSH;
    g_current_screen();
    EXPECT_EQ(s_actions, 1);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    g_current_screen();   // no key: the box stays
    EXPECT_EQ(g_current_screen, scr_msg_done);
    // Any key, here a soft key, closes the box, goes to g_return_screen and is consumed.
    g_key_event = KEY_SOFT5;
    g_current_screen();
    EXPECT_EQ(g_current_screen, test_page);
    EXPECT_EQ(g_key_event, KEY_NONE);
}

TEST_F(MenuFrameworkTest, MessageBoxWithoutAReturnScreenGoesToTheMainDisplay)
{
    ScreenFn saved = g_return_screen;
    g_return_screen = nullptr;
    g_current_screen = scr_msg_done;
    g_key_event = KEY_PUSH;
    g_current_screen();
    EXPECT_EQ(g_current_screen, scr_main_display);
    g_return_screen = saved;
}

TEST_F(MenuFrameworkTest, ConfirmationMarksTheChosenAnswerRed)
{
    g_menu_pos = 1;
    menu_confirm("T", "N", "Q1", "Q2");
    // With the cursor on 1, only the YES word is red.
    EXPECT_EQ(colours_in(150, 200, 190, 215), std::set<int>{15});    // "NO"
    EXPECT_EQ(colours_in(290, 200, 330, 215), std::set<int>{247});   // "YES"
}

TEST_F(MenuFrameworkTest, ValuesWrapOrStopAtTheirBoundsAndComeBackIntoRange)
{
    // wrapped is what menu_step_wrap gives and clamped what menu_step_clamp gives for the same
    // input.
    struct Case { int64_t value, delta, lo, hi, wrapped, clamped; };
    // Stepping past a bound wraps to the other bound itself: 295 + 10 with a top of 300 gives 80,
    // the low bound. A value already outside the range comes back in, so 2000 - 1 in 0..1200 gives
    // 1200 both ways, and -100 + 1 in -50..150 gives -50.
    const Case cases[] = {
        {295, 10, 80, 300, 80, 300},   {80, -1, 80, 300, 300, 80},   {150, 10, 80, 300, 160, 160},
        {0, -1000, 0, 99000, 99000, 0}, {99000, 10, 100, 99000, 100, 99000},
        {2000, -1, 0, 1200, 1200, 1200},   // a unit switched under the value: back inside
        {-100, 1, -50, 150, -50, -50},
    };
    for (auto c : cases) {
        EXPECT_EQ(menu_step_wrap(c.value, c.delta, c.lo, c.hi), c.wrapped) << c.value << " " << c.delta;
        EXPECT_EQ(menu_step_clamp(c.value, c.delta, c.lo, c.hi), c.clamped) << c.value << " " << c.delta;
    }
}

TEST_F(MenuFrameworkTest, ChoicesWrapBothWaysAndDamagedOnesComeBackIntoTheList)
{
    struct Case { uint8_t value, count; bool up; uint8_t result; };
    // A value beyond the list wraps to the first entry going up and to the last going down; a
    // count of zero gives 0.
    const Case cases[] = {{2, 3, true, 0}, {0, 3, false, 2}, {1, 3, true, 2}, {9, 3, true, 0},
                          {9, 3, false, 2}, {0, 0, true, 0}};
    for (auto c : cases)
        EXPECT_EQ(menu_cycle(c.value, c.count, c.up), c.result) << int(c.value) << " of " << int(c.count);
}

} // namespace
