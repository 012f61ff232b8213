// The power-distribution unit that switches the aircraft's circuits: the circuit table, the
// command frames to the unit and the unpacking of its status replies.
#pragma once
#include <cstdint>

constexpr uint8_t ELEC_CIRCUITS = 31;
constexpr uint8_t ELEC_STATUS_NAMES = 8;
constexpr int ELEC_FRAME_SIZE = 52;
constexpr int ELEC_FRAME_OVERHEAD = 9;   // header, length and check byte
constexpr int ELEC_MAX_PAYLOAD = ELEC_FRAME_SIZE - ELEC_FRAME_OVERHEAD;
constexpr uint8_t ELEC_UNIT_RUNNING = 'U';

#pragma pack(push, 1)
struct ElecCircuit {
    uint8_t in_use;        // 1: the circuit is listed
    char name[17];
    uint8_t on;            // switched on
    int16_t current;       // 0.1 A
    uint8_t cb_rating;     // A
    uint8_t resettable;    // 1: a breaker-type circuit with a RESET action
    uint8_t status_code;   // index into ELEC_STATUS_NAME
};
#pragma pack(pop)
static_assert(sizeof(ElecCircuit) == 24);

extern const char ELEC_BUILTIN_NAMES[ELEC_CIRCUITS][11];   // also each circuit's location
extern const char ELEC_STATUS_NAME[ELEC_STATUS_NAMES][14];

extern ElecCircuit g_elec_circuits[ELEC_CIRCUITS];
extern uint8_t g_elec_circuit_count;
extern uint8_t g_elec_selected;        // the circuit shown on the right of the electrical page
extern uint8_t g_elec_flap_cb_rating;  // A, the flaps' breaker (circuit 0 has no rating of its own)

// Receive area, as the unit delivers its bytes.
extern uint8_t g_elec_link_ok;
extern uint8_t g_elec_unit_status;     // ELEC_UNIT_RUNNING once the unit runs
extern uint8_t g_elec_fault_a;
extern uint8_t g_elec_fault_b;
extern uint8_t g_elec_hw_model;      // 0 none, 1 GEN-1, 2 PRO, 3 SPORT
extern uint8_t g_elec_sw_major;      // the unit's software version
extern uint8_t g_elec_sw_minor;
extern uint8_t g_elec_error_code;      // which configuration error fault B's bit 0x08 means
extern uint8_t g_elec_rx_bus[6];       // bus current, battery, aux battery: high byte first
extern uint8_t g_elec_rx_circuit_bits[4];   // bit i of byte k: circuit 8k + i is on
extern uint8_t g_elec_rx_currents[2 * ELEC_CIRCUITS];   // high byte first, 0.1 A
extern uint8_t g_elec_rx_bus_ready;    // the main loop unpacks what these flag
extern uint8_t g_elec_rx_circuits_ready;
extern uint16_t g_elec_bus_values[3];  // 0.1 A, 0.1 V, 0.1 V

// The command being assembled and its frame.
extern uint8_t g_elec_tx_command;
extern uint8_t g_elec_tx_sub;
extern uint8_t g_elec_tx_payload[ELEC_MAX_PAYLOAD];
extern uint8_t g_elec_tx_frame[ELEC_FRAME_SIZE];

void ser_elec_init_circuits();
// Assembles the pending command with n payload bytes (at most ELEC_MAX_PAYLOAD) into
// g_elec_tx_frame; returns the check byte.
uint8_t ser_elec_build_frame(uint8_t n);
void ser_elec_rx_bus_values();
void ser_elec_rx_circuit_states();

// Commands to the unit; each goes out on the unit's serial line.
void ser_elec_cmd_19_0(uint8_t circuit, uint8_t on);
void ser_elec_cmd_19_1(uint8_t a, uint8_t b, uint8_t c);   // trims
void ser_elec_cmd_19_2(uint8_t a, uint8_t b);              // flaps
void ser_elec_cmd_19_3(uint8_t mode);                      // wig-wag: 0 auto, 1 steady
void ser_elec_cmd_20_0(uint8_t circuit);                   // reset a breaker
