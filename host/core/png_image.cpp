#include "host/core/png_image.h"

#include <cstdio>
#include <png.h>

#include "gfx/draw.h"
#include "host/core/palette.h"

bool png_write_rgb(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb)
{
    if (rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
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

bool png_read_rgb(const std::string &path, int &width, int &height, std::vector<uint8_t> &rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}
