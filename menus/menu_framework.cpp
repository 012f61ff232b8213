/*
 * The shared menu state and the drawing and key helpers that every set-up page is built from. A
 * page runs once per frame: it calls menu_header, draws its rows with menu_line or
 * menu_action_line against g_menu_pos and g_menu_top, adds menu_scrollbar and menu_softkeys, then
 * reads g_key_event through menu_cursor_keys, menu_value_key or menu_confirm. The four g_menu_
 * globals are shared by all pages, so menu_open, menu_show, menu_enter and menu_leave each reset
 * the ones the next page relies on. The file also holds the message boxes, the probe icon and the
 * bit-string formatter used by the engine pages.
 */
#include "menus/menu_framework.h"

#include <cstdio>
#include <initializer_list>

#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/mif.h"
#include "gfx/text.h"
#include "menus/main_menu.h"
#include "menus/menu_images.h"
#include "nav/routes.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

uint8_t g_menu_pos;
uint8_t g_menu_top;
uint8_t g_menu_edit;
// Starts at the fine step; menu_step_next and menu_rpm_step_label expect 1, 10, 100 or 1000.
uint16_t g_menu_step = 1;

namespace {

constexpr int16_t SCROLL_TOP = 45;
constexpr int16_t SCROLL_BOTTOM = 245;

bool is_cursor_row(int8_t row)
{
    // Row is a screen row, so g_menu_top is added to turn it into a list index before comparing it
    // with the cursor. For example, top 3 and screen row 2 give index 5.
    return row + g_menu_top == g_menu_pos;
}

} // namespace

void menu_header(const char *title, const char *subtitle)
{
    gfx_clear_screen();
    gfx_text(5, 2, "T", 0, 20, 1, RED);
    gfx_text(30, 2, "alvex", 0, 20, 1, WHITE);
    gfx_text(478, 0, title, 0, 10, 2, RED);
    gfx_text(478, 20, subtitle, 0, 10, 2, WHITE);
    gfx_hline(0, 479, 40, WHITE);
}

void menu_softkeys(uint8_t flags)
{
    menu_softkey_grid();
    menu_key_label(36, "EXIT");
    menu_knob_icons();
    if (flags & MENU_KEYS_BACK)
        menu_key_label(MENU_KEY2_X, "BACK");
    if (flags & MENU_KEYS_SAVE)
        menu_key_label(MENU_KEY3_X, "SAVE");
}

void menu_softkey_grid()
{
    gfx_hline(0, 479, MENU_SOFTKEY_Y, WHITE);
    for (int16_t x : {74, 148, 222, 296, 371})
        gfx_vline(MENU_SOFTKEY_Y, 271, x, WHITE);
}

void menu_knob_icons()
{
    gfx_arc_points(428, 274, 20, 220, 320, WHITE);

    gfx_draw_line(408, 259, 418, 264, WHITE);
    gfx_draw_line(408, 259, 410, 268, WHITE);
    gfx_draw_line(418, 264, 410, 268, WHITE);
    gfx_put_pixel(409, 260, WHITE);
    gfx_put_pixel(409, 261, WHITE);
    gfx_vline(261, 267, 410, WHITE);
    gfx_vline(261, 266, 411, WHITE);
    gfx_vline(262, 266, 412, WHITE);
    for (int16_t x : {413, 414, 415})
        gfx_vline(263, 265, x, WHITE);
    gfx_put_pixel(416, 264, WHITE);

    gfx_draw_line(438, 264, 448, 259, WHITE);
    gfx_draw_line(438, 264, 446, 268, WHITE);
    gfx_draw_line(448, 259, 446, 268, WHITE);
    for (int16_t x : {442, 443})
        gfx_vline(263, 265, x, WHITE);
    for (int16_t x : {444, 445})
        gfx_vline(262, 266, x, WHITE);
    gfx_vline(261, 265, 446, WHITE);
    gfx_put_pixel(447, 261, WHITE);
    gfx_put_pixel(440, 264, WHITE);
    gfx_put_pixel(441, 264, WHITE);
}

