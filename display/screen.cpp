/*
 * Storage for the pending key, the power-off flag, and the screen and pop-up pointers with their
 * timeouts.
 */
#include "display/screen.h"
#include "display/main_display.h"

uint8_t g_key_event;
uint8_t g_power_off;

ScreenFn g_current_screen = scr_main_display;
ScreenFn g_return_screen = scr_main_display;
ScreenFn g_popup_screen;
uint8_t g_popup_timeout;
ScreenFn g_popup2_screen;
uint8_t g_popup2_timeout;
