/*
 * Draws the EMS SETUP picture menu of twelve entries, eight on page 1 and four on page 2, turns
 * key events into cursor moves and page opens, and shows the ROTAX 912iS engine data page. One
 * table gives each entry's text, picture and page, and both drawing and opening index it by the
 * cursor g_menu_pos. Opening an oil or analog entry first points the shared g_cur_* channel
 * pointers at that auxiliary slot's settings, and the CURRENT entry points the current pointer at
 * the main current record, because the pages they open edit whatever those pointers name. Each
 * screen function runs once per frame and consumes g_key_event by clearing it.
 */
#include "menus/ems_setup.h"

#include <cstdio>

#include "display/flight_boxes.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/channel_setup.h"
#include "menus/egt_cht_map_setup.h"
#include "menus/fuel_setup.h"
#include "menus/menu_framework.h"
#include "menus/menu_images.h"
#include "menus/rpm_setup.h"
#include "unitdata/aux_inputs.h"
#include "unitdata/engine.h"
#include "unitdata/unit_state.h"

// Zero-initialised as a global, so until an entry is opened the slot and the pressure and
// temperature pointers name slot 0, while the current pointer names the main current record.
uint8_t g_cur_aux_slot;
PressureChannelSettings *g_cur_pressure_channel = &g_settings.aux_pressure[0];
TempChannelSettings *g_cur_temp_channel = &g_settings.aux_temperature[0];
CurrentChannelSettings *g_cur_current_channel = &g_settings.current;

namespace {

// Twelve entries over pages of eight: page 1 holds entries 0..7 and page 2 holds entries 8..11.
constexpr uint8_t ENTRIES_PER_PAGE = 8;
constexpr uint8_t MAIN_MENU_EMS_ENTRY = 4;

// How an entry's picture is drawn: either as the bitmap in its icon field, or as one of three
// pictures drawn in code at fixed spots.
enum Picture : uint8_t { PIC_ICON, PIC_EGT_PROBE, PIC_CHT_PROBE, PIC_ROTAX };

struct EmsEntry {
    const char *upper;
    const char *lower;
    Picture picture;
    const MifImage *icon;   // PIC_ICON only
    ScreenFn page;
};

// The order must match EmsSetupEntry, since entries are looked up by that value and the channel
// entries map to slots by their distance from EMS_ENTRY_FIRST_CHANNEL.
const EmsEntry kEntries[EMS_SETUP_ENTRIES] = {
    {"RPM 1", "SETUP", PIC_ICON, &g_icon_rpm_mif, menu_rpm1_setup},
    {"RPM 2", "SETUP", PIC_ICON, &g_icon_rpm_mif, menu_rpm2_setup},
    {"EGT", "SETUP", PIC_EGT_PROBE, nullptr, menu_egt_setup},
    {"CHT", "SETUP", PIC_CHT_PROBE, nullptr, menu_cht_setup},
    {"FUEL", "SETUP", PIC_ICON, &g_icon_fuel_mif, menu_fuel_setup},
    {"MANIFOLD", "PRESSURE", PIC_ICON, &g_icon_manifold_mif, menu_map_setup},
    {"OIL", "TEMP", PIC_ICON, &g_icon_gauge_mif, menu_channel_setup},
    {"OIL", "PRESSURE", PIC_ICON, &g_icon_gauge_mif, menu_channel_setup},
    {"ANALOG", "AUX 1/3", PIC_ICON, &g_icon_gauge_mif, menu_channel_setup},
    {"ANALOG", "AUX 2/4", PIC_ICON, &g_icon_gauge_mif, menu_channel_setup},
    {"CURRENT", "SETUP", PIC_ICON, &g_icon_current_mif, menu_current_setup},
    {"ROTAX", "912iS", PIC_ROTAX, nullptr, menu_rotax912is_data},
};

void draw_entry(uint8_t entry)
{
    const EmsEntry &e = kEntries[entry];
    // Cells run left to right, four to a row and two rows to a page. Entry 9 gives cell 1, column
    // 1, upper row, so its text starts at x = 48 + 128 = 176 and its icon sits at x = 151, y = 54.
    uint8_t cell = entry % ENTRIES_PER_PAGE;
    int16_t c = cell % 4;
    bool upper_row = cell < 4;
    int16_t x = int16_t(48 + 128 * c);
    const char *upper = e.upper, *lower = e.lower;
    // With the alternative input in use, this entry is labelled as coolant temperature instead.
    if (entry == EMS_ENTRY_AUX13 && g_aux_alt_input) {
        upper = "COOLANT";
        lower = "TEMP";
    }
    gfx_text(x, upper_row ? 107 : 205, upper, 0, 8, 0, WHITE);
    gfx_text(x, upper_row ? 122 : 220, lower, 0, 8, 0, WHITE);
    switch (e.picture) {
    case PIC_ICON: gfx_draw_mif(int16_t(23 + 128 * c), upper_row ? 54 : 153, *e.icon); break;
    // The probe and ROTAX pictures use fixed coordinates that fall in their own cells: EGT is
    // entry 2 and CHT is entry 3, both on the upper row of page 1, and ROTAX is entry 11, column
    // 3, on the upper row of page 2.
    case PIC_EGT_PROBE: ems_draw_probe_icon(0, 282, 62); break;
    case PIC_CHT_PROBE: ems_draw_probe_icon(1, 410, 62); break;
    case PIC_ROTAX:
        gfx_fill_rect(390, 66, 473, 94, RED);
        gfx_text(432, 69, "ROTAX", 0, 12, 0, WHITE);
        break;
    }
}

void select_channel(uint8_t slot)
{
    // All three record pointers move together, so whichever channel page opens reads the same
    // slot. Here the current pointer names the slot's aux_current, not the main current record.
    g_cur_aux_slot = slot;
    g_cur_pressure_channel = &g_settings.aux_pressure[slot];
    g_cur_temp_channel = &g_settings.aux_temperature[slot];
    g_cur_current_channel = &g_settings.aux_current[slot];
}

void open_entry(uint8_t entry)
{
    const EmsEntry &e = kEntries[entry];
    // The four oil and analog entries map to slots by offset: entry 8 (ANALOG AUX 1/3) gives slot
    // 8 − 6 = 2.
    if (entry >= EMS_ENTRY_FIRST_CHANNEL && entry < EMS_ENTRY_FIRST_CHANNEL + AUX_SLOTS)
        select_channel(uint8_t(entry - EMS_ENTRY_FIRST_CHANNEL));
    else if (entry == EMS_ENTRY_CURRENT)
        g_cur_current_channel = &g_settings.current;
    // The pointers are set before the page opens, so its first frame edits the right record.
    menu_open(e.page);
}

} // namespace

