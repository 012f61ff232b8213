#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/draw.h"

uint8_t g_main_page_index;
uint8_t g_quick_menu_rows;
uint8_t g_vfr_panel;

void scr_main_display()
{
    gfx_clear_screen();
}