void menu_arrow_right_icon()
{
    gfx_fill_rect(315, 258, 345, 264, WHITE);
    for (int16_t i = 0; i < 8; i++)
        gfx_vline(int16_t(253 + i), int16_t(269 - i), int16_t(346 + i), WHITE);
    gfx_put_pixel(354, 261, WHITE);
}

void menu_arrow_icon_at(int16_t x)
{
    gfx_fill_rect(int16_t(x + 9), 258, int16_t(x + 39), 264, WHITE);
    for (int16_t i = 0; i < 8; i++)
        gfx_vline(int16_t(253 + i), int16_t(269 - i), int16_t(x + 8 - i), WHITE);
    gfx_put_pixel(x, 261, WHITE);
}

void menu_scrollbar(uint16_t pos, uint16_t count)
{
    gfx_vline(SCROLL_TOP, SCROLL_BOTTOM, 470, WHITE);
    // An empty page or a cursor past the rows has no thumb to show.
    if (count == 0 || pos >= count)
        return;
    // share is the thumb height in tenths of a pixel over the 200-pixel track. The +450 is the
    // track top (45) in tenths. For count 7 and pos 3: share 285, h 28, y0 (855 + 450) / 10 = 130.
    // Past 2000 rows share is 0, and the thumb shrinks to one line.
    uint16_t share = uint16_t(2000 / count);
    int16_t h = int16_t(share / 10);
    int16_t y0 = int16_t((uint32_t(share) * pos + 450) / 10);
    gfx_fill_rect(465, y0, 475, int16_t(y0 + h), WHITE);
}

void menu_line(int8_t row, const char *label, const char *value)
{
    if (row < 0 || row >= MENU_ROWS_VISIBLE)
        return;
    bool cursor = is_cursor_row(row);
    int16_t y = menu_row_y(row);
    // gfx_text's return value is the x where the value starts, right after the label. While
    // editing, only the value turns red, which shows what the knob changes.
    int16_t x = gfx_text(MENU_LABEL_X, y, label, 0, 8, 1, cursor && !g_menu_edit ? RED : WHITE);
    gfx_text(x, y, value, 0, 8, 1, cursor ? RED : WHITE);
}

void menu_action_line(int8_t row, const char *text)
{
    if (row < 0 || row >= MENU_ROWS_VISIBLE)
        return;
    gfx_text(MENU_LABEL_X, menu_row_y(row), text, 0, 8, 1, is_cursor_row(row) ? RED : WHITE);
}

void menu_scroll_to_cursor()
{
    // Recomputed on each call rather than kept. Once past the first screen, the cursor always sits
    // on the bottom row: pos 14 gives top 4, showing rows 4 to 14.
    g_menu_top = g_menu_pos < MENU_ROWS_VISIBLE ? 0 : uint8_t(g_menu_pos - (MENU_ROWS_VISIBLE - 1));
}

const char *const MENU_OFF_ON[2] = {"OFF", "ON"};

const char *menu_choice_text(const char *const *texts, uint8_t count, uint8_t index)
{
    return index < count ? texts[index] : "?";
}

// With count 3: up from 2 gives 0, and down from 0 gives 2. A damaged 7 goes to 0 on up and to 2
// on down. With count 0 the result is 0.
uint8_t menu_cycle(uint8_t value, uint8_t count, bool up)
{
    if (count == 0)
        return 0;
    if (up)
        return value + 1 >= count ? 0 : uint8_t(value + 1);
    return value == 0 || value >= count ? uint8_t(count - 1) : uint8_t(value - 1);
}

uint8_t menu_toggle(uint8_t value)
{
    // Any non-zero value, including a damaged 5, becomes 0.
    return value ? 0 : 1;
}

// Read, change and write back at a byte offset into g_settings. The offset must name a one-byte
// field.
void menu_toggle_setting(size_t field)
{
    cfg_set_field<uint8_t>(field, menu_toggle(cfg_field<uint8_t>(field)));
}

