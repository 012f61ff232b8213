/*
 * Drives the EMS SETUP menu through the MenuTest fixture's press() and checks where the cursor,
 * bracket and screen end up. Each test starts on menu_ems_setup with the remote engine unit and
 * the alternate aux input off and an empty engine-data record. TearDown clears the same state for
 * later tests. Cursor positions 0 to 11 span two pages, and sub-pages opened from the menu start
 * fresh and return to the entry that opened them. The engine-data page is crossed out unless both
 * g_kova_on and g_aux_alt_input are set.
 */
#include <cstring>
#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/channel_setup.h"
#include "menus/egt_cht_map_setup.h"
#include "menus/ems_setup.h"
#include "menus/fuel_setup.h"
#include "menus/main_menu.h"
#include "menus/menu_framework.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

class EmsSetupTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_current_screen = menu_ems_setup;
        g_kova_on = 0;
        g_aux_alt_input = 0;
        g_engine_data = EngineDataRecord{};
    }

    void TearDown() override
    {
        MenuTest::TearDown();
        g_aux_alt_input = 0;
        g_kova_on = 0;
        g_engine_data = EngineDataRecord{};
    }

    // Copies the whole frame buffer so two renderings can be compared pixel by pixel.
    static std::vector<uint8_t> frame() { return {g_frame_buffer, g_frame_buffer + GFX_PIXELS}; }
};

TEST_F(EmsSetupTest, KnobAndPageKeyMoveTheCursorOverBothPages)
{
    struct Case { uint8_t from, key, to; };
    // The twelve entries wrap at both ends. SOFT5 flips pages: it lands on entry 8 from anywhere
    // on the first page (0 to 7) and on entry 7 from the second. SOFT3 and SOFT4 move nothing.
    const Case cases[] = {
        {11, KEY_PLUS, 0}, {0, KEY_MINUS, 11}, {7, KEY_PLUS, 8}, {8, KEY_MINUS, 7},
        {3, KEY_SOFT5, 8}, {0, KEY_SOFT5, 8}, {10, KEY_SOFT5, 7}, {8, KEY_SOFT5, 7},
        {5, KEY_SOFT3, 5}, {5, KEY_SOFT4, 5},
    };
    for (auto c : cases) {
        // Set again each case so one failing case cannot leave the rest on another screen.
        g_current_screen = menu_ems_setup;
        g_menu_pos = c.from;
        press(c.key);
        EXPECT_EQ(g_menu_pos, c.to) << "entry " << int(c.from) << " key " << int(c.key);
        EXPECT_EQ(g_current_screen, menu_ems_setup);
    }
}

TEST_F(EmsSetupTest, BracketSitsOnTheCursorsCellOfItsPage)
{
    struct Case { uint8_t entry; int x, y; };
    // The cases fit cells 128 pixels wide and 100 high, four to a row. Entry 7 is row 1, column 3,
    // at (2 + 384, 48 + 100). Entry 10 is column 2 of the second page, and entry 8 takes the same
    // top-left cell as entry 0.
    const Case cases[] = {{0, 2, 48}, {7, 384 + 2, 148}, {10, 256 + 2, 48}, {8, 2, 48}};
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_menu_pos = c.entry;
        menu_ems_setup();
        // The bracket's corner, and a pixel 12 to the right and one row lower, must both be red.
        EXPECT_EQ(at(c.x, c.y), 247) << int(c.entry);
        EXPECT_EQ(at(c.x + 12, c.y + 1), 247) << int(c.entry);
    }
}

TEST_F(EmsSetupTest, BackReturnsToTheMainMenuOnEmsSetupAndExitToTheMainDisplay)
{
    // BACK lands on the main menu's entry 4 with step 1, whatever position and step were set here.
    g_menu_pos = 6;
    g_menu_step = 10;
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_main);
    EXPECT_EQ(g_menu_pos, 4);
    EXPECT_EQ(g_menu_step, 1);

    press(KEY_PUSH);   // the main menu's EMS entry opens EMS SETUP on its first entry
    EXPECT_EQ(g_current_screen, menu_ems_setup);
    EXPECT_EQ(g_menu_pos, 0);

    // EXIT changes only the screen; the cursor value is kept.
    g_menu_pos = 9;
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
    EXPECT_EQ(g_menu_pos, 9);
}

