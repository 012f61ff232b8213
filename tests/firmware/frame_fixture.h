// A fresh frame buffer for drawing tests, with helpers to read it back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "gfx/draw.h"

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static uint8_t frame[GFX_PIXELS];
        g_frame_buffer = frame;
        std::memset(frame, 0, sizeof frame);
        g_clip_width = GFX_WIDTH;
        gfx_init_trig_tables();
    }

    static uint8_t at(int x, int y) { return g_frame_buffer[x + GFX_WIDTH * y]; }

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
