/*
 * Both primary flight display pages run one drawing sequence, pfd, driven by a PfdLayout table of
 * instrument positions. The full and split pages therefore differ only in these numbers and in a
 * final clearing of the right-hand panel. The attitude block is drawn first because, with no
 * attitude source, it fills the whole screen grey, and the tapes and boxes are painted over it.
 * The information page shows a stored picture, the checklist or a title, depending on
 * g_info_display_mode.
 */
#include "display/flight_pages.h"

#include "display/flight_boxes.h"
#include "display/heading_tape.h"
#include "display/horizon.h"
#include "display/tapes.h"
#include "display/vfr_readouts.h"
#include "gfx/colours.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "nav/infopages.h"
#include "nav/nav_state.h"
#include "unitdata/autopilot.h"
#include "unitdata/settings.h"

namespace {

// Where the two layouts put their instruments; both draw the same sequence.
struct PfdLayout {
    int16_t clip_width;
    int16_t cx;                  // centre column of the attitude instruments
    int16_t horizon_right;
    int16_t tape_left, tape_right, tape_degrees, tape_left_degrees;   // heading tape
    int16_t altitude_x;
    int16_t baro_x;
    int16_t density_x;
    int16_t vsi_x;
    int16_t gforce_x;
    int16_t wind_calc_x, wind_calc_y, wind_x, wind_y, wind_large;
    bool split;
    int16_t co_x;
};

// Values follow the field order. The full layout centres on column 240 of 480; the split one keeps
// columns 0..352 with the attitude centred at 170 and the smaller wind arrow.
const PfdLayout kFull = {480, 240, 479, 60, 418, 70, 36, 347, 409, 382, 385, 369, 359, 40, 359, 85, 1, false, 382};
const PfdLayout kSplit = {353, 170, 352, 60, 278, 40, 22, 210, 269, 264, 245, 251, 250, 35, 250, 70, 0, true, 264};

void attitude_block(const PfdLayout &l)
{
    const SettingsRecord &s = g_settings;
    // Attitude source 2 or higher draws no horizon, only grey and, with a compass type set, the
    // slip ball.
    if (s.attitude_source >= 2) {
        gfx_fill_screen(NO_ATTITUDE_GREY);
        if (s.slip_ball_display == 1 && g_compass_type != 0)
            ins_slip_ball(l.cx);
        return;
    }
    ins_horizon(l.cx, l.horizon_right);
    if (s.pitch_markers == 1)
        ins_pitch_ladder(l.cx);
    if (s.bank_indicator == 1) {
        if (s.bank_indicator_type == 0)
            ins_bank_indicator_fixed(l.cx);
        else
            ins_bank_indicator_rotating(l.cx);
    }
    // Source 1 still draws the horizon, with its no-attitude label over it.
    if (s.attitude_source == 1)
        ins_no_attitude_label(l.cx);
    ins_center_symbol(l.cx);
    // The slip ball needs attitude source 0 or a compass type other than 0.
    if (s.slip_ball_display == 1 && (s.attitude_source == 0 || g_compass_type != 0))
        ins_slip_ball(l.cx);
    if (s.turn_rate_display == 1)
        ins_turn_rate_bar(l.cx, 35);
}

void pfd(const PfdLayout &l)
{
    const SettingsRecord &s = g_settings;
    // Set before anything is drawn, so the whole sequence runs with this layout's width.
    g_clip_width = l.clip_width;
    attitude_block(l);
    if (s.compass_display != 0)
        ins_heading_tape(l.cx, l.tape_left, l.tape_right, l.tape_degrees, l.tape_left_degrees);

    ins_altitude_tape(l.altitude_x);
    ins_baro_box(l.baro_x);
    if (s.density_alt_display == 1)
        ins_density_alt_box(l.density_x);
    ins_vsi_tape(l.vsi_x);

    ins_asi_tape();
    ins_pfd_tas_box();
    // The G readout shows only with attitude source 0.
    if (s.gforce_display == 1 && s.attitude_source == 0)
        ins_pfd_gforce(l.gforce_x);
    ins_pfd_gs_box();
    ins_pfd_timers();

    if (s.volts_display == 1)
        ins_pfd_volts_box(56, 82);
    if (s.oat_display == 1)
        ins_pfd_oat_box(56, 62);
    ins_gps_fix_label(56, 44);

    if (s.wind_display == 1) {
        ins_wind_calc(l.wind_calc_x, l.wind_calc_y);
        ins_wind_draw(l.wind_x, l.wind_y, uint8_t(l.wind_large));
    }

    // The right-hand panel starts clean, and the attitude area's columns 340..352 with it.
    if (l.split)
        gfx_fill_rect(340, 0, 479, 271, BLACK);

    if (g_goto_active == 1)
        ins_pfd_cdi(l.cx);
    if (s.co_monitor == 1)
        ins_pfd_co_box(l.co_x);
    if (s.xpdr_type != 0)
        ins_pfd_xpdr_box();
    if ((s.ap_bank_servo || s.ap_pitch_servo) && g_ap_engaged == 1)
        ins_pfd_ap_label();

    // Drawn last, over every readout.
    ins_attitude_exceeded(l.cx);
}

} // namespace

void scr_pfd_full()
{
    pfd(kFull);
}

void scr_pfd_split()
{
    pfd(kSplit);
}

void scr_info_checklist_text()
{
    // The selected line stays on screen: up to 13 lines show, the selection at most the last.
    int first = g_checklist_scroll > 12 ? g_checklist_scroll - 12 : 0;
    for (int i = 0; i < g_checklist_count && i < CHECKLIST_MAX_LINES; i++) {
        int y = 20 * (i - first);
        if (y > 240)
            break;
        if (y < 0)
            continue;
        uint8_t colour = i == g_checklist_scroll ? RED : WHITE;
        const char *line = g_checklist_lines[i];
        int16_t x = 0;
        // Each character is drawn on its own and advanced by its drawn width. A line stops at a
        // NUL, CHECKLIST_LINE_SIZE characters or x 460.
        for (int k = 0; k < CHECKLIST_LINE_SIZE && line[k] && x < 460; k++) {
            const char one[2] = {line[k], 0};
            gfx_text(x, int16_t(y), one, 0, 10, GFX_ALIGN_LEFT, colour);
            x = int16_t(x + (g_text_x1 - g_text_x0));
        }
    }
}

void scr_info_display()
{
    // The picture mode restores the background without clearing; every other mode clears the
    // screen first.
    if (g_info_display_mode == INFO_SHOWS_PICTURE) {
        gfx_restore_background();
        return;
    }
    gfx_clear_screen();
    if (g_info_display_mode == INFO_SHOWS_CHECKLIST) {
        scr_info_checklist_text();
        return;
    }
    gfx_text(240, 90, "INFORMATION", 0, 20, GFX_ALIGN_CENTRE, WHITE);
    gfx_text(240, 140, "DISPLAY", 0, 20, GFX_ALIGN_CENTRE, WHITE);
}