TEST_F(EmsSetupTest, OpenedPagesStartFreshAndComeBackToTheirEntry)
{
    struct Case { uint8_t entry; ScreenFn page; };
    const Case cases[] = {{EMS_ENTRY_EGT, menu_egt_setup}, {EMS_ENTRY_CHT, menu_cht_setup},
                          {EMS_ENTRY_FUEL, menu_fuel_setup}, {EMS_ENTRY_MAP, menu_map_setup},
                          {EMS_ENTRY_ROTAX, menu_rotax912is_data}};
    for (auto c : cases) {
        g_current_screen = menu_ems_setup;
        g_menu_pos = c.entry;
        // All four are set away from their start values, so the checks below prove the opened page
        // resets each one.
        g_menu_top = 2;
        g_menu_step = 100;
        g_menu_edit = 1;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, c.page) << int(c.entry);
        EXPECT_EQ(g_menu_pos, 0);
        EXPECT_EQ(g_menu_top, 0);
        EXPECT_EQ(g_menu_step, 1);
        EXPECT_EQ(g_menu_edit, 0);

        // BACK returns to the entry that opened the page, out of edit mode.
        press(KEY_SOFT2);
        EXPECT_EQ(g_current_screen, menu_ems_setup) << int(c.entry);
        EXPECT_EQ(g_menu_pos, c.entry);
        EXPECT_EQ(g_menu_edit, 0);
    }
}

TEST_F(EmsSetupTest, ChannelEntriesOpenTheirPageOnTheirOwnSlot)
{
    for (uint8_t slot = 0; slot < AUX_SLOTS; slot++) {
        g_current_screen = menu_ems_setup;
        // Each aux slot's entry follows EMS_ENTRY_OIL_TEMP in slot order. Opening it points the
        // three channel pointers at that slot's pressure, temperature and current settings.
        g_menu_pos = uint8_t(EMS_ENTRY_OIL_TEMP + slot);
        g_menu_step = 10;
        press(KEY_PUSH);
        EXPECT_EQ(g_current_screen, menu_channel_setup);
        EXPECT_EQ(g_menu_pos, 0);
        EXPECT_EQ(g_menu_step, 1);
        EXPECT_EQ(g_cur_aux_slot, slot);
        EXPECT_EQ(g_cur_pressure_channel, &g_settings.aux_pressure[slot]);
        EXPECT_EQ(g_cur_temp_channel, &g_settings.aux_temperature[slot]);
        EXPECT_EQ(g_cur_current_channel, &g_settings.aux_current[slot]);
    }
    g_current_screen = menu_ems_setup;
    // The current entry opens its own page and points at the single current setting instead of an
    // aux slot.
    g_menu_pos = EMS_ENTRY_CURRENT;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_current_setup);
    EXPECT_EQ(g_cur_current_channel, &g_settings.current);
}

TEST_F(EmsSetupTest, CoolantInputRenamesTheFirstAnalogEntry)
{
    // Position 8 shows the second page, whose first cell is the analog entry. Only pixels with x
    // below 128 and y from 100 to 134 may change when the coolant input is on.
    g_menu_pos = 8;
    menu_ems_setup();
    auto analog = frame();
    g_aux_alt_input = 1;
    menu_ems_setup();
    auto coolant = frame();
    bool label_differs = false, elsewhere_differs = false;
    for (int i = 0; i < GFX_PIXELS; i++) {
        if (analog[i] == coolant[i])
            continue;
        int x = i % GFX_WIDTH, y = i / GFX_WIDTH;
        (x < 128 && y >= 100 && y < 135 ? label_differs : elsewhere_differs) = true;
    }
    EXPECT_TRUE(label_differs);
    EXPECT_FALSE(elsewhere_differs);
}

TEST_F(EmsSetupTest, EngineDataPageIsCrossedOutWithoutAnEngineControlUnit)
{
    struct Case { uint8_t kova, alt_input; bool crossed; };
    // Only the last case, with both the remote unit and the alternate input on, leaves the page
    // uncrossed.
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, false}};
    for (auto c : cases) {
        g_kova_on = c.kova;
        g_aux_alt_input = c.alt_input;
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        menu_rotax912is_data();
        // Both lines pass the page's middle; the first also starts at (50, 50).
        EXPECT_EQ(at(50, 50) == 247, c.crossed) << int(c.kova) << int(c.alt_input);
        EXPECT_EQ(at(429, 50) == 247, c.crossed) << int(c.kova) << int(c.alt_input);
    }
}

TEST_F(EmsSetupTest, EngineDataPageIgnoresEveryKeyButExitAndBack)
{
    g_current_screen = menu_rotax912is_data;
    // None of these keys leaves the page; SOFT1 then exits to the main display.
    for (uint8_t key : {KEY_SOFT3, KEY_SOFT4, KEY_SOFT5, KEY_PUSH, KEY_PLUS, KEY_MINUS}) {
        press(key);
        EXPECT_EQ(g_current_screen, menu_rotax912is_data) << int(key);
    }
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

} // namespace
