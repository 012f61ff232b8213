// libFuzzer target: any bytes as a card image file, and as an image held in memory. The decoders
// must stop at the end of what they are given, and draw only inside their layers.
#include <cstdint>
#include <cstdio>

#include "gfx/draw.h"
#include "gfx/mif.h"
#include "unitdata/hal.h"

namespace {

const uint8_t *s_data;
size_t s_size;

FILE *open_input(const char *, const char *)
{
    return s_size ? fmemopen(const_cast<uint8_t *>(s_data), s_size, "rb") : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static uint8_t frame[GFX_PIXELS];
    g_frame_buffer = frame;
    g_hal_host.card_open = open_input;
    s_data = data;
    s_size = size;
    const int16_t places[][2] = {{0, 0}, {-100, -50}, {400, 200}};
    for (auto &p : places) {
        gfx_load_mif_background(p[0], p[1], "SDCARD\\FUZZ.MIF");
        gfx_draw_mif(p[0], p[1], MifImage{data, uint32_t(size)});
    }
    return 0;
}
