// PNG files of frames: the frame buffer written through the palette, and PNGs read back as RGB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 480 x 272 frame of palette indices as RGB bytes.
std::vector<uint8_t> frame_rgb(const uint8_t *frame);

// Writes a 480 x 272 frame of palette indices as an RGB PNG into the open descriptor `fd`, at its
// offset: the descriptor an Output is handed (common/output_files.h), so that a failed write
// leaves the user's file as it was. Returns false on failure, with errno where the system gave a
// reason.
bool png_write_frame(int fd, const uint8_t *frame);

// Writes any RGB image (3 bytes a pixel, row-major), as png_write_frame does.
bool png_write_rgb(int fd, int width, int height, const std::vector<uint8_t> &rgb);

// Reads a PNG as 8-bit RGB. Returns false when the file is missing or not a PNG, with the
// system's or the PNG library's reason in `why`.
bool png_read_rgb(const std::string &path, int &width, int &height, std::vector<uint8_t> &rgb, std::string &why);
