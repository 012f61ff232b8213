/*
 * Draws one of two pages of raw input readings and handles their keys, once per pass, with the
 * pending key in g_key_event. g_menu_pos picks the page: 0 shows the general sensor inputs in two
 * columns, and any other value shows the twelve thermocouple channels and the cold-junction
 * reading. The soft keys leave the menu or go back to the main menu at the ADC entry. The key
 * event is cleared before returning, so each press is handled once.
 */
#include "menus/adc_values.h"

#include <cstdio>

#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/engine.h"
#include "unitdata/sensor_inputs.h"

namespace {

constexpr uint8_t SCREENS = 2;
constexpr int16_t LEFT_X = 0;
constexpr int16_t RIGHT_X = 220;

// Formats one integer into a 32-byte buffer; snprintf cuts a longer text short instead of writing
// past it.
void value(int16_t x, int16_t y, const char *format, int v)
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    gfx_text(x, y, text, 0, 8, GFX_ALIGN_LEFT, WHITE);
}

void inputs_screen()
{
    // Each row holds its column, its menu row index (turned into pixels by menu_row_y) and the
    // value read when the table is built, so every pass shows current readings; the gaps in row
    // numbers leave blank lines between groups.
    struct Row { int16_t x; int8_t r; const char *format; int v; };
    const Row rows[] = {
        {LEFT_X, 0, "ALTITUDE: %d", g_sensor_altitude},
        {LEFT_X, 1, "AIRSPEED: %d", g_asi_adc},
        {LEFT_X, 4, "MAP: %d", g_sensor_map},
        {LEFT_X, 6, "FUEL FLOW 1: %d", g_sensor_flow1},
        {LEFT_X, 7, "FUEL FLOW 2: %d", g_sensor_flow2},
        {LEFT_X, 8, "FUEL LEVEL 1: %d", g_sensor_tank1},
        {LEFT_X, 9, "FUEL LEVEL 2: %d", g_sensor_tank2},
        {LEFT_X, 10, "FUEL PRESSURE: %d", g_sensor_fuel_press},
        {RIGHT_X, 0, "VOLTS: %d", g_volts_adc},
        {RIGHT_X, 1, "CURRENT: %d", g_sensor_current},
        {RIGHT_X, 3, "RPM 1: %d", g_sensor_rpm},
        {RIGHT_X, 4, "RPM 2: %d", g_sensor_rpm2},
        {RIGHT_X, 6, "OIL TEMPERATURE: %d", g_sensor_aux1},
        {RIGHT_X, 7, "OIL PRESSURE: %d", g_sensor_aux2},
        {RIGHT_X, 9, "AUX 1/3/CHT 1: %d", g_sensor_aux3},
        {RIGHT_X, 10, "AUX 2/4/CHT 2: %d", g_sensor_aux4},
    };
    for (const Row &row : rows)
        value(row.x, menu_row_y(row.r), row.format, row.v);
    value(LEFT_X, 96, "OAT: %d", g_oat_adc);   // the unit draws it between the rows
}

void thermocouple_screen()
{
    // Channels 0..5 fill the left column and 6..11 the right, both on rows 0..5 through ch % 6;
    // labels count from 1, so ch 7 shows as "TC CHANNEL 8" on right row 1.
    for (int ch = 0; ch < 12; ch++) {
        char text[32];
        std::snprintf(text, sizeof text, "TC CHANNEL %d: %d", ch + 1, g_sensor_tc[ch]);
        gfx_text(ch < 6 ? LEFT_X : RIGHT_X, menu_row_y(ch % 6), text, 0, 8, GFX_ALIGN_LEFT, WHITE);
    }
    // The literal is split after "\xb0" so the following C is not read as one more hex digit of
    // the escape.
    value(LEFT_X, menu_row_y(7), "CJC TEMPERATURE: %d\xb0" "C", g_cjc_temp);
}

} // namespace

void menu_adc_values()
{
    // A cursor left over from another menu can be past the last screen; it is reset to the first.
    if (g_menu_pos >= SCREENS)
        g_menu_pos = 0;
    menu_header("", "ADC VALUES");
    menu_scrollbar(g_menu_pos, SCREENS);
    if (g_menu_pos == 0)
        inputs_screen();
    else
        thermocouple_screen();
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_ADC_ENTRY);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        g_menu_pos = menu_toggle(g_menu_pos);
        break;
    default:
        break;
    }
    // Consumed here whichever branch ran, including keys this page ignores.
    g_key_event = KEY_NONE;
}
