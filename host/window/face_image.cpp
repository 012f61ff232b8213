#include "host/window/face_image.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QFile>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through this hook; jump back instead of exiting the program.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void on_jpeg_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}

// Decodes into the caller's buffer: nothing local to this function changes between setjmp and
// a jump back, so the jump leaves no object half-built.
bool decode_rgb(const QByteArray &data, std::vector<uint8_t> &rgb, int &width, int &height)
{
    jpeg_decompress_struct cinfo {};
    JpegError err {};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = on_jpeg_error;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    rgb.resize(size_t(width) * size_t(height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &rgb[size_t(cinfo.output_scanline) * size_t(width) * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

QImage face_image_load()
{
    Q_INIT_RESOURCE(face);   // the picture lives in a static library, which the linker may skip
    QFile file(":/face.jpg");
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (!decode_rgb(file.readAll(), rgb, width, height))
        return QImage();
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; y++)
        std::memcpy(image.scanLine(y), &rgb[size_t(y) * size_t(width) * 3], size_t(width) * 3);
    return image;
}
