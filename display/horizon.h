// The attitude instruments of the flight display: artificial horizon, pitch ladder, bank
// scales, centre symbol, slip ball, turn-rate bar and the failure overlay. Each is drawn about
// the centre column cx and the attitude centre row.
#pragma once
#include <cstdint>

constexpr int16_t ATT_CENTER_Y = 136;

// Set only by REALIGN AHRS (to 0); non-zero shows the "ATTITUDE" / "EXCEEDED" box.
extern uint8_t g_attitude_exceeded;
// Compass mode byte of the attitude/compass unit; nothing in this system sets it.
extern uint8_t g_compass_type;
// Number of horizon pixels collected into g_horizon_pts_x/y by the last ins_horizon_edge.
extern uint16_t g_horizon_pts_count;

struct GfxPoint {
    int16_t x, y;
};

// (x cos - y sin, x sin + y cos), each truncated toward zero.
GfxPoint gfx_rotate_point(int x, int y, float cos_a, float sin_a);

// Pitch and bank as the drawing expects them, whatever the source wrote: pitch in -90..90,
// bank in -180..179.
int16_t ins_attitude_pitch();
int16_t ins_attitude_bank();

void ins_horizon_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ins_horizon(int16_t cx, int16_t right);
// x relative to cx, y a screen row; both ends turn with the bank about (cx, ATT_CENTER_Y).
void ins_banked_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, int16_t cx);
void ins_pitch_ladder(int16_t cx);
void ins_bank_indicator_fixed(int16_t cx);
void ins_bank_indicator_rotating(int16_t cx);
void ins_center_symbol(int16_t cx);
void ins_slip_ball(int16_t cx);
void ins_turn_rate_bar(int16_t cx, int16_t y);
void ins_no_attitude_label(int16_t cx);
void ins_attitude_exceeded(int16_t cx);
