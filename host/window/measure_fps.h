// The measuring run (`--measure-fps`): the window's frame rates over the power-on pictures and
// the main loop, and whether they measured anything.
#pragma once
#include <cstdint>

class TfrmMain;

// Frames the panel presented in each stretch of a measuring run; `done` once both are printed.
struct MeasuredFrames {
    uint64_t pictures = 0;
    uint64_t main_loop = 0;
    bool done = false;
};

// Switches the unit on and measures up to `seconds` of the power-on pictures, then `seconds` of
// the main loop; pictures still showing by then are ended by soft-key presses, as a user would.
// Prints both rates, fills `frames` and quits the application. `frames` must outlive the run.
void measure_fps(TfrmMain &form, int seconds, MeasuredFrames &frames);

// The status a finished measuring run ends with: 0 where the panel presented frames in both
// stretches. A rate of no frames measures nothing (a platform that never shows the panel): 1,
// with the reason on standard error.
int measured_status(const MeasuredFrames &frames);
