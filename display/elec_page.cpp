/*
 * Draws the power-distribution page and turns its keys into switching commands. Every draw reads
 * the circuit table, fault bytes and link state. selected() brings g_elec_selected back into range
 * before the table is read. The soft-key labels and the key handler apply the same rules per
 * circuit: flap and trim circuits get direction keys, resettable circuits a reset key, the starter
 * nothing, and the rest on or off. scr_elec_status_text walks the fault list in a fixed order and
 * reports the first bit that is set.
 */
#include "display/elec_page.h"

#include <cstdio>

#include "display/flight_boxes.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/elec_link.h"
#include "unitdata/settings.h"

namespace {

// Fixed indices into g_elec_circuits of the circuits that get special keys and commands.
constexpr uint8_t FLAPS = 0, STARTER = 1, ROLL_TRIM = 29, PITCH_TRIM = 30;
constexpr int16_t ROW_H = 15;
constexpr int16_t LIST_Y = 82;
// Eleven rows per column, with columns 157 px apart, so slot 11 starts the second column.
constexpr int LIST_ROWS = 11;
constexpr int16_t LIST_COLUMN_X[] = {0, 157, 314};
constexpr int16_t RIGHT_X = 235;

// While this bit is clear, the WIG WAG note is shown.
constexpr uint8_t FAULT_A_WIGWAG_OFF = 0x40;
constexpr uint8_t FAULT_B_CONFIG = 0x08;

struct FaultText {
    const uint8_t *byte;
    uint8_t bit;
    const char *text;
};

// In the order the status line reports them; a configuration error names itself through C.
const FaultText FAULTS[] = {
    {&g_elec_fault_a, 0x08, "FLAP FAIL"},
    {&g_elec_fault_a, 0x04, "PITCH FAIL"},
    {&g_elec_fault_a, 0x02, "ROLL FAIL"},
    {&g_elec_fault_b, 0x80, "CURRENT >48A"},
    {&g_elec_fault_b, 0x40, "CURRENT >60A"},
    {&g_elec_fault_b, 0x20, "STARTER VOLT DIFF"},
    {&g_elec_fault_b, FAULT_B_CONFIG, nullptr},
    {&g_elec_fault_b, 0x04, "BUS VOLT MAX DIFF"},
    {&g_elec_fault_b, 0x02, "XBUS COMM FAIL"},
    {&g_elec_fault_b, 0x01, "EXT. DATA MISSING"},
};

// Indexed by g_elec_error_code through menu_choice_text, which is given this table's length.
const char *const CONFIG_ERRORS[] = {
    "EEPROM ERROR", "SYS CONFIG", "DEVICE CONFIG", "FLAP CONFIG", "TRIM CONFIG", "WIGWAG CONFIG", "XBUS ERROR",
};

// A selection from outside (a runner poke) is brought into range before the table is read.
const ElecCircuit &selected()
{
    // The clamp writes back, so later readers of g_elec_selected see 0 as well.
    if (g_elec_selected >= ELEC_CIRCUITS)
        g_elec_selected = 0;
    return g_elec_circuits[g_elec_selected];
}

void label_value(int16_t x, int16_t y, const char *label, const char *value)
{
    gfx_text(x, y, label, 0, 8, GFX_ALIGN_LEFT, LABEL_GREY);
    // The value starts at g_text_x1, the right end left by drawing the label, so the label must be
    // drawn first.
    gfx_text(g_text_x1, y, value, 0, 8, GFX_ALIGN_LEFT, WHITE);
}

void tenths(char *text, size_t size, int value, char unit)
{
    // Example: 123 with 'A' prints 12.3A.
    std::snprintf(text, size, "%.1f%c", value * 0.1, unit);
}

void draw_header()
{
    gfx_text(30, 5, "Vertical", 0, 10, GFX_ALIGN_LEFT, RED);
    // right is 4 px past the drawn end of Power, so the right bracket follows the text's real
    // width.
    int16_t right = int16_t(gfx_text(115, 5, "Power", 0, 10, GFX_ALIGN_LEFT, WHITE) + 4);
    // Corner brackets round the maker's name.
    gfx_vline(2, 24, 25, WHITE);
    gfx_hline(25, 33, 2, WHITE);
    gfx_hline(25, 33, 24, WHITE);
    gfx_vline(2, 24, right, WHITE);
    gfx_hline(int16_t(right - 8), right, 2, WHITE);
    gfx_hline(int16_t(right - 8), right, 24, WHITE);
    gfx_hline(0, 479, 78, WHITE);
}

void draw_bus_values()
{
    char text[16];
    tenths(text, sizeof text, g_elec_bus_values[0], 'A');
    label_value(10, 30, "CURRENT: ", text);
    tenths(text, sizeof text, g_elec_bus_values[1], 'V');
    label_value(10, 45, "BATTERY: ", text);
    tenths(text, sizeof text, g_elec_bus_values[2], 'V');
    label_value(10, 60, "AUX BAT: ", text);
    // The label is shown only while the wig-wag-off bit is clear.
    if (!(g_elec_fault_a & FAULT_A_WIGWAG_OFF)) {
        gfx_text(190, 39, "WIG", 0, 8, GFX_ALIGN_LEFT, CYAN);
        gfx_text(190, 54, "WAG", 0, 8, GFX_ALIGN_LEFT, CYAN);
    }
}

void draw_selected()
{
    const ElecCircuit &c = selected();
    char text[24];
    std::snprintf(text, sizeof text, "%.*s", int(sizeof c.name), c.name);   // terminated whatever it holds
    label_value(RIGHT_X, 0, "NAME: ", text);
    // The flap circuit's breaker rating comes from g_elec_flap_cb_rating rather than from the
    // table.
    std::snprintf(text, sizeof text, "%dA", g_elec_selected == FLAPS ? g_elec_flap_cb_rating : c.cb_rating);
    label_value(RIGHT_X, 15, "CB: ", text);
    tenths(text, sizeof text, c.current, 'A');
    label_value(RIGHT_X, 30, "CURRENT: ", text);
    label_value(RIGHT_X, 45, "STATUS: ", menu_choice(ELEC_STATUS_NAME, c.status_code));
    label_value(RIGHT_X, 60, "LOCATION: ", ELEC_BUILTIN_NAMES[g_elec_selected]);
}

void draw_list()
{
    // slot counts only circuits in use, so unused table entries leave no gaps in the list.
    int slot = 0;
    for (uint8_t i = 0; i < ELEC_CIRCUITS; i++) {
        const ElecCircuit &c = g_elec_circuits[i];
        if (c.in_use != 1)
            continue;
        int16_t x = LIST_COLUMN_X[slot / LIST_ROWS];
        int16_t y = int16_t(LIST_Y + ROW_H * (slot % LIST_ROWS));
        slot++;
        // Resettable comes before on and off: red if resettable, otherwise green if on, white if
        // off.
        uint8_t arrow = c.resettable ? RED : c.on ? GREEN : WHITE;
        ins_arrow_icon(int16_t(x + 2), int16_t(y + 3), arrow);
        // One byte longer than the name field, so a full-length name still fits with its
        // terminator.
        char name[sizeof c.name + 1];
        std::snprintf(name, sizeof name, "%.*s", int(sizeof c.name), c.name);
        bool is_selected = i == g_elec_selected;
        gfx_text(int16_t(x + 15), y, name, 0, 8, GFX_ALIGN_LEFT, is_selected ? WHITE : LABEL_GREY);
        if (is_selected)
            gfx_draw_rect(x, y, int16_t(x + 155), int16_t(y + ROW_H), WHITE);
    }
}

void draw_softkeys()
{
    const ElecCircuit &c = selected();
    // The cases follow the same order as scr_elec_circuit_key. The starter gets no switching
    // label, and other circuits show only the key that changes their present state.
    if (c.resettable) {
        menu_key_label(MENU_KEY4_X, "RESET");
    } else if (g_elec_selected == FLAPS || g_elec_selected == PITCH_TRIM) {
        menu_key_label(MENU_KEY2_X, "UP");
        menu_key_label(MENU_KEY3_X, "DOWN");
    } else if (g_elec_selected == ROLL_TRIM) {
        menu_key_label(MENU_KEY2_X, "LEFT");
        menu_key_label(MENU_KEY3_X, "RIGHT");
    } else if (g_elec_selected != STARTER) {
        if (c.on)
            menu_key_label(MENU_KEY3_X, "OFF");
        else
            menu_key_label(MENU_KEY2_X, "ON");
    }
    menu_softkey_grid();
    menu_arrow_icon_at(18);   // keys 1 and 5 turn the page
    menu_arrow_right_icon();
    menu_knob_icons();
}

// The switching commands need a running unit that answers, and never touch the starter.
bool circuit_commands_allowed()
{
    return g_elec_link_ok == 1 && g_elec_unit_status == ELEC_UNIT_RUNNING && g_elec_selected != STARTER;
}

} // namespace

