// Toolkit-free host core: the power cycle and main-loop pass of the simulated unit, the key
// rule and the host-side state (alarm lamp, caption, communications memo). The Qt window and the
// headless runner are the two front ends that drive it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HostFrontEnd {
    // Show g_frame_buffer on the panel (present the frame and swap the buffers).
    void (*present)();
    // Let pending events in: clicks, scroll bars, ticks, serial bytes. `waiting` is true when a
    // firmware waiting loop asks, false at the end of a main-loop pass or notice frame.
    void (*process_messages)(bool waiting);
};

// FormCreate's share: frame buffer, host services for the firmware, the first screen.
void host_create(const HostFrontEnd *front);
void host_destroy();

void host_power_on();            // power-on up to the point where the main loop starts
void host_main_loop_pass();      // one frame of the unit
// "&On": power-on, then passes until power-off. While the unit runs, it only takes back a
// power-off that is still pending, so the unit ends as the last click asked.
void host_run();
bool host_running();             // inside host_run
bool host_powering_on();         // inside power-on: the splash and the timer notices
void host_request_power_off();   // "&Off"
// The program is closing ("&Exit", closing the window): power-off, and the power-on pictures
// end at once instead of running to their key or frame limit.
void host_request_quit();

// Pictured keys and the rotary buttons: stored only while no other event is pending.
void host_key_click(uint8_t key);

// Host-side state that the front ends show.
bool host_alarm_lamp_red();      // Shape1's brush
const std::string &host_caption();
void host_set_caption(const std::string &caption);

// The communications memo (Memo1): a bounded list of lines.
constexpr size_t HOST_MEMO_MAX_LINES = 1000;
void host_memo_add(const std::string &line);
void host_memo_clear();
const std::vector<std::string> &host_memo_lines();
uint64_t host_memo_serial();     // counts every line ever added, so front ends see what is new

// The serial device the connect buttons open: "COM1" (the form's default) or the simulator's
// --port argument.
void host_set_serial_port(const std::string &device);
const std::string &host_serial_port();

// The PC clock as the unit reads it; a fixed time (seconds since 1970, UTC) or the real clock.
void host_clock_fix(int64_t unix_seconds);
int64_t host_clock_now();
