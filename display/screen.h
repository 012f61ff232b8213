// The screen contract: one pending key event and the screen pointers every screen relies on.
#pragma once
#include <cstdint>

typedef void (*ScreenFn)();

// Front-panel events: 1..5 soft keys left to right, 6 rotary push, 7 rotary '+', 8 rotary '-'.
enum : uint8_t { KEY_NONE = 0, KEY_SOFT1 = 1, KEY_SOFT2, KEY_SOFT3, KEY_SOFT4, KEY_SOFT5,
                 KEY_PUSH = 6, KEY_PLUS = 7, KEY_MINUS = 8 };

extern uint8_t g_key_event;        // set by the host only while 0; the screen that acts clears it
extern uint8_t g_power_off;        // 1 ends the main loop

extern ScreenFn g_current_screen;  // called once a main-loop pass
extern ScreenFn g_return_screen;   // where message and confirmation screens go back to
extern ScreenFn g_popup_screen;    // overlay of the main display while g_popup_timeout > 0
extern uint8_t g_popup_timeout;
extern ScreenFn g_popup2_screen;
extern uint8_t g_popup2_timeout;
