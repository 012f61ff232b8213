// The unit's GPS values: what the NMEA parsers and the simulator's binary position record
// deliver, and the GPS-derived track and attitude.
#pragma once
#include <cstdint>

extern float g_gps_lat, g_gps_lon;          // degrees, + north / + east
extern uint16_t g_gps_speed_mph;
extern uint16_t g_gps_speed;                // in the speed unit (mph, km/h, knots)
extern int16_t g_gps_track;                 // true track 0..359
extern int16_t g_gps_track_mag;             // magnetic track 0..359
extern int32_t g_gps_alt_m, g_gps_alt_ft;
extern int32_t g_gps_alt2_ft, g_gps_alt3_ft;   // the receiver's two accuracy heights
extern uint8_t g_gps_sats_used;
extern uint8_t g_gps_fix;                   // 1..3; 2 or 3 is a fix
extern uint8_t g_gps_valid;                 // 1 while g_gps_fix > 1
extern uint8_t g_gps_fix_sat_ids[16];
extern float g_gps_pdop, g_gps_hdop, g_gps_vdop;
extern uint8_t g_gps_sats_in_view;

struct GpsSatellite {
    uint8_t id;
    uint8_t elevation;    // degrees
    int16_t azimuth;      // degrees
    uint8_t snr;
    uint8_t spare;
};
static_assert(sizeof(GpsSatellite) == 6);
extern GpsSatellite g_gps_sats[16];

extern int32_t g_gps_vspeed;
extern float g_gps_variation;               // automatic variation, degrees east
extern int32_t g_gps_bank, g_gps_pitch;     // GPS flight path attitude, tenths of a degree
extern int32_t g_gps_turn;                  // smoothed track change
extern uint8_t g_gps_rx_seen;               // a sentence or fix has arrived
extern uint8_t g_gps_sentence_seen;

// The binary position record the simulator's GPS controls write.
extern int32_t g_gps_raw_lon, g_gps_raw_lat;   // 1e-7 degree
extern uint32_t g_gps_raw_alt;                 // mm
extern uint32_t g_gps_raw_height2, g_gps_raw_height3;   // mm
extern int32_t g_gps_raw_vspeed;
extern int32_t g_gps_raw_speed;                // cm/s
extern uint32_t g_gps_raw_track;               // 1e-5 degree

// Position and heights from the binary record.
void gps_binary_position();
// Ground speed, track and the GPS flight-path attitude from the binary record.
void gps_track_update();
