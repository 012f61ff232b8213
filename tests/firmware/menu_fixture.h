// A set-up page under test: factory settings, the menu cursor on the first row, no key waiting.
#pragma once
#include <gtest/gtest.h>

#include "display/screen.h"
#include "menus/menu_framework.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/settings.h"

class MenuTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        cfg_calibration_defaults();
        g_menu_pos = 0;
        g_menu_top = 0;
        g_menu_edit = 0;
        g_menu_step = 1;
        g_key_event = KEY_NONE;
        g_return_screen = nullptr;
    }
    // Settings a page changed must not leak into the next test.
    void TearDown() override
    {
        cfg_set_defaults();
        cfg_calibration_defaults();
    }

    // The page on screen gets the key; every page takes the key it is given.
    static void press(uint8_t key)
    {
        g_key_event = key;
        g_current_screen();
        EXPECT_EQ(g_key_event, KEY_NONE);
    }

    // The page on screen with the cursor on `row`, in edit mode or not.
    static void open(ScreenFn page, uint8_t row, uint8_t edit = 0)
    {
        g_current_screen = page;
        g_menu_pos = row;
        g_menu_edit = edit;
    }

    // One turn of the knob on `row` in edit mode.
    static void turn(ScreenFn page, uint8_t row, uint8_t key)
    {
        open(page, row, 1);
        press(key);
        g_menu_edit = 0;
    }
    // The same on the page on screen.
    static void edit(uint8_t row, uint8_t key) { turn(g_current_screen, row, key); }
};
