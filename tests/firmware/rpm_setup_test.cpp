/*
 * Checks the RPM 1 and RPM 2 set-up pages through the MenuTest fixture: which rows each display
 * form lists, how the knob changes each kind of value, how the step key and the cursor behave, and
 * what leaving a page does. The helper rows() asks menu_rpm_setup_rows for the row kinds of an
 * input. The helper turn() finds the row of a kind and turns the knob on it through MenuTest::turn
 * on that input's page. Each case sets g_settings, g_menu_step or the cursor globals before
 * acting, because the row list and the result depend on what those globals hold at the moment of
 * the key.
 */
#include <vector>

#include "display/main_display.h"
#include "display/screen.h"
#include "menus/ems_setup.h"
#include "menus/menu_framework.h"
#include "menus/rpm_setup.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/engine.h"
#include "unitdata/settings.h"

namespace {

class RpmSetupTest : public MenuTest {
protected:
    // Fills a buffer of RPM_SETUP_MAX_ROWS bytes with the row kinds for input 1 or 2, then returns
    // only the first n of them. The count that menu_rpm_setup_rows returns bounds the copy, so
    // buffer entries past it never reach a comparison.
    static std::vector<uint8_t> rows(uint8_t input)
    {
        uint8_t kinds[RPM_SETUP_MAX_ROWS];
        uint8_t n = menu_rpm_setup_rows(input, kinds);
        return std::vector<uint8_t>(kinds, kinds + n);
    }

