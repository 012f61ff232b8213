#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/draw.h"

void scr_main_display()
{
    gfx_clear_screen();
}
