// The host's one serial port (ComPort1): connect and disconnect, the firmware's send function and
// the receive side, which frames NMEA sentences for the GPS parser or decodes the attitude/compass
// unit's frames into the unit's inputs.
#pragma once
#include <cstddef>
#include <cstdint>

class TComPort;

// Attitude/compass receiver, beside its state g_ahrs_rx_state (unitdata/ahrs_link.h): 0 waiting
// for 0x82 (7: just after a wake byte), 1 address, 2 length, 3 command, 4 data, 5 checksum,
// 6 waiting for 0x83.
extern uint8_t g_ahrs_rx_cksum;
extern uint8_t g_ahrs_rx_addr;
extern uint8_t g_ahrs_rx_len;
extern uint8_t g_ahrs_rx_left;
extern uint8_t g_ahrs_rx_cmd;
extern uint8_t g_ahrs_rx_index;
extern uint8_t g_ahrs_rx_data[50];
// 1 while the port carries NMEA sentences ("&GPS Connect"), 0 for attitude/compass frames.
extern uint8_t g_gps_mode;

// ComPort1 with the form's settings (COM1, 8 data bits, no parity, one stop bit, no flow
// control, all events, OnRxChar bound to the receive handler); installs hal_serial_send_byte.
void host_serial_create();
void host_serial_destroy();
TComPort &host_com_port();
bool host_serial_connected();
// "&AHRS Connect", "&GPS Connect", "&Disconnect". The connect buttons open host_serial_port()
// ("COMn" or an absolute device path). A port that cannot be opened is reported
// through the application's exception report; the result says whether the port is open.
// A device that goes away while open (unplugged, hung up, or failing a read) gets one line in
// the communications memo and its port closed as by "&Disconnect".
bool host_serial_ahrs_connect();
bool host_serial_gps_connect();
void host_serial_disconnect();

// ComPort1RxChar's body: every byte in order to the parser g_gps_mode selects.
void host_serial_rx(const uint8_t *bytes, size_t n);
// The main loop's share: each sentence framed since the last pass goes to its GPS parser, then
// its flag is cleared so that the receiver takes the next one.
void host_serial_parse_sentences();
// Timer tick: a frame or sentence left unfinished for a second is abandoned, so that the
// firmware's senders, which wait for an idle receiver, are not held up by a broken frame.
void host_serial_rx_tick();
// One byte out of the unit: a "0x.." line in the communications memo, then the port if open.
void host_serial_send_byte(uint8_t b);
