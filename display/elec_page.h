// Main display page 6: the power-distribution unit's buses and circuits, and the soft keys and
// rotary that switch them.
#pragma once
#include <cstdint>

void scr_elec_page();
// A small right-pointing arrow, 9 wide and 10 high, marking a circuit in the list.
void ins_arrow_icon(int16_t x, int16_t y, uint8_t colour);
// The unit's state as the status line shows it.
const char *scr_elec_status_text();

// Page 6's keys, called by the main display: the rotary steps to the next listed circuit;
// soft keys 2, 3 and 4 switch the selected circuit on, off, or reset its breaker.
void scr_elec_select_step(bool forward);
void scr_elec_circuit_key(uint8_t key);
