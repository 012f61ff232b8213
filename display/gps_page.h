// Texts of the GPS receiver's values that other screens show.
#pragma once

// Ground track with its reference, "%d°T" / "%d°M", or "---°T" / "---°M" without a fix; the
// buffer takes GPS_TRACK_TEXT_SIZE bytes.
constexpr int GPS_TRACK_TEXT_SIZE = 12;
void gps_format_track(char *buffer);
