// A fresh frame buffer for drawing tests, with helpers to read it back. It goes on top of any
// fixture: FreshFrameTest<EngineTest> draws the engine pages from a quiet engine state.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "gfx/draw.h"
#include "gfx/text.h"

template <class Base>
class FreshFrameTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        static uint8_t frame[GFX_PIXELS];
        g_frame_buffer = frame;
        std::memset(frame, 0, sizeof frame);
        g_clip_width = GFX_WIDTH;
        gfx_init_trig_tables();
    }

    static uint8_t at(int x, int y) { return g_frame_buffer[x + GFX_WIDTH * y]; }

    // Pixels of a colour inside a rectangle, corners included.
    static int count(int x0, int y0, int x1, int y1, uint8_t colour)
    {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                n += at(x, y) == colour;
        return n;
    }

    // True when the frame shows `text` as gfx_text would draw it: every pixel of its glyphs in
    // `colour`. The extents of the last text drawn stay as they were.
    static bool shows_text(int16_t x, int16_t y, const char *text, uint8_t font, uint8_t align, uint8_t colour)
    {
        static uint8_t scratch[GFX_PIXELS];
        std::memset(scratch, 0, sizeof scratch);
        uint8_t *frame = g_frame_buffer;
        const int16_t x0 = g_text_x0, x1 = g_text_x1;
        g_frame_buffer = scratch;
        gfx_text(x, y, text, 0, font, align, 1);
        g_frame_buffer = frame;
        g_text_x0 = x0;
        g_text_x1 = x1;
        bool any = false;
        for (int i = 0; i < GFX_PIXELS; i++) {
            if (!scratch[i])
                continue;
            any = true;
            if (frame[i] != colour)
                return false;
        }
        return any;
    }

    // Every lit pixel as (x, y).
    static std::set<std::pair<int, int>> lit()
    {
        std::set<std::pair<int, int>> s;
        for (int i = 0; i < GFX_PIXELS; i++)
            if (g_frame_buffer[i])
                s.insert({i % GFX_WIDTH, i / GFX_WIDTH});
        return s;
    }
};

using FrameTest = FreshFrameTest<::testing::Test>;
