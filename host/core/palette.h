// The unit's colour palette: 255 colours 0x00RRGGBB for the pixel values 0..254.
// Pixel value 255 has no colour and shows black, like every black pixel.
#pragma once
#include <array>
#include <cstdint>

constexpr int PALETTE_COLOURS = 255;
extern const std::array<uint32_t, PALETTE_COLOURS> g_palette;

// Colour of any pixel value, black for 255.
inline uint32_t palette_colour(uint8_t index)
{
    return index < PALETTE_COLOURS ? g_palette[index] : 0;
}

// RGBA bytes in memory order (R, G, B, A=0xFF) for every pixel value, for texture upload.
extern const std::array<uint32_t, 256> g_palette_rgba;
