// Transponder state shown on the flight display and set by the squawk window. This unit has no
// transponder link: xpdr_send is where it would transmit.
#pragma once
#include <cstdint>

extern uint8_t g_xpdr_mode;         // 0 OFF, 1 STBY, 2 GND, 3 ON, 4 ALT
extern uint8_t g_xpdr_reply;
extern uint8_t g_xpdr_ident;
extern uint8_t g_xpdr_send_count;   // frames the link would still send

constexpr uint8_t XPDR_MODES = 5;

void xpdr_send();
