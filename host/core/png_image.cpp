#include "host/core/png_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <png.h>

#include "common/output_files.h"
#include "gfx/draw.h"
#include "host/core/palette.h"

bool png_write_rgb(int fd, int width, int height, const std::vector<uint8_t> &rgb)
{
    if (rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Made in memory, then written by the descriptor's owner: the PNG library's whole-file writer
    // removes the file it names when a write fails, and that may be a device or a link of the
    // user's. The bound is never all touched: only what the compressed picture fills.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::unique_ptr<uint8_t[]> png(new (std::nothrow) uint8_t[size]);
    if (!png) {
        errno = ENOMEM;
        return false;
    }
    errno = 0;
    if (!png_image_write_to_memory(&image, png.get(), &size, 0, rgb.data(), width * 3, nullptr))
        return false;
    return write_bytes(fd, png.get(), size);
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

bool png_write_frame(int fd, const uint8_t *frame)
{
    return png_write_rgb(fd, GFX_WIDTH, GFX_HEIGHT, frame_rgb(frame));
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
