/*
 * Tests of menu_main, the main menu's 17 entries laid out in pages of 8 cells. They cover knob and
 * page-key moves of g_menu_pos, opening an entry and returning with BACK, and leaving to the main
 * display from the menu or from an entry's page. They also cover where the bracket cursor is drawn
 * and how an out-of-range cursor is recovered. Each key goes through press from MenuTest.
 */
#include "display/main_display.h"
#include "display/screen.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"

namespace {

class MainMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_current_screen = menu_main;
    }
};

TEST_F(MainMenuTest, KnobAndPageKeysMoveOverTheSeventeenEntries)
{
    struct Case { uint8_t from, key, to; };
    // The knob wraps at both ends. KEY_SOFT4 goes to the last cell of the previous page, so 10
    // gives 7 and 3 wraps to 16. KEY_SOFT5 goes to the first cell of the next page, so 3 gives 8
    // and 16 wraps to 0. Keys 2 and 3 do not move the cursor.
    const Case cases[] = {
        {0, KEY_MINUS, 16}, {16, KEY_PLUS, 0}, {7, KEY_PLUS, 8}, {8, KEY_MINUS, 7},
        {10, KEY_SOFT4, 7}, {10, KEY_SOFT5, 16}, {3, KEY_SOFT4, 16}, {3, KEY_SOFT5, 8},
        {16, KEY_SOFT4, 15}, {16, KEY_SOFT5, 0}, {5, KEY_SOFT2, 5}, {5, KEY_SOFT3, 5},
    };
    for (auto c : cases) {
        g_current_screen = menu_main;
        g_menu_pos = c.from;
        press(c.key);
        EXPECT_EQ(g_menu_pos, c.to) << "entry " << int(c.from) << " key " << int(c.key);
        EXPECT_EQ(g_current_screen, menu_main);
        EXPECT_EQ(g_key_event, KEY_NONE);
    }
}

TEST_F(MainMenuTest, ChoosingAnEntryOpensItsPageOnTheFirstRowAtStepOne)
{
    // Non-default values, so the reset on opening an entry shows; position 14 must come back after
    // BACK.
    g_menu_pos = 14;
    g_menu_step = 100;
    g_menu_edit = 1;
    g_menu_top = 3;
    press(KEY_PUSH);
    EXPECT_NE(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(g_menu_step, 1);
    EXPECT_EQ(g_menu_edit, 0);
    EXPECT_EQ(g_menu_top, 0);

    press(KEY_SOFT2);   // BACK
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, 14);
}

TEST_F(MainMenuTest, ExitFromTheMenuAndFromAnAreaPageShowsTheMainDisplay)
{
    g_menu_pos = 2;
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);

    g_current_screen = menu_main;
    g_menu_pos = 9;
    // This opens entry 9's page; EXIT there goes straight to the main display, not back to the
    // menu.
    press(KEY_PUSH);
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

TEST_F(MainMenuTest, BracketSitsOnTheCursorsCell)
{
    struct Case { uint8_t entry; int x, y; };
    // Top-left corner of the bracket: cell 0 of page 3, cell 7 and cell 2.
    const Case cases[] = {{16, 2, 48}, {7, 384 + 2, 148}, {10, 256 + 2, 48}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_menu_pos = c.entry;
        menu_main();
        EXPECT_EQ(at(c.x, c.y), 247) << int(c.entry);
        EXPECT_EQ(at(c.x + 12, c.y + 1), 247) << int(c.entry);
    }
}

TEST_F(MainMenuTest, CursorLeftPastTheEntriesStartsAgainAtTheFirst)
{
    // 200 is far past entry 16, and drawing the menu puts the cursor back on entry 0.
    g_menu_pos = 200;
    menu_main();
    EXPECT_EQ(g_menu_pos, 0);
}

} // namespace
