// The alarm banner, the autopilot and compass-calibration boxes and the "INSERT" / "SD CARD"
// message screen.
#pragma once
#include <cstddef>
#include <cstdint>

extern uint8_t g_alarm_led;             // 1 while an alarm is shown; the host paints its lamp from it

// Overlay switches of the main display; only device links would set them.
extern uint8_t g_compass_cal_active;
extern uint8_t g_ap_fault_active;
extern uint8_t g_ap_advisory_active;
extern uint8_t g_ap_fault_index;        // 0..4, text of the autopilot message
extern uint8_t g_ap_advisory;           // 1..4, vertical advisory
extern uint16_t g_compass_cal_count;
extern uint16_t g_compass_cal_fit;      // tenths of a percent

// Shows the first active, unacknowledged alarm and acknowledges it on a pending key.
void alarm_banner();
// The banner text of an alarm bit; false for the bits that show no box.
bool alarm_text(uint32_t bit, char *text, size_t size);
// The red "ALARM" box with `text`, drawn only over the main display.
void alarm_draw_popup(const char *text);

void ap_message_banner();
void ap_vertical_advisory();
void ahrs_compass_cal_box();

void scr_msg_insert_sd_card();
