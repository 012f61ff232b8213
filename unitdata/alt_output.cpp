#include "unitdata/alt_output.h"

#include <cstdio>
#include <cstring>

#include "display/screen.h"
#include "menus/efis_setup.h"
#include "unitdata/air_data.h"
#include "unitdata/settings.h"

const char ALT_OUT_PROTOCOL_NAMES[ALT_OUT_PROTOCOLS][17] = {
    "GARMIN AT", "MAGELLAN", "NORTHSTAR/GARMIN", "TRIMBLE/GARMIN", "QTV AVIONICS", "MICROAIR",
};

char g_alt_out_text[ALT_OUT_TEXT_SIZE];
int32_t g_encoder_test_alt;

namespace {

constexpr int32_t RESOLUTION_FT[ALT_OUT_RESOLUTIONS] = {1, 10, 25, 100};
constexpr int QTV_PRESSURE_HPA = 1013;   // the QTV pressure field is always standard
constexpr char STX = 0x02, ETX = 0x03;

// While the altitude set-up's encoder test is current, its test altitude goes out instead.
bool encoder_test_current()
{
    return g_current_screen == menu_alt_encoder_test;
}

// Rounds half away from zero to the output's step. Wide arithmetic, so that no altitude the unit
// can hold overflows on the way.
long long rounded_to_step(int32_t altitude, int32_t step)
{
    long long half = step / 2;
    if (altitude <= 0)
        half = -half;
    return (altitude + half) / step * step;
}

// Appends the checksum of everything built so far as two hex digits and a carriage return.
void append_checksum(char *text, size_t size)
{
    size_t len = std::strlen(text);
    std::snprintf(text + len, size - len, "%02X\r", ser_byte_sum(text));
}

} // namespace

uint8_t ser_byte_sum(const char *text)
{
    uint8_t sum = 0;
    for (; *text; text++)
        sum = uint8_t(sum + uint8_t(*text));
    return sum;
}

void ser_alt_output()
{
    uint8_t resolution = g_settings.alt_out_resolution;
    int32_t step = RESOLUTION_FT[resolution < ALT_OUT_RESOLUTIONS ? resolution : 0];
    long long alt = rounded_to_step(g_press_alt, step);
    long long qnh_alt = g_baro_alt;
    if (encoder_test_current())
        alt = qnh_alt = g_encoder_test_alt;

    char text[ALT_OUT_TEXT_SIZE] = "";
    switch (g_settings.alt_out_protocol) {
    case 0:
        std::snprintf(text, sizeof text, "#AL %+06lldT+25", alt);
        append_checksum(text, sizeof text);
        break;
    case 1:
        std::snprintf(text, sizeof text, "$QTV%+06lldT+25", alt);
        append_checksum(text, sizeof text);
        break;
    case 2:
    case 3:
        std::snprintf(text, sizeof text, "ALT %05lld\r", alt);
        break;
    case 4: {
        int len = std::snprintf(text, sizeof text, "ALT%+06lldC%+06lldL%04d", alt, qnh_alt, QTV_PRESSURE_HPA);
        std::snprintf(text + len, sizeof text - size_t(len), "%+05dX", 0);
        append_checksum(text, sizeof text);
        break;
    }
    case 5:
        std::snprintf(text, sizeof text, "%ca=%05lld%c", STX, alt, ETX);
        break;
    default:
        break;   // a damaged protocol setting sends nothing
    }
    std::memcpy(g_alt_out_text, text, sizeof text);
}
