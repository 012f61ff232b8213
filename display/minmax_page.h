// The MIN/MAX window of the main display: the lowest and highest flight and engine values since
// power-on or its RESET key.
#pragma once

void pop_minmax();
