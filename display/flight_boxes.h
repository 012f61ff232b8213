// The small readouts and annunciations of the flight display: altimeter setting, density
// altitude, TAS, GS, G, OAT, volts, timers, wind, course deviation, CO, transponder and "AP".
#pragma once
#include <cstdint>

// Device-link flags that nothing in this system sets, so their readouts carry red crosses.
extern uint8_t g_co_link_ok;
extern uint8_t g_xpdr_link_ok;
extern int16_t g_xpdr_r_flag;

extern uint16_t g_wind_speed;   // display speed unit

void ins_baro_box(int16_t x);
void ins_density_alt_box(int16_t x);
void ins_pfd_tas_box();
void ins_pfd_gs_box();
void ins_pfd_gforce(int16_t x);
void ins_pfd_oat_box(int16_t x, int16_t y);
void ins_pfd_volts_box(int16_t x, int16_t y);
void ins_format_stopwatch(char *buffer);   // at least 16 bytes
// Flight time "h:mm", the colon blinking while a flight runs; at least 16 bytes.
void ins_format_flight_time(char *buffer);
// Hobbs hours with their tenth, "h.t"; at least 16 bytes.
void ins_format_hobbs(char *buffer);
// A maintenance or airframe timer that has run down to 0 h 0 min.
bool ins_timer_expired(uint16_t hours, uint8_t minutes);
// OAT in its unit, "---" past what the sensor reads; at least 16 bytes.
void ins_format_oat(char *buffer);
// The OAT outside an alarm that is switched on.
bool ins_oat_alarm();
// Two thick red diagonals over x0..x1, y0..y1: the readout or page has no data.
void ins_red_cross(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// The same over the middle of a whole page.
void ins_page_red_cross();
void ins_pfd_timers();
void ins_wind_calc(int16_t x, int16_t y);
void ins_wind_draw(int16_t x, int16_t y, uint8_t large);
void ins_pfd_cdi(int16_t cx);
void ins_pfd_co_box(int16_t x);
void ins_pfd_xpdr_box();
void ins_pfd_ap_label();