void menu_cycle_setting(size_t field, uint8_t count, bool up)
{
    cfg_set_field<uint8_t>(field, menu_cycle(cfg_field<uint8_t>(field), count, up));
}

// The sum is not taken modulo; it jumps to the opposite bound. With 0..99000, 98500 + 1000 gives 0
// (not 500), and 200 - 1000 gives 99000. The 64-bit sum cannot overflow for uint32 settings.
int64_t menu_step_wrap(int64_t value, int64_t delta, int64_t lo, int64_t hi)
{
    int64_t v = value + delta;
    if (delta >= 0)
        return v > hi ? lo : v < lo ? lo : v;
    return v < lo ? hi : v > hi ? hi : v;
}

int64_t menu_step_clamp(int64_t value, int64_t delta, int64_t lo, int64_t hi)
{
    int64_t v = value + delta;
    return v < lo ? lo : v > hi ? hi : v;
}

int32_t menu_step_delta(bool up)
{
    return up ? int32_t(g_menu_step) : -int32_t(g_menu_step);
}

void menu_step_next(uint16_t top, uint16_t bottom)
{
    // With top 100 and bottom 1 the steps go 1, 10, 100, 1. A step left outside bottom..top by
    // another page, such as 1000, restarts at bottom.
    g_menu_step = g_menu_step < bottom || g_menu_step >= top ? bottom : uint16_t(g_menu_step * 10);
}

bool menu_value_key()
{
    return g_menu_edit && (g_key_event == KEY_PLUS || g_key_event == KEY_MINUS);
}

// The push only toggles editing and never moves the cursor. While editing, '+' and '-' are left
// alone here, so a caller may pass any key in without double handling.
void menu_cursor_keys(uint8_t count)
{
    if (g_key_event == KEY_PUSH)
        g_menu_edit = menu_toggle(g_menu_edit);
    else if (!g_menu_edit && (g_key_event == KEY_PLUS || g_key_event == KEY_MINUS))
        g_menu_pos = menu_cycle(g_menu_pos, count, g_key_event == KEY_PLUS);
}

bool menu_value_or_cursor_keys(uint8_t count)
{
    if (menu_value_key())
        return true;
    menu_cursor_keys(count);
    return false;
}

// Each character gets a 34-pixel column starting at x 120. A blank is drawn as a 20-pixel line at
// y 200, since a space would show nothing; index 2, for example, draws from 188 to 208. chars must
// hold at least count characters.
void menu_char_entry(const char *chars, uint8_t count)
{
    for (uint8_t i = 0; i < count; i++) {
        uint8_t colour = g_menu_pos == i ? RED : WHITE;
        if (chars[i] == ' ') {
            gfx_hline(int16_t(120 + 34 * i), int16_t(140 + 34 * i), 200, colour);
        } else {
            char text[2] = {chars[i], 0};
            gfx_text(int16_t(130 + 34 * i), 160, text, 0, 20, GFX_ALIGN_CENTRE, colour);
        }
    }
}

// Both range checks work whether char is signed or not. A byte above 127 lands on ' ' going up and
// on '~' going down, and so does '\0'.
char menu_char_step(char c, bool up)
{
    if (up)
        return c >= '~' || c < ' ' ? ' ' : char(c + 1);
    return c <= ' ' || c > '~' ? '~' : char(c - 1);
}

void menu_key_label(int16_t x, const char *text)
{
    gfx_text(x, MENU_SOFTKEY_TEXT_Y, text, 0, 8, GFX_ALIGN_CENTRE, WHITE);
}

void menu_step_label(const char *text)
{
    menu_key_label(MENU_KEY3_X, text);
}

void menu_step_multiplier()
{
    // Eight bytes hold "X1000" and its terminator; snprintf cuts anything longer.
    char text[8];
    std::snprintf(text, sizeof text, "X%u", unsigned(g_menu_step));
    menu_step_label(text);
}

void menu_page_labels()
{
    menu_key_label(MENU_KEY4_X, "PG DN");
    menu_key_label(MENU_KEY5_X, "PG UP");
}

