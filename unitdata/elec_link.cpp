/*
 * Keeps the table of the power-distribution unit's circuits, builds command frames for the unit
 * and unpacks its status replies into the table. Each command goes through send, which fills the
 * shared g_elec_tx_ fields and has ser_elec_build_frame assemble g_elec_tx_frame. send then writes
 * the frame byte by byte to the serial line. Received bytes land in the g_elec_rx_ buffers, and
 * the two unpack routines turn them into bus values and circuit states.
 */
#include "unitdata/elec_link.h"

#include <cstring>
#include <initializer_list>

#include "unitdata/hal.h"

const char ELEC_BUILTIN_NAMES[ELEC_CIRCUITS][11] = {
    "Flaps", "Starter", "EFIS", "Field Pri",
    "5A-1", "5A-2", "5A-3", "5A-4", "5A-5", "5A-6", "5A-7", "5A-8", "5A-9", "5A-10", "5A-11", "5A-12", "5A-13",
    "10A-1", "10A-2", "10A-3", "10A-4", "10A-5", "10A-6",
    "15A-1", "15A-2", "15A-3", "3A-1", "2A-1", "2A-2", "Roll Trim", "Pitch Trim",
};

const char ELEC_STATUS_NAME[ELEC_STATUS_NAMES][14] = {
    "OK", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "OVER VOLTAGE", "SHORT CIRCUIT",
};

ElecCircuit g_elec_circuits[ELEC_CIRCUITS];
uint8_t g_elec_circuit_count;
uint8_t g_elec_selected;
uint8_t g_elec_flap_cb_rating;

uint8_t g_elec_link_ok;
uint8_t g_elec_hw_model;
uint8_t g_elec_sw_major;
uint8_t g_elec_sw_minor;
uint8_t g_elec_unit_status;
uint8_t g_elec_fault_a;
uint8_t g_elec_fault_b;
uint8_t g_elec_error_code;
uint8_t g_elec_rx_bus[6];
uint8_t g_elec_rx_circuit_bits[4];
uint8_t g_elec_rx_currents[2 * ELEC_CIRCUITS];
uint8_t g_elec_rx_bus_ready;
uint8_t g_elec_rx_circuits_ready;
uint16_t g_elec_bus_values[3];

uint8_t g_elec_tx_command;
uint8_t g_elec_tx_sub;
uint8_t g_elec_tx_payload[ELEC_MAX_PAYLOAD];
uint8_t g_elec_tx_frame[ELEC_FRAME_SIZE];

namespace {

// Indices into g_elec_circuits and ELEC_BUILTIN_NAMES: 1 Starter, 2 EFIS, 3 Field Pri, 29 Roll
// Trim, 30 Pitch Trim.
constexpr uint8_t STARTER = 1, EFIS = 2, FIELD_PRI = 3, ROLL_TRIM = 29, PITCH_TRIM = 30;
constexpr uint8_t TRIM_CB_RATING = 2;   // A
constexpr uint8_t CMD_SWITCH = 19, CMD_RESET = 20;

uint16_t high_first(const uint8_t *bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

void send(uint8_t command, uint8_t sub, const uint8_t *payload, uint8_t n)
{
    g_elec_tx_command = command;
    g_elec_tx_sub = sub;
    std::memcpy(g_elec_tx_payload, payload, n);
    ser_elec_build_frame(n);
    for (int i = 0; i < n + ELEC_FRAME_OVERHEAD; i++)
        hal_serial_send_byte(g_elec_tx_frame[i]);
}

} // namespace

void ser_elec_init_circuits()
{
    // Zeroing first leaves the rest of each 17-byte name as zeros after the 11 copied bytes, so
    // every name stays terminated.
    std::memset(g_elec_circuits, 0, sizeof g_elec_circuits);
    for (uint8_t i = 0; i < ELEC_CIRCUITS; i++)
        std::memcpy(g_elec_circuits[i].name, ELEC_BUILTIN_NAMES[i], sizeof ELEC_BUILTIN_NAMES[i]);
    for (uint8_t i : {STARTER, EFIS, FIELD_PRI})
        g_elec_circuits[i].in_use = 1;
    g_elec_circuits[ROLL_TRIM].cb_rating = TRIM_CB_RATING;
    g_elec_circuits[PITCH_TRIM].cb_rating = TRIM_CB_RATING;
    g_elec_circuit_count = ELEC_CIRCUITS;
}

uint8_t ser_elec_build_frame(uint8_t n)
{
    if (n > ELEC_MAX_PAYLOAD)
        n = ELEC_MAX_PAYLOAD;
    const uint8_t header[] = {0xE7, 0x7E, g_elec_tx_command, g_elec_tx_sub, 0x00, 0x01, 0x00, n};
    std::memcpy(g_elec_tx_frame, header, sizeof header);
    // 0xE7 ^ 0x7E is 0x99 and the zero bytes add nothing, so the check starts as the XOR of the
    // whole header. Each payload byte is XORed in and the result inverted. The frame is 8 header
    // bytes, n payload bytes and the check, n + 9 in all, which send writes out.
    uint8_t check = uint8_t(0x99 ^ g_elec_tx_command ^ g_elec_tx_sub ^ 0x01 ^ n);
    for (uint8_t i = 0; i < n; i++) {
        g_elec_tx_frame[sizeof header + i] = g_elec_tx_payload[i];
        check ^= g_elec_tx_payload[i];
    }
    check = uint8_t(~check);
    g_elec_tx_frame[sizeof header + n] = check;
    return check;
}

void ser_elec_rx_bus_values()
{
    for (int i = 0; i < 3; i++)
        g_elec_bus_values[i] = high_first(&g_elec_rx_bus[2 * i]);
}

void ser_elec_rx_circuit_states()
{
    // Four status bytes carry 32 bits; the unit has 31 circuits, so the last bit is no circuit's.
    for (uint8_t i = 0; i < ELEC_CIRCUITS; i++)
        g_elec_circuits[i].on = (g_elec_rx_circuit_bits[i / 8] >> (i % 8)) & 1;
    // Currents are two bytes each, high byte first, taken as signed.
    for (uint8_t i = 0; i < ELEC_CIRCUITS; i++)
        g_elec_circuits[i].current = int16_t(high_first(&g_elec_rx_currents[2 * i]));
}

// Commands 19 and 20 differ only in sub number and payload. The frame is built and sent at once,
// overwriting the shared transmit fields.
void ser_elec_cmd_19_0(uint8_t circuit, uint8_t on)
{
    const uint8_t payload[] = {circuit, on};
    send(CMD_SWITCH, 0, payload, sizeof payload);
}

void ser_elec_cmd_19_1(uint8_t a, uint8_t b, uint8_t c)
{
    const uint8_t payload[] = {a, b, c};
    send(CMD_SWITCH, 1, payload, sizeof payload);
}

void ser_elec_cmd_19_2(uint8_t a, uint8_t b)
{
    const uint8_t payload[] = {a, b};
    send(CMD_SWITCH, 2, payload, sizeof payload);
}

void ser_elec_cmd_19_3(uint8_t mode)
{
    send(CMD_SWITCH, 3, &mode, 1);
}

void ser_elec_cmd_20_0(uint8_t circuit)
{
    send(CMD_RESET, 0, &circuit, 1);
}
