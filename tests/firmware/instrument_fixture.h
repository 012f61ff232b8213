// A fresh frame with the unit's factory settings and neutral instrument inputs, and checks of
// texts as the text module draws them.
#pragma once
#include <vector>

#include "display/main_display.h"
#include "gfx/text.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/settings.h"

class InstrumentTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cfg_set_defaults();
        g_main_page_index = 0;
    }
    void TearDown() override { g_main_page_index = 0; }

    static void clear() { std::memset(g_frame_buffer, 0, GFX_PIXELS); }

    // Pixels that a drawing inks on a blank frame (draw texts in a non-black colour).
    template <typename Draw>
    static std::vector<std::pair<int, int>> ink_of(Draw draw)
    {
        std::vector<uint8_t> saved(g_frame_buffer, g_frame_buffer + GFX_PIXELS);
        const int16_t x0 = g_text_x0, x1 = g_text_x1;
        clear();
        draw();
        std::vector<std::pair<int, int>> ink;
        for (int i = 0; i < GFX_PIXELS; i++)
            if (g_frame_buffer[i])
                ink.push_back({i % GFX_WIDTH, i / GFX_WIDTH});
        std::copy(saved.begin(), saved.end(), g_frame_buffer);
        g_text_x0 = x0;
        g_text_x1 = x1;
        return ink;
    }

    // True when every pixel the fixed-cell text would ink shows the colour in the frame.
    static bool shows_fixed(int x, int y, const char *text, int cell, uint8_t colour)
    {
        auto ink = ink_of([&] { gfx_text_fixed(int16_t(x), int16_t(y), text, 0, uint8_t(cell), 1); });
        return covered(ink, colour);
    }
    static bool covered(const std::vector<std::pair<int, int>> &ink, uint8_t colour)
    {
        if (ink.empty())
            return false;
        for (auto [x, y] : ink)
            if (at(x, y) != colour)
                return false;
        return true;
    }
};
