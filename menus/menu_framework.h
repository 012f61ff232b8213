// The menu framework: the shared menu state, the page frame every set-up page, list and box is
// drawn with, and the message and confirmation boxes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "display/screen.h"

// Shared menu state, read and written directly by every page.
extern uint8_t g_menu_pos;    // cursor row, main-menu entry, digit index, or 0 "NO" / 1 "YES"
extern uint8_t g_menu_top;    // first visible row of a page longer than the screen
extern uint8_t g_menu_edit;   // 1: the rotary changes the cursor row's value
extern uint16_t g_menu_step;  // rotary step of numeric rows: 1, 10, 100 or 1000

// Page geometry.
constexpr int MENU_ROWS_VISIBLE = 11;
constexpr int16_t MENU_LABEL_X = 100;
constexpr int16_t menu_row_y(int row) { return int16_t(50 + 18 * row); }
constexpr int16_t MENU_SOFTKEY_Y = 250;        // top line of the soft-key bar
constexpr int16_t MENU_SOFTKEY_TEXT_Y = 254;   // its labels
// Centres of the labels of soft keys 2 to 5 ("EXIT" on key 1 sits at 36).
constexpr int16_t MENU_KEY2_X = 112, MENU_KEY3_X = 186, MENU_KEY4_X = 260, MENU_KEY5_X = 334;

// Soft-key bar flags of menu_softkeys.
constexpr uint8_t MENU_KEYS_BACK = 1;
constexpr uint8_t MENU_KEYS_SAVE = 2;

void menu_header(const char *title, const char *subtitle);
void menu_softkeys(uint8_t flags);
// The soft-key bar's top line and the borders of its five cells.
void menu_softkey_grid();
void menu_knob_icons();
void menu_arrow_right_icon();
void menu_arrow_icon_at(int16_t x);
// Lists longer than 255 rows (card folders) take the 16-bit range.
void menu_scrollbar(uint16_t pos, uint16_t count);
void menu_line(int8_t row, const char *label, const char *value);
void menu_action_line(int8_t row, const char *text);
void menu_scroll_to_cursor();
// The choice texts of every on/off row.
extern const char *const MENU_OFF_ON[2];
// The text of a choice; a value outside the table (a damaged setting) shows as "?".
const char *menu_choice_text(const char *const *texts, uint8_t count, uint8_t index);
template <size_t N>
const char *menu_choice(const char *const (&texts)[N], uint8_t index)
{
    return menu_choice_text(texts, uint8_t(N), index);
}
// The same for a table of fixed-width texts.
template <size_t N, size_t W>
const char *menu_choice(const char (&texts)[N][W], uint8_t index)
{
    return index < N ? texts[index] : "?";
}
// Value steps of the set-up pages. A choice of `count` entries wraps both ways; a value already
// outside the list (a damaged setting) comes back into it.
uint8_t menu_cycle(uint8_t value, uint8_t count, bool up);
uint8_t menu_toggle(uint8_t value);
// The same for a one-byte field of g_settings given by its offset (offsetof).
void menu_toggle_setting(size_t field);
void menu_cycle_setting(size_t field, uint8_t count, bool up);
// value + delta, jumping to the other bound past either end; a value already outside lo..hi
// (a unit switched under it) comes back inside.
int64_t menu_step_wrap(int64_t value, int64_t delta, int64_t lo, int64_t hi);
// value + delta, stopping at the bounds.
int64_t menu_step_clamp(int64_t value, int64_t delta, int64_t lo, int64_t hi);
// One turn of the knob at the current step: +g_menu_step or -g_menu_step.
int32_t menu_step_delta(bool up);
// Soft key 3 of a page with a step: the step goes up tenfold from `bottom` to `top`, then starts
// again at `bottom`.
void menu_step_next(uint16_t top, uint16_t bottom = 1);
// True for a '+' or '-' while editing: the key turns the cursor row's value.
bool menu_value_key();
// Keys 6, 7 and 8 of a value page: the push toggles editing; out of editing '+' and '-' move
// the cursor over `count` rows, wrapping. The key is left for the page to clear.
void menu_cursor_keys(uint8_t count);
// Both at once: true for a key that turns the cursor row's value, otherwise the cursor keys over
// `count` rows.
bool menu_value_or_cursor_keys(uint8_t count);
// The characters of a text being entered, the one at g_menu_pos in red; a blank shows as a line.
void menu_char_entry(const char *chars, uint8_t count);
// A character of such a text stepped to the next (up) or previous printable character ' '..'~',
// wrapping; any other character (a damaged record) goes to ' ' (up) or '~' (down).
char menu_char_step(char c, bool up);
// A soft key's label, centred on x in the bar.
void menu_key_label(int16_t x, const char *text);
// The step multiplier in soft key 3's cell.
void menu_step_label(const char *text);
// The same for a row whose value moves by the step itself: "X1", "X10", "X100"...
void menu_step_multiplier();
// "PG DN" and "PG UP" on soft keys 4 and 5 of a list.
void menu_page_labels();

void menu_leave();
void menu_enter(uint8_t pos);
// Shows `page` from its first row, out of editing, at the fine step.
void menu_open(ScreenFn page);
// Shows `page` with the cursor on `row`, out of editing; the step and the first visible row stay
// (the way back to a page, or a screen of a page).
void menu_show(ScreenFn page, uint8_t row);
void menu_softkey_bracket(uint8_t n);
void menu_softkeys5(const char *title, const char *label1, const char *label2, const char *label3,
                    const char *label4, const char *label5);

// Confirmation screens: draws the box with its two question lines and turns the choice with
// the rotary. Returns the choice on a push (the key is consumed either way).
enum MenuConfirm : uint8_t { MENU_CONFIRM_PENDING, MENU_CONFIRM_NO, MENU_CONFIRM_YES };
MenuConfirm menu_confirm(const char *title, const char *name, const char *question1, const char *question2);

// Message boxes: the frame with the icon, then any key returns to g_return_screen.
void menu_msg_frame(int16_t icon_x, int16_t icon_y);
void menu_msg_dismiss();
void scr_msg_done();
void scr_msg_file_error();   // a card file that could not be read or written

void ems_draw_probe_icon(uint8_t is_cht, int16_t x, int16_t y);
// Appends the 32 bits of word, most significant first, in groups of eight: 35 characters.
// Never writes past size bytes of text (the result is cut short instead).
void ems_format_bits32(char *text, size_t size, uint32_t word);
