// MIF files for the tools: run-length encoding of palette indices and a well-formedness check.
// The unit's own decoders are in gfx/mif.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int MIF_MAX_WIDTH = 480;
constexpr int MIF_MAX_HEIGHT = 272;
constexpr int MIF_MAX_PACKET = 127;

// Header and packets of an image of width x height palette indices (row-major). Packets never
// cross a row's end; three or more equal pixels become a run.
std::vector<uint8_t> mif_encode(int width, int height, const std::vector<uint8_t> &pixels);

// Empty when `mif` is a complete image within 1..480 x 1..272 whose packets end exactly at the
// last row; otherwise what is wrong with it.
std::string mif_check(const std::vector<uint8_t> &mif);
