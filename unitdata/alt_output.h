// The unit as a serial altitude encoder: every slow tick one sentence in the protocol chosen by
// the settings, for a transponder or a GPS.
#pragma once
#include <cstdint>

constexpr uint8_t ALT_OUT_PROTOCOLS = 6;
constexpr uint8_t ALT_OUT_RESOLUTIONS = 4;
constexpr int ALT_OUT_TEXT_SIZE = 64;

// Protocol names as the altitude set-up lists them.
extern const char ALT_OUT_PROTOCOL_NAMES[ALT_OUT_PROTOCOLS][17];

extern char g_alt_out_text[ALT_OUT_TEXT_SIZE];   // the sentence last built, NUL-terminated
extern int32_t g_encoder_test_alt;               // ft, sent while the encoder test screen is current

// Builds the next sentence into g_alt_out_text.
void ser_alt_output();
// 8-bit sum of the bytes of a NUL-terminated text.
uint8_t ser_byte_sum(const char *text);
