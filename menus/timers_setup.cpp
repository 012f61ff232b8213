/*
 * Runs the TIMERS SETUP page and its sub-screens. The main page has eight or nine rows, with SET
 * UTC DATE & TIME shown only when rtc_source is 0. Setting rows edit g_settings in place, and
 * action rows open a sub-screen. The code, Hobbs time, maintenance and airframe screens all run
 * through digit_entry, which edits g_code_digits one digit at a time and reports completion on a
 * push at the last digit; each screen then acts on the digits. Setting the Hobbs time asks for the
 * stored code when it is nonzero. Changing the code runs current, then new, then confirm, and the
 * result box shows the outcome.
 */
#include "menus/timers_setup.h"

#include <cstdio>
#include <cstdlib>

#include "display/popups.h"
#include "display/screen.h"
#include "gfx/colours.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

// Holds the new code between the new and confirm screens, then 1 (changed) or 0 (incorrect) for
// the result box.
int16_t g_code_result;
DateTime g_rtc_set_time;

namespace {

// Rows in the order menu_timers_setup draws them. SET TIME is last, so dropping it just shortens
// the list.
constexpr uint8_t ROW_MIN_RPM = 0;
constexpr uint8_t ROW_HOBBS_TIME = 1;
constexpr uint8_t ROW_HOBBS_CODE = 2;
constexpr uint8_t ROW_MAINT = 3;
constexpr uint8_t ROW_AIRFRAME = 4;
constexpr uint8_t ROW_FLIGHT_TIMER = 5;
constexpr uint8_t ROW_UTC_OFFSET = 6;
constexpr uint8_t ROW_RTC_SOURCE = 7;
constexpr uint8_t ROW_SET_TIME = 8;

// A step of 30 minutes per click; -90 shows as "-01:30".
constexpr int UTC_OFFSET_STEP = 30;     // minutes

const char *const kRtcSources[] = {"INTERNAL RTC", "GPS"};

uint8_t timers_rows()
{
    return g_settings.rtc_source == 0 ? 9 : 8;
}

void back_to_timers(uint8_t row)
{
    menu_show(menu_timers_setup, row);
}

// Digit fields of the timers: a value too big for its digits shows as the largest.
void digits_of(uint32_t value, uint8_t count)
{
    uint32_t max = 1;
    for (uint8_t i = 0; i < count; i++)
        max *= 10;
    max -= 1;
    if (value > max)
        value = max;
    for (int i = count - 1; i >= 0; i--) {
        g_code_digits[i] = uint8_t(value % 10);
        value /= 10;
    }
}

// Reads a digit as at most 9, whatever g_code_digits holds.
uint8_t digit(uint8_t i)
{
    return g_code_digits[i] > 9 ? 9 : g_code_digits[i];
}

// Digits 0,4,2 give 42.
uint32_t value_of_digits(uint8_t count)
{
    uint32_t v = 0;
    for (uint8_t i = 0; i < count; i++)
        v = 10 * v + digit(i);
    return v;
}

void clear_digits()
{
    for (uint8_t &d : g_code_digits)
        d = 0;
}

// Hours of the Hobbs-time entry: four, or five once the engine has run past 9999 hours; and
// the hours and tenths it opened with.
uint8_t hobbs_hour_digits = 4;
// Compared with the entry when it completes, to tell an edit from a plain confirmation.
uint32_t hobbs_shown_hours;
uint8_t hobbs_shown_tenths;

// The digit after the hours holds tenths of an hour, taken from hundredths: 57 gives 5. So 12345
// hours need 5 hour digits and 6 digits in all, which is the six-digit layout.
void open_hobbs_time_adjust()
{
    hobbs_hour_digits = g_hobbs_time > 9999 ? 5 : 4;
    digits_of(g_hobbs_time, hobbs_hour_digits);
    g_code_digits[hobbs_hour_digits] = uint8_t(g_hobbs_hundredths % 100 / 10);
    hobbs_shown_hours = value_of_digits(hobbs_hour_digits);
    hobbs_shown_tenths = digit(hobbs_hour_digits);
    menu_show(menu_hobbs_time_adjust, 0);
}

// Code entry always starts from 0000.
void open_code_screen(ScreenFn screen)
{
    clear_digits();
    menu_show(screen, 0);
}

// The cursor is reset so that a later screen does not inherit it.
void show_code_result(int16_t result)
{
    g_code_result = result;
    g_menu_pos = 0;
    g_current_screen = menu_hobbs_code_result;
}

// Layout of one digit-entry screen.
struct DigitScreen {
    const char *title;
    const char *subtitle;
    const char *lines[3];
    int16_t line_y[3];
    // For the Hobbs-time layouts, the last digit is tenths and is drawn after the point.
    uint8_t count;
    // The x position of each digit; up to count entries are used.
    int16_t x[6];
    uint8_t align;
    // Also the row that menu_timers_setup highlights after BACK.
    uint8_t back_row;   // TIMERS SETUP row that BACK returns to
    void (*extra)();    // draws what the screen shows besides its digits
};

constexpr int16_t DIGIT_Y = 160;

void draw_hours_label()
{
    gfx_text(250, 174, "HOURS", 0, 10, GFX_ALIGN_LEFT, WHITE);
}

void draw_tenths_point()
{
    gfx_text(265, DIGIT_Y, ".", 0, 20, GFX_ALIGN_LEFT, WHITE);
}

// The code screens have four centred digits, matching value_of_digits(4) in their handlers.
const DigitScreen kCodeEnter = {"TIMERS SETUP", "HOBBS CODE", {"ENTER HOBBS CODE"}, {96}, 4,
                                {210, 230, 250, 270}, GFX_ALIGN_CENTRE, ROW_HOBBS_TIME, nullptr};
const DigitScreen kCodeCurrent = {"TIMER SETUPS", "HOBBS CODE", {"ENTER CURRENT HOBBS CODE"}, {96}, 4,
                                  {210, 230, 250, 270}, GFX_ALIGN_CENTRE, ROW_HOBBS_CODE, nullptr};
const DigitScreen kCodeNew = {"TIMERS SETUP", "HOBBS CODE", {"ENTER NEW CODE"}, {96}, 4,
                              {210, 230, 250, 270}, GFX_ALIGN_CENTRE, ROW_HOBBS_CODE, nullptr};
const DigitScreen kCodeConfirm = {"TIMERS SETUP", "HOBBS CODE", {"CONFIRM NEW CODE"}, {96}, 4,
                                  {210, 230, 250, 270}, GFX_ALIGN_CENTRE, ROW_HOBBS_CODE, nullptr};
// Four hour digits and a tenths digit at 276, right of the point drawn at 265.
const DigitScreen kHobbsTime = {"TIMERS SETUP", "HOBBS TIME",
                                {"USE THE ROTARY CONTROL", "TO ADJUST THE HOBBS TIME"}, {96, 114}, 5,
                                {185, 205, 225, 245, 276}, GFX_ALIGN_LEFT, ROW_HOBBS_TIME, draw_tenths_point};
const DigitScreen kHobbsTimeFiveHours = {"TIMERS SETUP", "HOBBS TIME",
                                         {"USE THE ROTARY CONTROL", "TO ADJUST THE HOBBS TIME"}, {96, 114}, 6,
                                         {165, 185, 205, 225, 245, 276}, GFX_ALIGN_LEFT, ROW_HOBBS_TIME,
                                         draw_tenths_point};
// Three digits, so at most 999 hours.
const DigitScreen kMaintTimer = {"TIMERS SETUP", "MAINTENANCE TIMER",
                                 {"USE THE ROTARY CONTROL", "TO ADJUST THE MAINTENANCE TIMER"}, {96, 114}, 3,
                                 {170, 190, 210}, GFX_ALIGN_LEFT, ROW_MAINT, draw_hours_label};
const DigitScreen kAirframeTimer = {"TIMERS SETUP", "AIRFRAME TIMER",
                                    {"USE THE ROTARY CONTROL", "TO ADJUST THE AIRFRAME", "INSPECTION TIMER"},
                                    {76, 94, 114}, 3, {170, 190, 210}, GFX_ALIGN_LEFT, ROW_AIRFRAME,
                                    draw_hours_label};

// Draws the screen and handles its key; true when the entry is complete (a push on the last
// digit), for the caller to act on.
bool digit_entry(const DigitScreen &s)
{
    // A cursor carried from a longer screen starts again at the first digit.
    if (g_menu_pos >= s.count)
        g_menu_pos = 0;
    menu_header(s.title, s.subtitle);
    // The lines stop at the first null; unset entries are zero-initialised.
    for (int i = 0; i < 3 && s.lines[i]; i++)
        gfx_text(240, s.line_y[i], s.lines[i], 0, 10, GFX_ALIGN_CENTRE, WHITE);
    for (uint8_t i = 0; i < s.count; i++) {
        char text[4];
        // % 10 keeps each drawn digit to one character.
        std::snprintf(text, sizeof text, "%d", int(g_code_digits[i] % 10));
        gfx_text(s.x[i], DIGIT_Y, text, 0, 20, s.align, g_menu_pos == i ? RED : WHITE);
    }
    if (s.extra)
        s.extra();
    menu_softkeys(MENU_KEYS_BACK);

    bool complete = false;
    // Taken after the clamp, so it refers to the digit under the cursor.
    uint8_t &d = g_code_digits[g_menu_pos];
    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        back_to_timers(s.back_row);
        break;
    case KEY_PUSH:
        if (g_menu_pos + 1 < s.count)
            g_menu_pos++;
        else
            complete = true;
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // A digit wraps from 9 to 0 and from 0 to 9.
        d = menu_cycle(d, 10, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
    return complete;
}

// A stored code of 0 opens the Hobbs-time entry without asking for a code.
void timers_action(uint8_t row)
{
    switch (row) {
    case ROW_HOBBS_TIME:
        g_menu_pos = 0;
        g_menu_edit = 0;
        if (g_settings.hobbs_code == 0)
            open_hobbs_time_adjust();
        else
            open_code_screen(menu_hobbs_code_enter);
        break;
    case ROW_HOBBS_CODE:
        open_code_screen(menu_hobbs_code_current);
        break;
    case ROW_MAINT:
        digits_of(g_maint_timer, 3);
        menu_show(menu_maint_timer_adjust, 0);
        break;
    case ROW_AIRFRAME:
        digits_of(g_airframe_timer, 3);
        menu_show(menu_airframe_timer_adjust, 0);
        break;
    case ROW_SET_TIME:
        // The date screen starts from the present UTC time and edits a copy.
        g_rtc_set_time = g_utc_time;
        menu_show(menu_utc_datetime_set, 0);
        break;
    default:
        break;
    }
}

bool is_action_row(uint8_t row)
{
    // Rows 1 to 4 and 8.
    return (row >= ROW_HOBBS_TIME && row <= ROW_AIRFRAME) || row == ROW_SET_TIME;
}

// One click on minimum RPM moves 10 × the step, so 10 RPM or 100 RPM, matching the X10/X100 label.
// It wraps between RPM_FLOOR and RPM_TOP. The UTC offset stops at ±UTC_OFFSET_LIMIT instead of
// wrapping.
void timers_edit(uint8_t row, bool up)
{
    SettingsRecord &s = g_settings;
    switch (row) {
    case ROW_MIN_RPM:
        s.hobbs_min_rpm =
            uint32_t(menu_step_wrap(s.hobbs_min_rpm, 10 * int64_t(menu_step_delta(up)), RPM_FLOOR, RPM_TOP));
        break;
    case ROW_FLIGHT_TIMER: s.flight_timer_display = menu_toggle(s.flight_timer_display); break;
    case ROW_UTC_OFFSET:
        s.utc_offset = int16_t(menu_step_clamp(s.utc_offset, up ? UTC_OFFSET_STEP : -UTC_OFFSET_STEP,
                                               -UTC_OFFSET_LIMIT, UTC_OFFSET_LIMIT));
        break;
    case ROW_RTC_SOURCE: s.rtc_source = menu_toggle(s.rtc_source); break;
    default: break;
    }
}

// Fields of SET UTC DATE & TIME in cursor order.
enum : uint8_t { FIELD_YEAR, FIELD_MONTH, FIELD_DAY, FIELD_HOUR, FIELD_MINUTE, FIELD_SECOND, FIELDS };

// Year, minutes and seconds move by the step, the others by one; every field jumps to its other
// end past either end (no month has its own length).
void datetime_edit(uint8_t field, bool up)
{
    DateTime &t = g_rtc_set_time;
    int64_t one = up ? 1 : -1, step = menu_step_delta(up);
    switch (field) {
    // Years wrap between 2000 and 2100.
    case FIELD_YEAR: t.year = uint16_t(menu_step_wrap(t.year, step, 2000, 2100)); break;
    case FIELD_MONTH: t.month = uint8_t(menu_step_wrap(t.month, one, 1, 12)); break;
    case FIELD_DAY: t.day = uint8_t(menu_step_wrap(t.day, one, 1, 31)); break;
    case FIELD_HOUR: t.hour = uint8_t(menu_step_wrap(t.hour, one, 0, 23)); break;
    case FIELD_MINUTE: t.minute = uint8_t(menu_step_wrap(t.minute, step, 0, 59)); break;
    case FIELD_SECOND: t.second = uint8_t(menu_step_wrap(t.second, step, 0, 59)); break;
    default: break;
    }
}

} // namespace

void menu_timers_setup()
{
    uint8_t rows = timers_rows();
    // Switching the RTC source to GPS drops a row; a cursor past the end goes to the top.
    if (g_menu_pos >= rows)
        g_menu_pos = 0;
    const SettingsRecord &s = g_settings;
    char text[16];
    menu_header("", "TIMERS SETUP");
    menu_scrollbar(g_menu_pos, rows);
    std::snprintf(text, sizeof text, "%u", unsigned(s.hobbs_min_rpm));
    menu_line(ROW_MIN_RPM, "HOBBS MINIMUM RPM 1: ", text);
    menu_action_line(ROW_HOBBS_TIME, "SET HOBBS TIME");
    menu_action_line(ROW_HOBBS_CODE, "CHANGE HOBBS CODE");
    menu_action_line(ROW_MAINT, "SET MAINTENANCE TIMER");
    menu_action_line(ROW_AIRFRAME, "SET AIRFRAME INSPECTION TIMER");
    menu_line(ROW_FLIGHT_TIMER, "EFIS FLIGHT TIMER DISPLAY: ", menu_choice(MENU_OFF_ON, s.flight_timer_display));
    // The sign is chosen first and the magnitude split with abs, so -330 shows "-05:30" and not a
    // negative remainder.
    int offset = s.utc_offset;
    std::snprintf(text, sizeof text, offset < 0 ? "-%02d:%02d" : "+%02d:%02d", std::abs(offset) / 60,
                  std::abs(offset) % 60);
    menu_line(ROW_UTC_OFFSET, "UTC OFFSET: ", text);
    menu_line(ROW_RTC_SOURCE, "RTC SOURCE: ", menu_choice(kRtcSources, s.rtc_source));
    if (rows > ROW_SET_TIME)
        menu_action_line(ROW_SET_TIME, "SET UTC DATE & TIME");
    menu_softkeys(MENU_KEYS_BACK);
    if (g_menu_pos == ROW_MIN_RPM)   // the RPM a click moves
        menu_step_label(g_menu_step == 10 ? "X100" : "X10");

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        menu_enter(MAIN_MENU_TIMERS_ENTRY);
        break;
    case KEY_SOFT3:
        if (g_menu_pos == ROW_MIN_RPM)
            menu_step_next(10);
        break;
    case KEY_PUSH:
        // Action rows open their screen on a push; other rows leave the push to menu_cursor_keys.
        if (is_action_row(g_menu_pos))
            timers_action(g_menu_pos);
        else
            menu_cursor_keys(rows);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        // Values change only when menu_value_or_cursor_keys returns true.
        if (menu_value_or_cursor_keys(rows))
            timers_edit(g_menu_pos, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void menu_hobbs_code_enter()
{
    if (!digit_entry(kCodeEnter))
        return;
    // A wrong code goes to the INCORRECT CODE box, which returns to TIMERS SETUP.
    if (value_of_digits(4) == g_settings.hobbs_code)
        open_hobbs_time_adjust();
    else
        show_code_result(0);
}

void menu_hobbs_time_adjust()
{
    if (!digit_entry(hobbs_hour_digits == 5 ? kHobbsTimeFiveHours : kHobbsTime))
        return;
    const uint32_t hours = value_of_digits(hobbs_hour_digits);
    const uint8_t tenths = digit(hobbs_hour_digits);
    // The digits confirmed as shown leave the running timer alone, hundredths and all.
    if (hours != hobbs_shown_hours || tenths != hobbs_shown_tenths) {
        // Five digits reach 99999, so the hours are capped at UINT16_MAX.
        g_hobbs_time = uint16_t(hours > UINT16_MAX ? UINT16_MAX : hours);
        g_hobbs_hundredths = uint8_t(10 * tenths);
        // Ticks are zeroed so the entered tenths count from now.
        g_hobbs_ticks = 0;
        hal_timers_changed();
    }
    back_to_timers(ROW_HOBBS_TIME);
}

void menu_hobbs_code_current()
{
    if (!digit_entry(kCodeCurrent))
        return;
    uint32_t code = value_of_digits(4);
    // The master code also opens the new-code screen.
    if (code == g_settings.hobbs_code || code == HOBBS_MASTER_CODE) {
        open_code_screen(menu_hobbs_code_new);
    } else {
        show_code_result(0);
        g_menu_pos = ROW_HOBBS_CODE;
    }
}

void menu_hobbs_code_new()
{
    if (!digit_entry(kCodeNew))
        return;
    // At most 9999, so the value fits int16_t.
    int16_t code = int16_t(value_of_digits(4));
    open_code_screen(menu_hobbs_code_confirm);
    // Set after the screen opens; the confirm screen compares against it.
    g_code_result = code;
}

void menu_hobbs_code_confirm()
{
    if (!digit_entry(kCodeConfirm))
        return;
    int16_t code = int16_t(value_of_digits(4));
    if (code == g_code_result) {
        // Storing 0000 makes SET HOBBS TIME open without asking for a code.
        g_settings.hobbs_code = uint16_t(code);
        show_code_result(1);
    } else {
        show_code_result(0);
    }
}

void menu_hobbs_code_result()
{
    menu_msg_frame(70, 115);
    bool changed = g_code_result == 1;
    gfx_text(250, 105, changed ? "CODE" : "INCORRECT", 0, 20, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(250, 145, changed ? "CHANGED" : "CODE", 0, 20, GFX_ALIGN_CENTRE, WHITE);
    // Any key returns to TIMERS SETUP with the cursor on CHANGE HOBBS CODE.
    if (g_key_event != KEY_NONE) {
        g_menu_pos = ROW_HOBBS_CODE;
        g_current_screen = menu_timers_setup;
        g_key_event = KEY_NONE;
    }
}

void menu_maint_timer_adjust()
{
    if (!digit_entry(kMaintTimer))
        return;
    g_maint_timer = uint16_t(value_of_digits(3));
    // The minutes and ticks are zeroed so the entered hours count from now.
    g_maint_minutes = 0;
    g_maint_ticks = 0;
    hal_timers_changed();
    back_to_timers(ROW_MAINT);
}

void menu_airframe_timer_adjust()
{
    if (!digit_entry(kAirframeTimer))
        return;
    // The minutes are zeroed with the new hours.
    g_airframe_timer = uint16_t(value_of_digits(3));
    g_airframe_minutes = 0;
    hal_timers_tick();
    back_to_timers(ROW_AIRFRAME);
}

void menu_utc_datetime_set()
{
    // Six fields, in the cursor order of the FIELD_ enum.
    if (g_menu_pos >= FIELDS)
        g_menu_pos = 0;
    const DateTime &t = g_rtc_set_time;
    menu_header("TIMERS SETUP", "SET UTC DATE & TIME");
    gfx_text(240, 76, "USE THE ROTARY CONTROL", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 94, "TO SET THE DATE & TIME", 0, 10, GFX_ALIGN_CENTRE, WHITE);
    struct Item { int16_t x, y; const char *format; int value; };
    // The order follows the FIELD_ enum. The separators drawn after the loop sit between these
    // positions.
    const Item fields[FIELDS] = {{149, 140, "%04d", t.year}, {240, 140, "%02d", t.month}, {291, 140, "%02d", t.day},
                                 {168, 180, "%02d", t.hour}, {220, 180, "%02d", t.minute}, {272, 180, "%02d", t.second}};
    for (uint8_t i = 0; i < FIELDS; i++) {
        char text[8];
        std::snprintf(text, sizeof text, fields[i].format, fields[i].value);
        gfx_text(fields[i].x, fields[i].y, text, 0, 20, GFX_ALIGN_LEFT, g_menu_pos == i ? RED : WHITE);
    }
    gfx_text(228, 140, "/", 0, 20, GFX_ALIGN_LEFT, WHITE);
    gfx_text(281, 140, "/", 0, 20, GFX_ALIGN_LEFT, WHITE);
    gfx_text(208, 180, ":", 0, 20, GFX_ALIGN_LEFT, WHITE);
    gfx_text(260, 180, ":", 0, 20, GFX_ALIGN_LEFT, WHITE);
    menu_softkeys(MENU_KEYS_BACK);

    switch (g_key_event) {
    case KEY_SOFT1:
        menu_leave();
        break;
    case KEY_SOFT2:
        back_to_timers(ROW_SET_TIME);
        break;
    // A push on the last field returns to the SET UTC DATE & TIME row.
    case KEY_PUSH:
        if (g_menu_pos + 1 < FIELDS)
            g_menu_pos++;
        else
            back_to_timers(ROW_SET_TIME);
        break;
    case KEY_PLUS:
    case KEY_MINUS:
        datetime_edit(g_menu_pos, g_key_event == KEY_PLUS);
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}