// Returns to the main display and clears editing, the first visible row, route editing and the
// popup timeout. It calls hal_settings_changed on every exit, whether or not anything changed.
// g_menu_pos and g_menu_step are left for the next menu_enter or menu_open.
void menu_leave()
{
    g_current_screen = scr_main_display;
    g_popup_timeout = 0;
    g_menu_edit = 0;
    g_menu_top = 0;
    g_route_edit_mode = 0;
    hal_settings_changed();
}

void menu_show(ScreenFn page, uint8_t row)
{
    g_current_screen = page;
    g_menu_pos = row;
    g_menu_edit = 0;
}

// Pages pass their own main-menu entry, so the main menu reopens with that entry under the cursor.
// The first visible row is kept.
void menu_enter(uint8_t pos)
{
    menu_show(menu_main, pos);
    g_menu_step = 1;
}

void menu_open(ScreenFn page)
{
    menu_show(page, 0);
    g_menu_top = 0;
    g_menu_step = 1;
}

// Keys 0 to 3 are the upper row and 4 to 7 the lower row, 100 pixels down, in 128-pixel cells. Red
// corner brackets are drawn two pixels thick at X+2 and X+82..94. For n 5: c 1, r 100, X 128, so
// the horizontal strokes sit at y 148, 149, 239 and 240.
void menu_softkey_bracket(uint8_t n)
{
    int16_t c = n < 4 ? n : int16_t(n - 4);
    int16_t r = n < 4 ? 0 : 100;
    int16_t X = int16_t(128 * c);
    for (int16_t x0 : {int16_t(X + 2), int16_t(X + 82)})
        for (int16_t y : {int16_t(r + 48), int16_t(r + 49), int16_t(r + 139), int16_t(r + 140)})
            gfx_hline(x0, int16_t(x0 + 12), y, RED);
    for (int16_t x : {int16_t(X + 2), int16_t(X + 3), int16_t(X + 93), int16_t(X + 94)}) {
        gfx_vline(int16_t(r + 50), int16_t(r + 60), x, RED);
        gfx_vline(int16_t(r + 128), int16_t(r + 138), x, RED);
    }
}

// Repaints only x 0..370 of the bar, so the knob cell right of the line at 371 stays. It adds a
// title cell at y 230..249 above keys 1 and 2.
void menu_softkeys5(const char *title, const char *label1, const char *label2, const char *label3,
                    const char *label4, const char *label5)
{
    gfx_fill_rect(0, MENU_SOFTKEY_Y, 370, 271, BLACK);
    gfx_hline(0, 370, MENU_SOFTKEY_Y, WHITE);
    gfx_vline(MENU_SOFTKEY_Y, 271, 371, WHITE);
    gfx_fill_rect(0, 230, 148, 249, BLACK);
    gfx_hline(0, 148, 229, WHITE);
    for (int16_t x : {74, 222, 296})
        gfx_vline(MENU_SOFTKEY_Y, 271, x, WHITE);
    gfx_vline(230, 271, 148, WHITE);
    gfx_text(74, 231, title, 0, 8, 0, RED);
    const char *labels[5] = {label1, label2, label3, label4, label5};
    const int16_t xs[5] = {37, MENU_KEY2_X, MENU_KEY3_X, MENU_KEY4_X, MENU_KEY5_X};
    for (int i = 0; i < 5; i++)
        menu_key_label(xs[i], labels[i]);
}

// g_menu_pos is 0 for NO and 1 for YES, so the caller sets it before the first frame. Either turn
// flips the choice, and only a push ends the box. The page calls this every frame until the result
// is not PENDING.
MenuConfirm menu_confirm(const char *title, const char *name, const char *question1, const char *question2)
{
    menu_header(title, name);
    gfx_text(260, 100, question1, 0, 10, 0, WHITE);
    gfx_text(260, 120, question2, 0, 10, 0, WHITE);
    gfx_draw_mif(45, 95, g_confirm_icon_mif);
    gfx_text(170, 200, "NO", 0, 10, 0, g_menu_pos == 0 ? RED : WHITE);
    gfx_text(310, 200, "YES", 0, 10, 0, g_menu_pos == 1 ? RED : WHITE);

    MenuConfirm choice = MENU_CONFIRM_PENDING;
    if (g_key_event == KEY_PLUS || g_key_event == KEY_MINUS)
        g_menu_pos = menu_toggle(g_menu_pos);
    else if (g_key_event == KEY_PUSH)
        choice = g_menu_pos == 1 ? MENU_CONFIRM_YES : MENU_CONFIRM_NO;
    g_key_event = KEY_NONE;
    return choice;
}