void ins_arrow_icon(int16_t x, int16_t y, uint8_t colour)
{
    // Row widths grow to 9 and shrink again, giving a 10-row triangle with its flat side at x.
    static const int16_t WIDTHS[] = {2, 4, 6, 8, 9, 9, 8, 6, 4, 2};
    for (int16_t row = 0; row < 10; row++)
        gfx_hline(x, int16_t(x + WIDTHS[row] - 1), int16_t(y + row), colour);
}

const char *scr_elec_status_text()
{
    // Faults are not examined until the unit reports that it is running.
    if (g_elec_unit_status != ELEC_UNIT_RUNNING)
        return "INITIALIZING";
    // The first set bit in table order wins. The nullptr entry hands over to CONFIG_ERRORS,
    // indexed by g_elec_error_code.
    for (const auto &f : FAULTS) {
        if (!(*f.byte & f.bit))
            continue;
        if (f.text)
            return f.text;
        return menu_choice_text(CONFIG_ERRORS, sizeof CONFIG_ERRORS / sizeof CONFIG_ERRORS[0], g_elec_error_code);
    }
    return "CONNECTED";
}

void scr_elec_page()
{
    gfx_clear_screen();
    // With no electrical system configured, the page stays blank.
    if (g_settings.elec_system != 1)
        return;
    draw_header();
    draw_bus_values();
    draw_selected();
    draw_list();
    draw_softkeys();
    gfx_text(400, 230, scr_elec_status_text(), 0, 8, GFX_ALIGN_CENTRE, WHITE);
    // The red cross is drawn last, over everything else on the page.
    if (g_elec_link_ok == 0)
        ins_page_red_cross();
}

