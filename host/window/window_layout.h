// The simulator window's layout numbers that the reference presenter (bench/reference) copies, so
// that both windows are measured at the same size with the panel at the same place.
#pragma once

// Client area of the form: the face picture and the tabbed panel, with the status bar.
inline constexpr int CLIENT_WIDTH = 1070;
inline constexpr int CLIENT_HEIGHT = 496;

// The panel is one row taller than the frame; the frame fills rows 0..271 and the bottom row
// stays black. Its top-left corner sits on the pictured display.
inline constexpr int PANEL_WIDTH = 480;
inline constexpr int PANEL_HEIGHT = 273;
inline constexpr int PANEL_LEFT = 34;
inline constexpr int PANEL_TOP = 65;