void menu_ems_setup()
{
    // A cursor left past the entries by another page must not pick a cell that is not there.
    if (g_menu_pos >= EMS_SETUP_ENTRIES)
        g_menu_pos = 0;
    // The page shown follows from the cursor alone.
    bool page1 = g_menu_pos < ENTRIES_PER_PAGE;
    menu_header("EMS SETUP", page1 ? "PAGE 1" : "PAGE 2");
    menu_softkey_bracket(g_menu_pos % ENTRIES_PER_PAGE);
    uint8_t first = page1 ? 0 : ENTRIES_PER_PAGE;
    uint8_t end = page1 ? ENTRIES_PER_PAGE : uint8_t(EMS_SETUP_ENTRIES);
    for (uint8_t entry = first; entry < end; entry++)
        draw_entry(entry);
    if (page1)
        menu_arrow_right_icon();
    else
        menu_arrow_icon_at(314);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1: menu_leave(); break;
    case KEY_SOFT2: menu_enter(MAIN_MENU_EMS_ENTRY); break;
    // SOFT5 flips pages by jumping the cursor: from page 1 to entry 8, and from page 2 back to
    // entry 7.
    case KEY_SOFT5: g_menu_pos = page1 ? ENTRIES_PER_PAGE : uint8_t(ENTRIES_PER_PAGE - 1); break;
    case KEY_PLUS:
    // PLUS and MINUS move through all twelve entries and cross pages as they go.
    case KEY_MINUS: g_menu_pos = menu_cycle(g_menu_pos, EMS_SETUP_ENTRIES, g_key_event == KEY_PLUS); break;
    case KEY_PUSH: open_entry(g_menu_pos); break;
    default: break;
    }
    // Clearing the key stops the event from acting again on the next frame.
    g_key_event = KEY_NONE;
}

void menu_rotax912is_data()
{
    menu_header("EMS SETUP", "ROTAX 912iS");
    const EngineDataRecord &d = g_engine_data;
    // Eleven lines of text are built first and then drawn one per menu row; each snprintf is
    // bounded by the 64-byte line.
    char lines[11][64];
    // Bit 0 of lanes tells whether lane A data is present, and bit 1 does the same for lane B.
    std::snprintf(lines[0], sizeof lines[0], "LANE A DATA: %s", d.lanes & 1 ? "YES" : "NO");
    std::snprintf(lines[1], sizeof lines[1], "LANE B DATA: %s", d.lanes & 2 ? "YES" : "NO");
    const struct { const char *label; uint32_t word; } words[] = {
        {"ENGINE STATUS: ", d.engine_status},     {"SENSOR STATUS A: ", d.sensor_status_a},
        {"SENSOR STATUS B: ", d.sensor_status_b}, {"DEVICE STATUS A: ", d.device_status_a},
        {"DEVICE STATUS B: ", d.device_status_b},
    };
    for (int i = 0; i < 5; i++) {
        // The label is written first, then the line and the status word are passed to
        // ems_format_bits32.
        std::snprintf(lines[2 + i], sizeof lines[2 + i], "%s", words[i].label);
        ems_format_bits32(lines[2 + i], sizeof lines[2 + i], words[i].word);
    }
    std::snprintf(lines[7], sizeof lines[7], "ENGINE HOURS: %.2f", double(d.engine_hours));
    std::snprintf(lines[8], sizeof lines[8], "ECU HOURS: %.2f", double(d.ecu_hours));
    std::snprintf(lines[9], sizeof lines[9], "THROTTLE POSITION: %d%%", int(d.throttle_position));
    std::snprintf(lines[10], sizeof lines[10], "ENGINE AMBIENT PRESSURE: %dhPa", int(d.ambient_pressure));
    for (int i = 0; i < 11; i++)
        gfx_text(10, menu_row_y(i), lines[i], 0, 8, 1, WHITE);

    // Crossed out unless an engine control unit is linked and its coolant input in use.
    if (g_kova_on == 0 || g_aux_alt_input == 0) {
        ins_page_red_cross();
    }
    menu_softkeys(MENU_KEYS_BACK);

    if (g_key_event == KEY_SOFT1) {
        menu_leave();
    } else if (g_key_event == KEY_SOFT2) {
        // BACK returns to EMS SETUP with the cursor on the ROTAX entry, which sits on page 2.
        menu_show(menu_ems_setup, EMS_ENTRY_ROTAX);
    }
    g_key_event = KEY_NONE;
}
