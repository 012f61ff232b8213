/*
 * Storage for the NMEA receiver state and the per-type sentence buffers; each buffer has one byte
 * beyond NMEA_MAX_CHARS for the terminator.
 */
#include "unitdata/nmea_buffers.h"

uint8_t g_nmea_state;
char g_nmea_buf[NMEA_MAX_CHARS + 1];
uint16_t g_nmea_len;
char g_nmea_cksum_chars[3];

char g_nmea_rmc[NMEA_MAX_CHARS + 1];
char g_nmea_gga[NMEA_MAX_CHARS + 1];
char g_nmea_gsa[NMEA_MAX_CHARS + 1];
char g_nmea_gsv[NMEA_MAX_CHARS + 1];
uint8_t g_nmea_rmc_ready;
uint8_t g_nmea_gga_ready;
uint8_t g_nmea_gsa_ready;
uint8_t g_nmea_gsv_ready;
