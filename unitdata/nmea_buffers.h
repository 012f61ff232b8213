// NMEA sentences as the host's serial receiver frames them: the text between '$' and '*' of the
// last good sentence of each type, held until the main loop has parsed it.
#pragma once
#include <cstdint>

constexpr int NMEA_MAX_CHARS = 200;

// Receiver state: 0 waiting for '$', 1 text, 2 and 3 checksum characters, 4 CR, 5 LF.
extern uint8_t g_nmea_state;
extern char g_nmea_buf[NMEA_MAX_CHARS + 1];
extern uint16_t g_nmea_len;
extern char g_nmea_cksum_chars[3];

// 1 = holds a sentence not yet parsed; the main loop parses and clears.
extern char g_nmea_rmc[NMEA_MAX_CHARS + 1];
extern char g_nmea_gga[NMEA_MAX_CHARS + 1];
extern char g_nmea_gsa[NMEA_MAX_CHARS + 1];
extern char g_nmea_gsv[NMEA_MAX_CHARS + 1];
extern uint8_t g_nmea_rmc_ready;
extern uint8_t g_nmea_gga_ready;
extern uint8_t g_nmea_gsa_ready;
extern uint8_t g_nmea_gsv_ready;
