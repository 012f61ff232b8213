/*
 * Checks the unit's colour table: sampled indices of g_palette hold the expected 0xRRGGBB values
 * across each band, and index 255, which has no colour, reads as 0 and as opaque black in the RGBA
 * table.
 */
#include <gtest/gtest.h>

#include "host/core/palette.h"

TEST(Palette, RowsHoldTheUnitsColours)
{
    struct Case { int index; uint32_t colour; };
    const Case cases[] = {
        {0, 0x000000}, {1, 0xa52a2a}, {7, 0x555555}, {15, 0xffffff},       // basic set
        {16, 0x000080}, {17, 0x0000ff}, {18, 0x004000}, {30, 0x140000},    // cube, red outermost
        {222, 0xffff00}, {223, 0xffff80},                                  // cube ends before white
        {224, 0x202020}, {237, 0xf0f0f0},                                  // greys
        {238, 0xc89696}, {245, 0xfcfdfd},                                  // light pinks
        {246, 0x0000ff}, {247, 0xff0000}, {248, 0xff00ff}, {249, 0xffff00},
        {250, 0xc0c0c0}, {251, 0x00ffff}, {252, 0x00ff00}, {253, 0x8b4513}, {254, 0x008000},
    };
    // Each failure names its index, so a wrong band shows which row broke.
    for (auto c : cases)
        EXPECT_EQ(g_palette[size_t(c.index)], c.colour) << "index " << c.index;
}

TEST(Palette, IndexWithoutColourShowsBlack)
{
    EXPECT_EQ(palette_colour(255), 0u);
    // Alpha sits in the top byte, so an index without a colour still shows opaque black rather
    // than transparent.
    EXPECT_EQ(g_palette_rgba[255], 0xff000000u);
    EXPECT_EQ(g_palette_rgba[247], 0xff0000ffu);   // red in memory order R, G, B, A
}
