/*
 * Runs two popup windows: the autopilot window and the servo pre-flight test. Each is redrawn on
 * every call with its soft keys, answers the key pending in g_key_event, and then clears it. The
 * test is a state machine in g_ap_preflight_step. Each drive step sends a servo to a limit, stamps
 * its start tick, and moves on when the servo reports the target, NEXT is pressed or
 * AP_PREFLIGHT_STEP_TICKS pass. Bank steps run first, then pitch, and a zero servo setting means
 * that part is not driven. Setting g_popup_timeout to 0 closes either window.
 */
#include "display/autopilot_popup.h"

#include "display/heading_tape.h"
#include "display/screen.h"
#include "display/tapes.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "menus/menu_framework.h"
#include "nav/nav_state.h"
#include "unitdata/air_data.h"
#include "unitdata/autopilot.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"

uint8_t g_ap_preflight_step;
uint32_t g_ap_preflight_tick;

namespace {

constexpr uint8_t OPEN_TIME = 10;
constexpr uint16_t PREFLIGHT_MAX_MPH = 30;

// The box both windows show their message in.
void message_box(uint8_t fill, const char *line1, const char *line2)
{
    gfx_fill_rect(135, 100, 345, 170, fill);
    gfx_draw_rect(135, 100, 345, 170, WHITE);
    if (line1)
        gfx_text(240, 113, line1, 0, 12, GFX_ALIGN_CENTRE, WHITE);
    if (line2)
        gfx_text(240, 138, line2, 0, 12, GFX_ALIGN_CENTRE, WHITE);
}

const char *fail_text(uint8_t reason)
{
    static const char *const kReasons[] = {"", "NO AHRS", "GPS AHRS", "PITCH SERVO", "BANK SERVO"};
    // A reason past the table shows an empty line.
    return reason < sizeof kReasons / sizeof kReasons[0] ? kReasons[reason] : "";
}

int32_t altitude_target()
{
    // A negative displayed altitude is targeted as 0.
    return g_baro_alt_disp < 0 ? 0 : g_baro_alt_disp;
}

// Engages unless engaged already; once engaged the targets and the lateral mode are set and the
// window closes. A failed engage leaves the window open on its failure box.
void engage_on(uint8_t nav_mode)
{
    if (!g_ap_engaged)
        ap_engage();
    if (!g_ap_engaged)
        return;
    // Only the bugs mode takes the current heading as its heading bug; waypoint mode leaves the
    // bug as it was.
    if (nav_mode == AP_NAV_BUGS)
        g_heading_bug = ins_display_heading();
    // Both modes set the altitude bug to the displayed altitude before ap_targets_changed sees the
    // targets.
    g_altitude_bug = altitude_target();
    ap_targets_changed();
    g_ap_nav_mode = nav_mode;
    g_popup_timeout = 0;
}

// ---- pre-flight test ---------------------------------------------------------------------

enum : uint8_t {
    STEP_BANK_START, STEP_BANK_LEFT, STEP_BANK_RIGHT, STEP_BANK_ZERO,
    STEP_PITCH_START, STEP_PITCH_UP, STEP_PITCH_DOWN, STEP_PITCH_ZERO, STEPS
};

// The start steps move on within the same call, so they have no text.
const char *const kStepTexts[STEPS] = {
    nullptr, "BANK LEFT", "BANK RIGHT", "BANK ZERO", nullptr, "PITCH UP", "PITCH DOWN", "PITCH ZERO",
};

int32_t middle(int16_t a, int16_t b)
{
    // The midpoint in either order, in 32 bits so that hi - lo cannot overflow int16. Limits 100
    // and -300 give -300 + 400 / 2 = -100.
    int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    return lo + (hi - lo) / 2;
}

void next_step(uint8_t step)
{
    g_ap_preflight_step = step;
    // step_done measures each step's time from this tick.
    g_ap_preflight_tick = g_tick_count;
}

void close_test()
{
    g_popup_timeout = 0;
    ap_servo_test_stop();
}

// A step waits for its servo to report the target (drive steps only), for NEXT, which it takes,
// or for its time to run out.
bool step_done(const int16_t *reported, int32_t target)
{
    bool done = g_tick_count - g_ap_preflight_tick >= AP_PREFLIGHT_STEP_TICKS;
    if (g_key_event == KEY_SOFT2) {
        g_key_event = KEY_NONE;
        done = true;
    }
    // The two zero steps pass nullptr and end only on NEXT or on time.
    if (reported && *reported == target)
        done = true;
    return done;
}

void run_step()
{
    const SettingsRecord &s = g_settings;
    const uint8_t step = g_ap_preflight_step;
    // While a step runs, each call tops the window up to OPEN_TIME. The start steps and an
    // out-of-range step do not, so they leave the count as it was.
    if (step != STEP_BANK_START && step != STEP_PITCH_START && step < STEPS)
        g_popup_timeout = OPEN_TIME;
    switch (step) {
    case STEP_BANK_LEFT:
        if (step_done(&g_bank_servo_pos, s.ap_bank_left_limit)) {
            ap_servo_test_drive(uint16_t(s.ap_bank_right_limit));
            next_step(STEP_BANK_RIGHT);
        }
        break;
    case STEP_BANK_RIGHT:
        if (step_done(&g_bank_servo_pos, s.ap_bank_right_limit)) {
            ap_servo_test_drive(uint16_t(middle(s.ap_bank_left_limit, s.ap_bank_right_limit)));
            next_step(STEP_BANK_ZERO);
        }
        break;
    case STEP_BANK_ZERO:
        if (step_done(nullptr, 0)) {
            ap_servo_test_stop();
            // Goes straight to the pitch start, which stamps its own tick when it drives.
            g_ap_preflight_step = STEP_PITCH_START;
        }
        break;
    case STEP_PITCH_START:
        // Without a pitch servo the test ends after the bank part.
        if (!s.ap_pitch_servo) {
            close_test();
            break;
        }
        // Chosen before the first drive of each part, so that ap_servo_test_drive moves the servo
        // under test.
        g_ap_servo_sel = SERVO_PITCH;
        ap_servo_test_drive(uint16_t(s.ap_pitch_up_limit));
        next_step(STEP_PITCH_UP);
        break;
    case STEP_PITCH_UP:
        if (step_done(&g_pitch_servo_pos, s.ap_pitch_up_limit)) {
            ap_servo_test_drive(uint16_t(s.ap_pitch_down_limit));
            next_step(STEP_PITCH_DOWN);
        }
        break;
    case STEP_PITCH_DOWN:
        if (step_done(&g_pitch_servo_pos, s.ap_pitch_down_limit)) {
            ap_servo_test_drive(uint16_t(middle(s.ap_pitch_down_limit, s.ap_pitch_up_limit)));
            next_step(STEP_PITCH_ZERO);
        }
        break;
    case STEP_PITCH_ZERO:
        if (step_done(nullptr, 0))
            close_test();
        break;
    default:   // STEP_BANK_START and anything a stray NEXT pushed past the last step
        if (!s.ap_bank_servo) {
            // Without a bank servo the test goes straight to the bank zero step, which still waits
            // in step_done before the pitch part.
            g_ap_preflight_step = STEP_BANK_ZERO;
            break;
        }
        g_ap_servo_sel = SERVO_BANK;
        ap_servo_test_drive(uint16_t(s.ap_bank_left_limit));
        next_step(STEP_BANK_LEFT);
        break;
    }
}

} // namespace

