#include "display/alarm_banner.h"

uint8_t g_alarm_led;

uint8_t g_compass_cal_active;
uint8_t g_ap_fault_active;
uint8_t g_ap_advisory_active;
uint8_t g_ap_fault_index;
uint8_t g_ap_advisory;
uint16_t g_compass_cal_count;
uint16_t g_compass_cal_fit;
