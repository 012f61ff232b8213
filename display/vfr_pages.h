// Main pages 3 and 4: round airspeed, altimeter and vertical-speed gauges with small readouts
// and an information panel; page 4 leaves x 340 to 479 for the engine strip.
#pragma once

void scr_vfr_page();
void scr_vfr_engine_page();
