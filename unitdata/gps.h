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
extern float g_sun_event_hours;             // last sunrise or sunset worked out, local hours
extern uint8_t g_gps_rx_seen;               // a sentence or fix has arrived
extern uint8_t g_gps_sentence_seen;

// The binary position record the simulator's GPS controls write.
extern int32_t g_gps_raw_lon, g_gps_raw_lat;   // 1e-7 degree
extern uint32_t g_gps_raw_alt;                 // mm
extern uint32_t g_gps_raw_height2, g_gps_raw_height3;   // mm
extern int32_t g_gps_raw_vspeed;
extern int32_t g_gps_raw_speed;                // cm/s
extern uint32_t g_gps_raw_track;               // 1e-5 degree

// Magnetic variation in use, whole degrees east: the receiver's while its fix is valid and the
// variation is automatic, else the manual one (also for an automatic value that is no number or
// more than a turn). The _with form takes the fix from the caller.
int16_t gps_variation();
int16_t gps_variation_with(bool fix);

// Parsers of the sentences the serial receiver has framed (unitdata/nmea_buffers.h); each reads
// its own buffer. Every field is range-checked: a field out of range or not a number leaves the
// value it feeds as it was, and a satellite field out of range reads as empty.
void gps_parse_rmc();
void gps_parse_gga();
void gps_parse_gsa();
void gps_parse_gsv();

// Degrees of a ddmm.mmmm value; the sign carries through.
float gps_nmea_coord(float ddmm);
// Value of the hexadecimal digits at text after leading blanks and tabs, up to the first other
// character; text must be terminated.
uint16_t gps_hex_value(const char *text);
// Sunrise (which = 1) or sunset (0) of the day in g_utc_time at the GPS position, in local
// hours, into g_sun_event_hours. False, with g_sun_event_hours left alone, when the sun does not
// rise or set that day.
bool gps_sunrise_sunset(uint8_t which);

// Position and heights from the binary record.
void gps_binary_position();
// Ground speed, track and the GPS flight-path attitude from the binary record.
void gps_track_update();
