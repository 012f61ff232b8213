// Main page 7, the GPS receiver's state, and the texts of the GPS values other screens show.
#pragma once

// Main page 7: "GPS INFORMATION", "SKYVIEW" and "SIGNAL QUALITY"; a red cross over it all
// while nothing has been received.
void scr_gps_page();
void gps_info_text();
void gps_sky_view();
void gps_signal_quality();

// Latitude "N"/"S" and longitude "E"/"W" followed by the magnitude in the position format of
// the settings; the buffer takes GPS_POSITION_TEXT_SIZE bytes.
constexpr int GPS_POSITION_TEXT_SIZE = 20;
void gps_format_lat(float degrees, char *buffer);
void gps_format_lon(float degrees, char *buffer);
// A sunrise or sunset of local hours that may lie a day either side, "%02d:%02d"; the buffer
// takes GPS_SUN_TEXT_SIZE bytes.
constexpr int GPS_SUN_TEXT_SIZE = 8;
void gps_format_sun_time(float hours, char *buffer);
// x less its whole part.
float gps_frac(float x);

// Ground track with its reference, "%d°T" / "%d°M", or "---°T" / "---°M" without a fix; the
// buffer takes GPS_TRACK_TEXT_SIZE bytes.
constexpr int GPS_TRACK_TEXT_SIZE = 12;
void gps_format_track(char *buffer);
