#include "host/core/serial_link.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/core/controls.h"
#include "host/core/host.h"
#include "serial/com_dispatch.h"
#include "serial/posix_serial.h"
#include "serial/serial_port.h"
#include "unitdata/ahrs_link.h"
#include "unitdata/ahrs_replies.h"
#include "unitdata/air_data.h"
#include "unitdata/gps.h"
#include "unitdata/hal.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/sensor_inputs.h"
#include "unitdata/settings.h"
#include "unitdata/ticks.h"
#include "unitdata/unit_state.h"

uint8_t g_ahrs_rx_cksum;
uint8_t g_ahrs_rx_addr;
uint8_t g_ahrs_rx_len;
uint8_t g_ahrs_rx_left;
uint8_t g_ahrs_rx_cmd;
uint8_t g_ahrs_rx_index;
uint8_t g_ahrs_rx_data[50];
uint8_t g_gps_mode;

namespace {

std::unique_ptr<TComPort> s_port;
constexpr int32_t kMaxRxChunk = 10000;
constexpr int kRxQuietTicks = 20;   // one second of 50 ms ticks
int s_rx_quiet_ticks;

// ---- NMEA framing ----

// The sentence types the unit takes, in the order the main loop parses them.
struct NmeaSlot {
    const char *type;
    char *buffer;
    uint8_t *ready;
    void (*parse)();
};

const NmeaSlot kNmeaSlots[] = {
    {"RMC", g_nmea_rmc, &g_nmea_rmc_ready, gps_parse_rmc},
    {"GGA", g_nmea_gga, &g_nmea_gga_ready, gps_parse_gga},
    {"GSA", g_nmea_gsa, &g_nmea_gsa_ready, gps_parse_gsa},
    {"GSV", g_nmea_gsv, &g_nmea_gsv_ready, gps_parse_gsv},
};

void nmea_sentence_done()
{
    uint8_t sum = 0;
    for (int i = 0; i < g_nmea_len; i++)
        sum ^= uint8_t(g_nmea_buf[i]);
    // Both characters must be hex digits: a damaged checksum never matches by accident.
    if (!std::isxdigit(uint8_t(g_nmea_cksum_chars[0])) || !std::isxdigit(uint8_t(g_nmea_cksum_chars[1])) ||
        sum != gps_hex_value(g_nmea_cksum_chars))
        return;
    g_nmea_buf[g_nmea_len] = 0;
    g_gps_sentence_seen = 0;
    g_gps_rx_seen = 1;
    if (g_nmea_len < 5 || g_nmea_buf[0] != 'G' || g_nmea_buf[1] != 'P')
        return;
    for (const auto &slot : kNmeaSlots) {
        if (std::memcmp(g_nmea_buf + 2, slot.type, 3) != 0)
            continue;
        if (*slot.ready == 0) {   // the previous one still unparsed: this one is dropped
            std::memcpy(slot.buffer, g_nmea_buf, size_t(g_nmea_len) + 1);
            *slot.ready = 1;
        }
        return;
    }
}

void nmea_byte(uint8_t b)
{
    // A '$' always starts a new sentence, so a sentence cut short does not swallow the next one.
    if (b == '$') {
        g_nmea_len = 0;
        g_nmea_state = 1;
        return;
    }
    switch (g_nmea_state) {
    case 1:
        if (b == '*') {
            g_nmea_state = 2;
        } else if (g_nmea_len < NMEA_MAX_CHARS) {
            g_nmea_buf[g_nmea_len++] = char(b);
        } else {
            g_nmea_state = 0;   // longer than any sentence
        }
        break;
    case 2:
        g_nmea_cksum_chars[0] = char(b);
        g_nmea_state = 3;
        break;
    case 3:
        g_nmea_cksum_chars[1] = char(b);
        g_nmea_cksum_chars[2] = 0;
        g_nmea_state = 4;
        break;
    case 4:
        g_nmea_state = b == '\r' ? 5 : 0;
        break;
    case 5:
        if (b == '\n')
            nmea_sentence_done();
        g_nmea_state = 0;
        break;
    default:
        g_nmea_state = 0;
        break;
    }
}

// ---- Attitude/compass frames ----

constexpr uint8_t kFrameStart = 0x82, kFrameEnd = 0x83, kWakeByte = 0xE5;
constexpr uint8_t kStateAfterWake = 7;

int16_t data16(int i)
{
    return int16_t(g_ahrs_rx_data[i] | g_ahrs_rx_data[i + 1] << 8);
}

// Heading in degrees (0..360) from the compass or the attitude unit; false when out of range.
bool set_heading(int heading_mag)
{
    if (heading_mag < 0 || heading_mag > 360)
        return false;
    if (heading_mag == 360)
        heading_mag = 0;
    g_heading_mag = int16_t(heading_mag);
    g_heading = host_true_heading(heading_mag);
    g_compass_timeout = 5;
    g_compass_present = 1;
    return true;
}

void ahrs_compass_heading()
{
    if (g_ahrs_rx_len < 4)   // heading and mode: three data bytes
        return;
    if (!set_heading(data16(0)))
        return;
    g_compass_cal_state = g_ahrs_rx_data[2];
    g_compass_heading_seen = 1;
    g_compass_heading_frame = 1;
}

void ahrs_magnetometer()
{
    if (g_ahrs_rx_len < 13)
        return;
    g_compass_ew_max = data16(0);
    g_compass_ew_min = data16(2);
    g_compass_ns_max = data16(4);
    g_compass_ns_min = data16(6);
    g_compass_ew = data16(8);
    g_compass_ns = data16(10);
    if (g_ahrs_rx_len == 19) {
        g_compass_z_max = data16(12);
        g_compass_z_min = data16(14);
        g_compass_z = data16(16);
    }
    g_compass_timeout = 5;
    g_compass_present = 1;
    g_compass_mag_frame = 1;
}

bool attitude_in_range(int pitch, int bank)
{
    return pitch >= -90 && pitch <= 90 && bank >= -180 && bank <= 180;
}

void ahrs_attitude()
{
    if (g_settings.attitude_source != 0)
        return;
    uint8_t format = g_ahrs_rx_data[0];
    if ((g_ahrs_rx_len == 16 || g_ahrs_rx_len == 18) && (format == 0 || format == 4 || format == 5)) {
        int bank = data16(1), pitch = data16(3);
        int heading = uint16_t(data16(11));
        if (format == 5) {
            bank /= 10;
            pitch /= 10;
            heading /= 10;
        }
        if (!attitude_in_range(pitch, bank))
            return;   // a frame that passed its checksum but cannot be an attitude
        g_bank = int16_t(bank);
        g_pitch = int16_t(pitch);
        uint8_t slip = g_ahrs_rx_data[7];
        g_slip = int16_t(slip > 127 ? slip - 255 : slip);
        g_gforce_raw = data16(8);
        g_ahrs_status = g_ahrs_rx_data[10];
        if (g_compass_heading_seen == 0)
            set_heading(heading);
        if (g_ahrs_rx_len == 18)
            g_turn_rate = data16(15);
    } else if (g_ahrs_rx_len == 7) {
        // The short form carries bank and pitch only; nothing is taken from beyond it.
        int bank = data16(0), pitch = data16(2);
        if (!attitude_in_range(pitch, bank))
            return;
        g_bank = int16_t(bank);
        g_pitch = int16_t(pitch);
    } else {
        return;
    }
    g_pitch = int16_t(g_pitch - g_pitch_offset);
    g_ahrs_present = 1;
    g_ahrs_timeout = 5;
}

void ahrs_frame_done()
{
    if (g_ahrs_rx_addr != 0xE5 && g_ahrs_rx_addr != 0xFF)
        return;
    switch (g_ahrs_rx_cmd) {
    case 10: g_ahrs_ack = 1; break;
    case 50: ahrs_compass_heading(); break;
    case 51: ahrs_magnetometer(); break;
    case 55: ahrs_attitude(); break;
    default: break;
    }
}

void ahrs_byte(uint8_t b)
{
    switch (g_ahrs_rx_state) {
    case 0:
        if (b == kWakeByte) {
            g_ahrs_rx_state = kStateAfterWake;
            break;
        }
        g_ahrs_rx_cksum = 0xA5;
        g_ahrs_rx_index = 0;
        if (b == kFrameStart)
            g_ahrs_rx_state = 1;
        break;
    case kStateAfterWake:
        g_ahrs_rx_state = 0;
        break;
    case 1:
        g_ahrs_rx_cksum ^= b;
        g_ahrs_rx_addr = b;
        g_ahrs_rx_state = b < 0xE0 ? 0 : 2;
        break;
    case 2:
        g_ahrs_rx_cksum ^= b;
        g_ahrs_rx_len = b;
        g_ahrs_rx_left = b;
        g_ahrs_rx_state = b == 0 || b > sizeof g_ahrs_rx_data + 1 ? 0 : 3;
        break;
    case 3:
        g_ahrs_rx_cksum ^= b;
        g_ahrs_rx_cmd = b;
        g_ahrs_rx_left--;
        g_ahrs_rx_state = g_ahrs_rx_left ? 4 : 5;
        break;
    case 4:
        g_ahrs_rx_data[g_ahrs_rx_index++] = b;
        g_ahrs_rx_cksum ^= b;
        if (--g_ahrs_rx_left == 0)
            g_ahrs_rx_state = 5;
        break;
    case 5:
        g_ahrs_rx_state = b == g_ahrs_rx_cksum ? 6 : 0;
        break;
    case 6:
        if (b == kFrameEnd) {
            g_ahrs_rx_state = 0;
            ahrs_frame_done();
        }
        break;
    default:
        g_ahrs_rx_state = 0;
        break;
    }
}

void com_port1_rx_char(TObject *, int32_t count)
{
    uint8_t buf[kMaxRxChunk];
    int32_t n = s_port->Read(buf, count < kMaxRxChunk ? count : kMaxRxChunk);
    host_serial_rx(buf, size_t(n));
}

// The device went away under the open port (a receiver unplugged, the far end hung up, a read
// failed): one line in the communications memo, and the port is let go as "&Disconnect" does, so
// that the device can be connected again once it is back. The unit's values stay as a silent
// receiver leaves them. Closing is safe inside the port's own event too: the event thread that
// waits for it is released before it is joined.
void device_lost()
{
    if (!host_serial_connected())
        return;   // already let go: the first report closed the port
    host_memo_add("Port " + s_port->Port() + " lost: I/O error, disconnected");
    host_serial_disconnect();
}

void com_port1_error(TObject *, TComErrors errors)
{
    if (errors.Contains(ceIO))
        device_lost();
}

bool open_for(TBaudRate rate, bool raise_dtr, uint8_t gps_mode)
{
    if (s_port->Connected())
        return true;
    try {
        s_port->SetPort(host_serial_port());
        s_port->SetBaudRate(rate);
        s_port->Open();
        if (raise_dtr)
            s_port->SetDTR(true);
    } catch (const EComPort &e) {
        ComReportException(e);
        return s_port->Connected();
    }
    g_gps_mode = gps_mode;
    return true;
}

} // namespace

