/*
 * Fuel popups: manual level entry for each tank, and the fuel totals window. Opening an entry
 * loads the tank's level into three digit slots in g_code_digits and sets g_popup_screen to that
 * tank's window function. The window function redraws itself, acts on g_key_event and then clears
 * it. Storing converts the entry into pulses in the tank's remaining count. After tank 1, tank 2's
 * entry opens next when tank 2 is calculated; otherwise the popup closes by setting
 * g_popup_timeout to 0.
 */
#include "display/fuel_popups.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "display/popups.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

// The value composed from the digits, in the unit the tank level is kept in.
int32_t g_fuel_entry1, g_fuel_entry2;

namespace {

// Written into g_popup_timeout on every draw; EXIT and a store set it to 0 instead.
constexpr uint8_t OPEN_TIME = 10;
constexpr int ENTRY_DIGITS = 3;
constexpr uint16_t ENTRY_MAX = 999;
constexpr int16_t DIGIT_Y = 150;

// The reference members point at one tank's globals, so assigning through a copy of Tank, as
// t.entry and t.remaining are, changes those globals.
struct Tank {
    const char *title;
    const char *prompt;
    int32_t &entry;
    uint16_t &level;
    int32_t &remaining;
    uint16_t size;
    uint16_t kfactor;
    ScreenFn window;
};

Tank tank(int n)
{
    const SettingsRecord &s = g_settings;
    // Any n other than 1 gives tank 2.
    if (n == 1)
        return {"TANK 1", "ENTER YOUR FUEL LEVEL 1", g_fuel_entry1, g_tank1_level, g_fuel_remaining1,
                s.tank1_size, s.flow1_kfactor, pop_fuel_level_tank1};
    return {"TANK 2", "ENTER YOUR FUEL LEVEL 2", g_fuel_entry2, g_tank2_level, g_fuel_remaining2,
            s.tank2_size, s.flow2_kfactor, pop_fuel_level_tank2};
}

int32_t entry_from_digits()
{
    // The digits are hundreds, tens and units: 1, 2, 5 give 125.
    return 100 * g_code_digits[0] + 10 * g_code_digits[1] + g_code_digits[2];
}

void level_open(int n)
{
    Tank t = tank(n);
    g_menu_pos = 0;
    // three digits hold the level; a level beyond them opens at the largest they show
    unsigned level = t.level > ENTRY_MAX ? ENTRY_MAX : t.level;
    uint8_t *d = g_code_digits;
    d[0] = uint8_t(level / 100);
    d[1] = uint8_t(level / 10 % 10);
    d[2] = uint8_t(level % 10);
    t.entry = entry_from_digits();
    g_popup_screen = t.window;
}

void draw_digit(int16_t x, int i, uint8_t align)
{
    // The modulo keeps the character a digit even if a slot holds 10 or more.
    char text[2] = {char('0' + g_code_digits[i] % 10), 0};
    gfx_text(x, DIGIT_Y, text, 0, 16, align, g_menu_pos == i ? RED : WHITE);
}

// Levels in tenths (gallons, or litres with litre resolution) are entered with their decimal
// point, so that the entry is in the unit the level is kept in.
void draw_entry()
{
    const bool tenths = ems_fuel_in_tenths();
    const char *unit = ems_fuel_in_gallons() ? "G" : "L";
    if (tenths) {
        // With tenths the point falls after the second digit, so an entry of 125 reads "12.5";
        // without it the entry reads "125".
        draw_digit(204, 0, GFX_ALIGN_LEFT);
        draw_digit(230, 1, GFX_ALIGN_CENTRE);
        gfx_text(243, DIGIT_Y, ".", 0, 16, GFX_ALIGN_CENTRE, WHITE);
    } else {
        draw_digit(214, 0, GFX_ALIGN_LEFT);
        draw_digit(240, 1, GFX_ALIGN_CENTRE);
    }
    draw_digit(250, 2, GFX_ALIGN_LEFT);
    gfx_text(280, 157, unit, 0, 12, GFX_ALIGN_LEFT, WHITE);
}

// The entry, at most the tank's size, becomes the calculated contents in sender pulses.
void level_store(int n)
{
    Tank t = tank(n);
    // The entry is capped at the tank size, which FULL also sets. The product is taken in 64 bits
    // and then clamped to 0..INT32_MAX; with a scale of 100 an entry of 125 in tenths gives 1250
    // pulses.
    if (t.entry > t.size)
        t.entry = t.size;
    int64_t pulses = int64_t(ems_fuel_volume_scale(t.kfactor)) * t.entry;
    if (ems_fuel_in_tenths())
        pulses /= 10;
    t.remaining = pulses > INT32_MAX ? INT32_MAX : pulses < 0 ? 0 : int32_t(pulses);
    hal_fuel_changed();
    if (n == 1 && g_settings.tank2_mode == TANK_CALCULATED)
        pop_fuel_level_tank2_open();
    else
        g_popup_timeout = 0;
}

void level_window(int n)
{
    Tank t = tank(n);
    menu_softkeys5(t.title, "EXIT", "FULL", "", "", "");
    g_popup_timeout = OPEN_TIME;
    gfx_fill_rect(125, 80, 355, 190, BLACK);
    gfx_draw_rect(125, 80, 355, 190, WHITE);
    gfx_text(240, 85, "USE THE ROTARY", 0, 8, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 105, "CONTROL TO MANUALLY", 0, 8, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 125, t.prompt, 0, 8, GFX_ALIGN_CENTRE, WHITE);
    // Keeps the selected digit within 0..2.
    if (g_menu_pos >= ENTRY_DIGITS)
        g_menu_pos = 0;
    draw_entry();

    uint8_t *d = g_code_digits;
    // Keys are handled after drawing, so a change appears on the next refresh. PUSH moves to the
    // next digit and PLUS or MINUS cycle the selected digit through 0..9.
    switch (g_key_event) {
    case KEY_PUSH:
        g_menu_pos = menu_cycle(g_menu_pos, ENTRY_DIGITS, true);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        d[g_menu_pos] = menu_cycle(d[g_menu_pos], 10, g_key_event == KEY_PLUS);
        t.entry = entry_from_digits();
        break;
    case KEY_SOFT2:
        t.entry = t.size;
        level_store(n);
        break;
    case KEY_SOFT1:
        level_store(n);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

// Used fuel in the tank level's unit; a K-factor of 0 counts nothing.
int32_t quantity(int32_t used, uint16_t kfactor)
{
    // Integer division, so with a scale of 100, 12345 pulses give 123, shown as "12.3 G" in
    // gallons.
    int32_t scale = ems_fuel_volume_scale(kfactor);
    return scale > 0 ? used / scale : 0;
}

void format_quantity(char *text, size_t size, int32_t q)
{
    // Gallons, and litres at litre resolution, are kept in tenths; otherwise whole litres show.
    if (ems_fuel_in_gallons())
        snprintf(text, size, "%.1f G", q * 0.1);
    else if (g_settings.tank_litre_resolution != 0)
        snprintf(text, size, "%.1f L", q * 0.1);
    else
        snprintf(text, size, "%ld L", long(q));
}

void total_line(int16_t y, const char *label, int32_t q)
{
    char text[24];
    format_quantity(text, sizeof text, q);
    gfx_text(150, y, label, 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
    gfx_text(220, int16_t(y - 13), text, 0, 16, GFX_ALIGN_LEFT, WHITE);
}

bool type_in(uint8_t type, std::initializer_list<uint8_t> types)
{
    for (uint8_t t : types)
        if (t == type)
            return true;
    return false;
}

} // namespace

void pop_fuel_level_tank1_open()
{
    level_open(1);
}

void pop_fuel_level_tank2_open()
{
    level_open(2);
}

void pop_fuel_level_tank1()
{
    level_window(1);
}

void pop_fuel_level_tank2()
{
    level_window(2);
}

void pop_fuel_totals()
{
    const SettingsRecord &s = g_settings;
    const uint8_t type = g_fuel_system_type;
    const bool flow1 = s.flow1_on == 1, flow2 = s.flow2_on == 1;
    menu_softkeys5("FUEL TOTALS", "EXIT", "RESET", "", "", "");
    g_popup_timeout = OPEN_TIME;
    // Only types 7 and 10 show two separate totals, and the box grows to row 182 for the second
    // line.
    const bool two_totals = type == 7 || type == 10;
    const int16_t bottom = two_totals ? 182 : 155;
    gfx_fill_rect(141, 81, 341, int16_t(bottom + 1), BLACK);
    gfx_draw_rect(140, 80, 340, bottom, WHITE);
    gfx_text(240, 90, "FUEL TOTALS", 0, 10, GFX_ALIGN_CENTRE, RED);

    const int32_t q1 = quantity(g_fuel_used1, s.flow1_kfactor);
    const int32_t q2 = quantity(g_fuel_used2, s.flow2_kfactor);
    int16_t y = 127;
    // For types 8, 12, 13, and 11 with both flows, a single total combines the senders: with q1
    // 500 and q2 120, flow_mode 1 shows 380, otherwise 620. The 30 px step puts a second line
    // below.
    if (type_in(type, {0, 5, 7, 8, 10, 11, 12, 13}) || (type == 14 && flow1)) {
        // a return-line sender takes back what the feed sender counted
        if (type == 8 || (type == 11 && flow1 && flow2) || type == 12 || type == 13)
            total_line(y, "TOTAL:", s.flow_mode == 1 ? q1 - q2 : q1 + q2);
        else
            total_line(y, two_totals ? "TOTAL 1:" : "TOTAL:", q1);
        y = int16_t(y + 30);
    }
    if (type_in(type, {1, 6, 7, 10}) || (type == 14 && flow2))
        total_line(y, two_totals ? "TOTAL 2:" : "TOTAL:", q2);

    // EXIT closes the popup. RESET zeroes both used counts and their displayed copies but leaves
    // the popup open.
    if (g_key_event == KEY_SOFT1) {
        g_popup_timeout = 0;
    } else if (g_key_event == KEY_SOFT2) {
        g_fuel_used1 = 0;
        g_fuel_used2 = 0;
        g_fuel_used1_disp = 0;
        g_fuel_used2_disp = 0;
        hal_fuel_changed();
    }
    g_key_event = KEY_NONE;
}