    // One turn of the knob on the row of `kind`, in edit mode.
    static void turn(uint8_t input, uint8_t kind, uint8_t key)
    {
        auto r = rows(input);
        bool found = false;
        uint8_t row = 0;
        // Scans every row and keeps the last match, so a kind listed twice would have its later
        // row turned. found stays false when the current display form hides the kind.
        for (uint8_t i = 0; i < r.size(); i++)
            if (r[i] == kind) {
                row = i;
                found = true;
            }
        // ASSERT_TRUE in a void helper returns from the helper only. A missing row is reported as
        // a failure and the turn is skipped, while the calling test goes on to its next case.
        ASSERT_TRUE(found) << "no row of kind " << int(kind) << " on RPM " << int(input);
        // Input 1 turns on menu_rpm1_setup; any other input turns on menu_rpm2_setup.
        MenuTest::turn(input == 1 ? menu_rpm1_setup : menu_rpm2_setup, row, key);
    }
};

TEST_F(RpmSetupTest, RowsFollowTheDisplayForm)
{
    // The twelve rows of display form 0, in page order. Form 1 inserts the 100% row as the third,
    // which makes thirteen. The two size checks at the end pin both counts.
    const std::vector<uint8_t> rpm = {RPM_ITEM_DISPLAY,       RPM_ITEM_LABEL,          RPM_ITEM_DISPLAY_MAX,
                                      RPM_ITEM_DISPLAY_MIN,   RPM_ITEM_HIGH_ALARM_ON,  RPM_ITEM_HIGH_ALARM,
                                      RPM_ITEM_HIGH_CAUTION,  RPM_ITEM_LOW_CAUTION,    RPM_ITEM_LOW_ALARM_ON,
                                      RPM_ITEM_LOW_ALARM,     RPM_ITEM_PULSES,         RPM_ITEM_RESOLUTION};
    std::vector<uint8_t> percent = rpm;
    percent.insert(percent.begin() + 2, RPM_ITEM_100PCT);
    struct Case { uint8_t display; std::vector<uint8_t> kinds; };
    // Form 2 and the out-of-range form 9 both list only the display row, the same as the OFF page.
    const Case cases[] = {{0, rpm}, {1, percent}, {2, {RPM_ITEM_DISPLAY}}, {9, {RPM_ITEM_DISPLAY}}};
    for (const auto &c : cases) {
        // Both inputs get the same form, so each case checks RPM 1 and RPM 2 against one expected
        // list.
        g_settings.rpm1_display = c.display;
        g_settings.rpm2_display = c.display;
        EXPECT_EQ(rows(1), c.kinds) << int(c.display);
        EXPECT_EQ(rows(2), c.kinds) << int(c.display);
    }
    EXPECT_EQ(rpm.size(), 12u);
    EXPECT_EQ(percent.size(), 13u);
}

TEST_F(RpmSetupTest, Rpm1GoesOffOnlyWhileRpm2IsOff)
{
    struct Case { uint8_t input, rpm1, rpm2, key, result; };
    // Forms run 0, 1, 2 and wrap, with 2 as OFF. While RPM 2 is on, RPM 1 skips OFF: form 1 plus
    // lands on 0, and form 0 minus lands on 1. With RPM 2 at 2, RPM 1 may step onto 2. RPM 2
    // reaches 2 from either side whatever RPM 1 holds.
    const Case cases[] = {
        {1, 1, 0, KEY_PLUS, 0}, {1, 0, 0, KEY_MINUS, 1}, {1, 0, 1, KEY_PLUS, 1},
        {1, 1, 2, KEY_PLUS, 2}, {1, 0, 2, KEY_MINUS, 2}, {1, 2, 2, KEY_PLUS, 0},
        {2, 2, 1, KEY_PLUS, 2}, {2, 2, 0, KEY_MINUS, 2}, {2, 2, 2, KEY_PLUS, 0},   // RPM 2 may always go OFF
    };
    for (auto c : cases) {
        g_settings.rpm1_display = c.rpm1;
        g_settings.rpm2_display = c.rpm2;
        turn(c.input, RPM_ITEM_DISPLAY, c.key);
        // Only the turned input's form is read back; the other input keeps what the case set.
        uint8_t after = c.input == 1 ? g_settings.rpm1_display : g_settings.rpm2_display;
        EXPECT_EQ(after, c.result) << "RPM " << int(c.input) << " from " << int(c.rpm1) << "/" << int(c.rpm2);
    }
}

// RPM 2's fields lie the same way as RPM 1's, this far on.
constexpr size_t RPM2_SHIFT = offsetof(SettingsRecord, rpm2_display) - offsetof(SettingsRecord, rpm1_display);

TEST_F(RpmSetupTest, RpmValuesMoveByTensAndWrapAtTheirRange)
{
    struct Case { uint8_t kind; size_t field; uint32_t value; uint16_t step; uint8_t key; uint32_t result; };
    // Values move by ten times g_menu_step and wrap at their range. For example, high alarm 5800
    // with step 10 goes to 5900, and low alarm 500 with step 1 goes to 490. Going past an end
    // wraps to the other end: display max 99000 plus goes to 100, high caution 150 minus 100 would
    // be 50 and wraps to 99000, and display min 99000 plus 100 wraps to 0.
    const Case cases[] = {
        {RPM_ITEM_DISPLAY_MAX, offsetof(SettingsRecord, rpm1_display_max), 99000, 1, KEY_PLUS, 100},
        {RPM_ITEM_DISPLAY_MAX, offsetof(SettingsRecord, rpm1_display_max), 100, 1, KEY_MINUS, 99000},
        {RPM_ITEM_DISPLAY_MIN, offsetof(SettingsRecord, rpm1_display_min), 500, 100, KEY_MINUS, 99000},
        {RPM_ITEM_DISPLAY_MIN, offsetof(SettingsRecord, rpm1_display_min), 99000, 10, KEY_PLUS, 0},
        {RPM_ITEM_HIGH_ALARM, offsetof(SettingsRecord, rpm1_high_alarm), 5800, 10, KEY_PLUS, 5900},
        {RPM_ITEM_HIGH_CAUTION, offsetof(SettingsRecord, rpm1_high_caution), 150, 10, KEY_MINUS, 99000},
        {RPM_ITEM_LOW_CAUTION, offsetof(SettingsRecord, rpm1_low_caution), 0, 1, KEY_MINUS, 99000},
        {RPM_ITEM_LOW_ALARM, offsetof(SettingsRecord, rpm1_low_alarm), 500, 1, KEY_MINUS, 490},
        {RPM_ITEM_100PCT, offsetof(SettingsRecord, rpm1_100pct), 98990, 1, KEY_PLUS, 99000},
        {RPM_ITEM_100PCT, offsetof(SettingsRecord, rpm1_100pct), 100, 1, KEY_MINUS, 99000},
    };
    for (auto c : cases)
        for (uint8_t input : {1, 2}) {
            // RPM 2's field sits RPM2_SHIFT bytes after RPM 1's, so the same case drives both
            // inputs.
            size_t field = c.field + (input == 2 ? RPM2_SHIFT : 0);
            // Form 1 is the one whose row list holds RPM_ITEM_100PCT, so both inputs are set to it
            // before each turn.
            g_settings.rpm1_display = 1;
            g_settings.rpm2_display = 1;
            cfg_set_field<uint32_t>(field, c.value);
            g_menu_step = c.step;
            turn(input, c.kind, c.key);
            EXPECT_EQ(cfg_field<uint32_t>(field), c.result)
                << "RPM " << int(input) << " kind " << int(c.kind) << " from " << c.value;
        }
}

TEST_F(RpmSetupTest, PulsesPerRevolutionNeverReachZero)
{
    struct Case { uint16_t value, step; uint8_t key; uint16_t result; };
    // Pulses per revolution wrap between 1 and 5000 and otherwise move by the step itself. For
    // example, 1 minus 1 and 5 minus 10 both land on 5000; 5000 plus 1 and 4995 plus 10 land on 1;
    // 10 minus 1 gives 9; and 60 plus 100 gives 160.
    const Case cases[] = {{1, 1, KEY_MINUS, 5000}, {5, 10, KEY_MINUS, 5000}, {10, 1, KEY_MINUS, 9},
                          {5000, 1, KEY_PLUS, 1}, {4995, 10, KEY_PLUS, 1}, {60, 100, KEY_PLUS, 160}};
    // Form 0 keeps RPM 2 on, so its page lists the pulses row that turn() looks for.
    g_settings.rpm2_display = 0;
    for (auto c : cases) {
        g_settings.rpm1_pulses_per_rev = c.value;
        g_settings.rpm2_pulses_per_rev = c.value;
        g_menu_step = c.step;
        turn(1, RPM_ITEM_PULSES, c.key);
        // The step is loaded again so that RPM 2's turn uses the case's step, whatever the first
        // turn left in g_menu_step.
        g_menu_step = c.step;
        turn(2, RPM_ITEM_PULSES, c.key);
        // Unary plus promotes the uint16_t fields so that gtest prints them as numbers.
        EXPECT_EQ(+g_settings.rpm1_pulses_per_rev, c.result) << c.value;
        EXPECT_EQ(+g_settings.rpm2_pulses_per_rev, c.result) << c.value;
    }
}

TEST_F(RpmSetupTest, ChoicesWrapWithinTheirTables)
{
    struct Case { uint8_t kind, from, key, to; };
    // Resolution wraps over 0..3 and the label over 0..8. Each alarm switch toggles between 0 and
    // 1.
    const Case cases[] = {{RPM_ITEM_RESOLUTION, 3, KEY_PLUS, 0}, {RPM_ITEM_RESOLUTION, 0, KEY_MINUS, 3},
                          {RPM_ITEM_LABEL, 8, KEY_PLUS, 0},      {RPM_ITEM_LABEL, 0, KEY_MINUS, 8},
                          {RPM_ITEM_HIGH_ALARM_ON, 1, KEY_MINUS, 0}, {RPM_ITEM_LOW_ALARM_ON, 0, KEY_PLUS, 1}};
    for (auto c : cases) {
        // The field is picked by kind. Only RPM 1's fields are used, and each is read and written
        // as a single byte.
        size_t field = c.kind == RPM_ITEM_RESOLUTION      ? offsetof(SettingsRecord, rpm1_resolution)
                       : c.kind == RPM_ITEM_LABEL         ? offsetof(SettingsRecord, rpm1_label)
                       : c.kind == RPM_ITEM_HIGH_ALARM_ON ? offsetof(SettingsRecord, rpm1_high_alarm_on)
                                                          : offsetof(SettingsRecord, rpm1_low_alarm_on);
        cfg_set_field<uint8_t>(field, c.from);
        turn(1, c.kind, c.key);
        EXPECT_EQ(cfg_field<uint8_t>(field), c.to) << "kind " << int(c.kind) << " from " << int(c.from);
    }
}

TEST_F(RpmSetupTest, StepCyclesOnAnyRowAndTheCursorWrapsOverTheRows)
{
    g_current_screen = menu_rpm1_setup;
    g_settings.rpm1_display = 0;
    // Starting from a step of 1, as the first press's 10 shows, SOFT3 cycles the step 1, 10, 100
    // and back to 1.
    for (uint16_t next : {10, 100, 1}) {
        press(KEY_SOFT3);
        EXPECT_EQ(g_menu_step, next);
    }
    struct Case { uint8_t display, last; };
    // The last row is 11 in form 0 and 12 in form 1, that is, 12 and 13 rows. Plus past the last
    // row wraps to row 0, and minus from row 0 wraps back to the last.
    for (auto c : {Case{0, 11}, Case{1, 12}}) {
        g_settings.rpm1_display = c.display;
        g_menu_pos = c.last;
        press(KEY_PLUS);
        EXPECT_EQ(g_menu_pos, 0);
        press(KEY_MINUS);
        EXPECT_EQ(g_menu_pos, c.last);
        menu_rpm1_setup();   // the next frame scrolls to the cursor
        // With the cursor on the last row, the frame scrolls so that g_menu_top is last - 10: 1
        // for form 0 and 2 for form 1. The rows from top to last then number eleven.
        EXPECT_EQ(g_menu_top, c.last - 10);
    }
    g_settings.rpm1_display = 1;
    // RPM 2 is set to OFF first, since RPM 1 may hold form 2 only while RPM 2 is off.
    g_settings.rpm2_display = 2;
    g_menu_pos = 0;
    for (uint8_t key : {KEY_PLUS, KEY_MINUS}) {   // only one row while OFF
        // With RPM 1 at OFF only the display row is listed, so neither key moves the cursor off
        // row 0.
        g_settings.rpm1_display = 2;
        press(key);
        EXPECT_EQ(g_menu_pos, 0);
    }
}

TEST_F(RpmSetupTest, LeavingRpm1RederivesTheRpmConstantAndRpm2DoesNot)
{
    struct Case { ScreenFn page; uint8_t key; bool rederived; uint8_t entry; };
    // Leaving either page ends edit mode. SOFT1 goes to the main display; SOFT2 goes back to the
    // EMS set-up menu with the cursor on that page's entry. The entry value is only checked for
    // the SOFT2 cases.
    const Case cases[] = {{menu_rpm1_setup, KEY_SOFT1, true, 0}, {menu_rpm1_setup, KEY_SOFT2, true, EMS_ENTRY_RPM1},
                          {menu_rpm2_setup, KEY_SOFT1, false, 0}, {menu_rpm2_setup, KEY_SOFT2, false, EMS_ENTRY_RPM2}};
    for (auto c : cases) {
        g_settings.rpm1_pulses_per_rev = 20;
        g_rpm_constant = 1;
        open(c.page, 3, 1);
        press(c.key);
        // Only RPM 1's page rederives g_rpm_constant. With 20 pulses a revolution it becomes (6000
        // / 20) * 15586 = 300 * 15586 = 4675800. RPM 2's page leaves the marker value 1 untouched.
        EXPECT_EQ(g_rpm_constant, c.rederived ? (6000 / 20) * 15586 : 1);
        EXPECT_EQ(g_menu_edit, 0);
        if (c.key == KEY_SOFT2) {
            EXPECT_EQ(g_current_screen, menu_ems_setup);
            EXPECT_EQ(g_menu_pos, c.entry);
        } else {
            EXPECT_EQ(g_current_screen, scr_main_display);
        }
    }
}

} // namespace