void host_serial_create()
{
    if (!s_port) {
        s_port = std::make_unique<TComPort>();
        s_port->SetBaudRate(br19200);
        s_port->OnRxChar = com_port1_rx_char;
        s_port->OnError = com_port1_error;
    }
    g_hal_host.serial_send_byte = host_serial_send_byte;
}

void host_serial_destroy()
{
    g_hal_host.serial_send_byte = nullptr;
    s_port.reset();
}

TComPort &host_com_port()
{
    host_serial_create();
    return *s_port;
}

bool host_serial_connected()
{
    return s_port && s_port->Connected();
}

bool host_serial_ahrs_connect()
{
    host_serial_create();
    return open_for(br19200, true, 0);
}

bool host_serial_gps_connect()
{
    host_serial_create();
    return open_for(br9600, false, 1);
}

void host_serial_disconnect()
{
    if (!host_serial_connected())
        return;
    try {
        s_port->Close();
    } catch (const EComPort &e) {
        ComReportException(e);
    }
}

void host_serial_rx(const uint8_t *bytes, size_t n)
{
    if (n)
        s_rx_quiet_ticks = 0;
    for (size_t i = 0; i < n; i++) {
        if (g_gps_mode == 1)
            nmea_byte(bytes[i]);
        else
            ahrs_byte(bytes[i]);
    }
}

void host_serial_parse_sentences()
{
    for (const auto &slot : kNmeaSlots) {
        if (*slot.ready == 1) {
            slot.parse();
            *slot.ready = 0;
        }
    }
}

void host_serial_rx_tick()
{
    if (g_ahrs_rx_state == 0 && g_nmea_state == 0)
        return;
    if (++s_rx_quiet_ticks >= kRxQuietTicks) {
        g_ahrs_rx_state = 0;
        g_nmea_state = 0;
        s_rx_quiet_ticks = 0;
    }
}

void host_serial_send_byte(uint8_t b)
{
    char line[8];
    std::snprintf(line, sizeof line, "0x%02X", unsigned(b));
    host_memo_add(line);
    if (!host_serial_connected())
        return;
    try {
        s_port->Write(&b, 1);
    } catch (const EComPort &e) {
        // A vanished device is found here when the firmware sends before the port's own report
        // has reached the main thread.
        if (serial_vanished(e.OSErrorCode()))
            device_lost();
        else
            ComReportException(e);   // the firmware has no way to take it
    }
}