void pop_autopilot()
{
    // WPT is labelled only while a goto is active, the same condition SOFT3 checks.
    menu_softkeys5("AUTOPILOT", "EXIT", "BUGS", g_goto_active == 1 ? "WPT" : "", g_ap_engaged ? "ON" : "OFF", "");
    if (g_ap_fail_reason != AP_OK)
        message_box(RED, "AUTOPILOT FAIL", fail_text(g_ap_fail_reason));

    // The window runs down with the count the main display opened it with.
    switch (g_key_event) {
    case KEY_SOFT1:
        g_popup_timeout = 0;
        break;
    case KEY_SOFT2:
        engage_on(AP_NAV_BUGS);
        break;
    case KEY_SOFT3:
        if (g_goto_active == 1)
            engage_on(AP_NAV_WAYPOINT);
        break;
    case KEY_SOFT4:
        // With the autopilot off this key does nothing here; engaging is done through BUGS or WPT.
        if (g_ap_engaged)
            ap_engage();
        break;
    default:
        break;
    }
    g_key_event = KEY_NONE;
}

void pop_ap_preflight()
{
    menu_softkeys5("AP PREFLIGHT", "EXIT", "NEXT", "", "", "");
    if (g_ias_mph >= PREFLIGHT_MAX_MPH) {
        // no servo moves in the air
        message_box(RED, "AIRSPEED ABOVE", "30mph");
        g_popup_timeout = OPEN_TIME;
    } else {
        uint8_t step = g_ap_preflight_step;
        message_box(BLACK, nullptr, nullptr);
        // After a NEXT past the last step no text is shown, and run_step's default starts the bank
        // part again.
        if (step < STEPS && kStepTexts[step])
            gfx_text(240, 125, kStepTexts[step], 0, 12, GFX_ALIGN_CENTRE, WHITE);
        run_step();
    }

    if (g_key_event == KEY_SOFT1)
        close_test();
    else if (g_key_event == KEY_SOFT2)
        g_ap_preflight_step++;
    g_key_event = KEY_NONE;
}
