#include "display/vfr_readouts.h"

#include "gfx/text.h"
#include "unitdata/gps.h"

void ins_gps_fix_label(int16_t x, int16_t y)
{
    if (g_gps_fix == 2)
        gfx_text(x, y, "2D", 0, 8, GFX_ALIGN_LEFT, 15);
    else if (g_gps_fix == 3)
        gfx_text(x, y, "3D", 0, 8, GFX_ALIGN_LEFT, 15);
    else
        gfx_text(x, y, "AQ", 0, 8, GFX_ALIGN_LEFT, 247);
}
