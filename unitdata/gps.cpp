#include "unitdata/gps.h"

float g_gps_lat, g_gps_lon;
uint16_t g_gps_speed_mph;
uint16_t g_gps_speed;
int16_t g_gps_track;
int16_t g_gps_track_mag;
int32_t g_gps_alt_m, g_gps_alt_ft;
int32_t g_gps_alt2_ft, g_gps_alt3_ft;
uint8_t g_gps_sats_used;
uint8_t g_gps_fix;
uint8_t g_gps_valid;
uint8_t g_gps_fix_sat_ids[16];
float g_gps_pdop, g_gps_hdop, g_gps_vdop;
uint8_t g_gps_sats_in_view;
GpsSatellite g_gps_sats[16];
int32_t g_gps_vspeed;
float g_gps_variation;
int32_t g_gps_bank, g_gps_pitch;
int32_t g_gps_turn;
uint8_t g_gps_rx_seen;
uint8_t g_gps_sentence_seen;

int32_t g_gps_raw_lon, g_gps_raw_lat;
uint32_t g_gps_raw_alt;
uint32_t g_gps_raw_height2, g_gps_raw_height3;
int32_t g_gps_raw_vspeed;
int32_t g_gps_raw_speed;
uint32_t g_gps_raw_track;

void gps_binary_position()
{
    g_gps_lon = float(g_gps_raw_lon * 1e-7);
    g_gps_lat = float(g_gps_raw_lat * 1e-7);
    g_gps_alt_m = int32_t(g_gps_raw_alt / 1000);
    g_gps_alt_ft = int32_t(g_gps_alt_m * 3.28083989501);
    g_gps_alt2_ft = int32_t(g_gps_raw_height2 * 3.28084 * 0.001);
    g_gps_alt3_ft = int32_t(g_gps_raw_height3 * 3.28084 * 0.001);
}
