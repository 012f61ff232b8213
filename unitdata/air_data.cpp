#include "unitdata/air_data.h"

uint32_t g_qnh = QNH_STANDARD;

uint16_t g_volts;
int16_t g_oat_c;
int16_t g_oat;
uint32_t g_static_pressure;
int32_t g_press_alt;
int32_t g_baro_alt;
int32_t g_baro_alt_disp;
int32_t g_density_alt;
int16_t g_vsi;
int16_t g_vsi_disp;
uint16_t g_ias;
uint16_t g_ias_mph;
uint16_t g_tas_mph;
uint16_t g_tas;
int16_t g_glide_ratio;
int16_t g_gforce;
uint8_t g_gforce_source;

uint32_t g_volts_filter;
uint32_t g_asi_filter_state;
int32_t g_press_alt_state;
int32_t g_baro_alt_state;
int32_t g_vsi_filter16;
int32_t g_vsi_filter2;
