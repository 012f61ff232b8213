#include "host/core/png_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "gfx/draw.h"
#include "host/core/palette.h"

bool png_write_rgb(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb)
{
    if (rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    // Through a stream of our own: the PNG library's whole-file writer removes the file it names
    // when a write fails, and that may be a device or a link of the user's.
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    const bool written = png_image_write_to_stdio(&image, f, 0, rgb.data(), width * 3, nullptr) != 0;
    const int reason = errno;
    const bool closed = std::fclose(f) == 0;   // the buffered tail reaches the file only here
    if (!written)
        errno = reason;
    return written && closed;
}

std::vector<uint8_t> frame_rgb(const uint8_t *frame)
{
    std::vector<uint8_t> rgb(size_t(GFX_PIXELS) * 3);
    for (int i = 0; i < GFX_PIXELS; i++) {
        uint32_t c = palette_colour(frame[i]);
        rgb[size_t(i) * 3] = uint8_t(c >> 16);
        rgb[size_t(i) * 3 + 1] = uint8_t(c >> 8);
        rgb[size_t(i) * 3 + 2] = uint8_t(c);
    }
    return rgb;
}

bool png_write_frame(const std::string &path, const uint8_t *frame)
{
    return png_write_rgb(path, GFX_WIDTH, GFX_HEIGHT, frame_rgb(frame));
}

bool png_read_rgb(const std::string &path, int &width, int &height, std::vector<uint8_t> &rgb, std::string &why)
{
    // Read whole first: the PNG library reports a folder or an unreadable file only as "Read
    // Error", where the system says why.
    std::vector<uint8_t> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f) {
        uint8_t chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (!f || std::ferror(f)) {
        why = std::strerror(errno);
        if (f)
            std::fclose(f);
        return false;
    }
    std::fclose(f);
    if (bytes.empty()) {
        why = "empty file";
        return false;
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        why = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