void scr_elec_select_step(bool forward)
{
    // Starts from a clamped copy and takes at most ELEC_CIRCUITS steps. With no circuit in use the
    // loop ends and the selection stays as it was; with only the current one in use, a full cycle
    // lands back on it.
    uint8_t at = g_elec_selected < ELEC_CIRCUITS ? g_elec_selected : 0;
    for (int k = 0; k < ELEC_CIRCUITS; k++) {
        at = menu_cycle(at, ELEC_CIRCUITS, forward);
        if (g_elec_circuits[at].in_use == 1) {
            g_elec_selected = at;
            return;
        }
    }
}

void scr_elec_circuit_key(uint8_t key)
{
    // selected() runs before n is read, so n is already in range.
    bool resettable = selected().resettable == 1;
    uint8_t n = g_elec_selected;
    if (!circuit_commands_allowed())
        return;
    // Key 4 only ever resets, and only a resettable circuit.
    if (key == KEY_SOFT4) {
        if (resettable)
            ser_elec_cmd_20_0(n);
        return;
    }
    // A resettable circuit takes no on or off command, and only keys 2 and 3 go further.
    if (resettable || (key != KEY_SOFT2 && key != KEY_SOFT3))
        return;
    // Key 2 means on, up or left, and key 3 off, down or right, matching the labels draw_softkeys
    // shows.
    uint8_t on = key == KEY_SOFT2;
    // Flaps invert the flag: key 2 (UP) sends 0 and key 3 (DOWN) sends 1. Roll and pitch trim
    // share the 19_1 command, told apart by its first argument (1 roll, 0 pitch).
    if (n == FLAPS)
        ser_elec_cmd_19_2(1, on ? 0 : 1);
    else if (n == ROLL_TRIM)
        ser_elec_cmd_19_1(1, 1, on);
    else if (n == PITCH_TRIM)
        ser_elec_cmd_19_1(0, 1, on);
    else
        ser_elec_cmd_19_0(n, on);
}