void menu_msg_frame(int16_t icon_x, int16_t icon_y)
{
    menu_header("", "MESSAGE");
    gfx_draw_mif(icon_x, icon_y, g_msg_icon_mif);
}

// Any key at all closes the box, and the key is cleared so the next screen does not see it.
void menu_msg_dismiss()
{
    if (g_key_event == KEY_NONE)
        return;
    // A box installed without a return screen goes home rather than to nowhere.
    g_current_screen = g_return_screen ? g_return_screen : scr_main_display;
    g_key_event = KEY_NONE;
}

void scr_msg_done()
{
    menu_msg_frame(145, 115);
    gfx_text(285, 120, "DONE", 0, 20, 0, WHITE);
    menu_msg_dismiss();
}

void scr_msg_file_error()
{
    menu_msg_frame(60, 115);
    gfx_text(260, 120, "FILE ERROR", 0, 20, 0, WHITE);
    menu_msg_dismiss();
}

// The body is 28 pixels long with two-pixel top and bottom edges, and two-pixel lines slant to a
// point at x+37. The round tip is filled green for CHT and red for EGT.
void ems_draw_probe_icon(uint8_t is_cht, int16_t x, int16_t y)
{
    for (int16_t dy : {0, 1, 29, 30})
        gfx_hline(x, int16_t(x + 27), int16_t(y + dy), WHITE);
    gfx_draw_line(int16_t(x + 27), y, int16_t(x + 37), int16_t(y + 10), WHITE);
    gfx_draw_line(int16_t(x + 27), int16_t(y + 1), int16_t(x + 37), int16_t(y + 11), WHITE);
    gfx_draw_line(int16_t(x + 27), int16_t(y + 29), int16_t(x + 37), int16_t(y + 19), WHITE);
    gfx_draw_line(int16_t(x + 27), int16_t(y + 30), int16_t(x + 37), int16_t(y + 20), WHITE);
    gfx_text(x, int16_t(y + 8), is_cht ? "CHT" : "EGT", 0, 8, 1, WHITE);

    // The round tip, row by row: (row offset, first column offset, last column offset).
    static const int8_t tip[][3] = {{10, 39, 42}, {11, 37, 44}, {12, 36, 45}, {13, 36, 45}, {14, 35, 46},
                                    {15, 35, 46}, {16, 35, 46}, {17, 36, 45}, {18, 36, 45}, {19, 37, 44},
                                    {20, 39, 42}};
    uint8_t colour = is_cht ? GREEN : RED;
    for (const auto &t : tip)
        gfx_hline(int16_t(x + t[1]), int16_t(x + t[2]), int16_t(y + t[0]), colour);
}

// Appends after any text already there. With an empty text and size 36, this gives 32 digits and
// spaces after bits 24, 16 and 8, which makes 35 characters plus the terminator.
void ems_format_bits32(char *text, size_t size, uint32_t word)
{
    if (size == 0)
        return;
    size_t n = 0;
    while (n < size && text[n])
        n++;
    if (n == size)
        return;   // not a terminated string: leave it alone
    // The n + 1 < size checks always keep one byte free for the terminator written after the loop.
    for (int bit = 31; bit >= 0 && n + 1 < size; bit--) {
        text[n++] = (word >> bit) & 1 ? '1' : '0';
        if (bit % 8 == 0 && bit > 0 && n + 1 < size)
            text[n++] = ' ';
    }
    text[n] = 0;
}
