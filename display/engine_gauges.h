// Engine instruments: the range bar every small readout uses, the battery, current, OAT and
// fuel-pressure readouts, the MAP and RPM dials and numbers, and the EGT and CHT bar graphs.
#pragma once
#include <cstddef>
#include <cstdint>

extern const char ENGINE_NAMES[7][7];
extern const char AUX_LABELS_PRESSURE[5][4];
extern const char AUX_LABELS_TEMPERATURE[4][4];
extern const char PRESSURE_UNIT_TEXTS[3][4];
extern const char TEMP_UNIT_TEXTS[2][3];
extern const char MAP_UNIT_TEXTS[2][4];

// Entry of a text table; an index beyond it (a damaged setting) reads as the first entry.
template <size_t N, size_t W> const char *ems_pick(const char (&table)[N][W], unsigned index)
{
    return table[index < N ? index : 0];
}

bool ems_rpm2_shown();   // RPM 2 display not OFF

// Strictly outside low..high: the colouring of values against alarms and cautions.
inline bool ems_outside(int64_t v, int64_t low, int64_t high)
{
    return v < low || v > high;
}

// Parameter block of the range bar; callers fill it, then call ems_hbar.
struct HbarParams {
    uint16_t x;
    int16_t y;
    uint16_t width;
    int16_t height;
    int32_t value, display_max, display_min, low_alarm, low_caution, high_caution, high_alarm;
};
extern HbarParams g_hbar;

void ems_hbar();

// Draws a value and, outside its alarms (red, only while g_blink is 1) or cautions (yellow),
// a box from the text's start - lead to its end over rows top..bottom with the value again.
void ems_value_box(int16_t x, int16_t y, const char *text, uint8_t font, uint8_t align, int16_t top,
                   int16_t bottom, int16_t lead, bool alarm, bool caution);
// Writes a MAP value by the MAP unit: "%.1f" of tenths of inHg or "%d" hPa.
void ems_format_map_value(char *text, int32_t value);
// A text centred on (x, y) etc.: font 8 unless stated.
void ems_label(int16_t x, int16_t y, const char *text, uint8_t align, uint8_t colour);
// Dashed row, 5 pixels on and 5 off.
void ems_dashed_hline(int16_t x0, int16_t x1, int16_t y, uint8_t colour);

void ems_battery_readout(int16_t x, int16_t y, uint16_t width, int16_t height);
void ems_amps_readout(int16_t x, int16_t y, uint16_t width, int16_t height);
void ems_oat_readout(int16_t x, int16_t y, uint16_t width, int16_t height);
void ems_fuel_pressure_readout(int16_t x, int16_t y, uint16_t width, int16_t height, uint8_t show_label);

void ems_map_dial(int16_t cx, int16_t cy, int16_t radius, int16_t band, int16_t label_x, int16_t label_y,
                  int16_t value_x, int16_t value_y, int16_t hub, int16_t unit_x, int16_t unit_y);
void ems_map_value(int16_t value_x, int16_t value_y, int16_t label_x, int16_t label_y, int16_t unit_x, int16_t unit_y);
void ems_rpm_dial(int16_t cx, int16_t cy, int16_t radius, int16_t band, int16_t hub);
void ems_rpm_readout(int16_t value_x, int16_t value_y, int16_t label_x, int16_t label_y, uint8_t align);
void ems_rpm_readout_small(int16_t value_x, int16_t value_y, int16_t label_x, int16_t label_y, uint8_t align);
void ems_rpm_twin();

void ems_egt_graph(int16_t x, int16_t scale, int16_t y, int16_t total);
void ems_cht_graph();
void ems_cht_graph_strip(int16_t x, int16_t scale, int16_t y);
void ems_bar_graph(uint8_t kind, int16_t width, int first, int end, int16_t key, int16_t x, int16_t height);
// Cruise deviations of channels first..end-1; x is 0 on the engine page, the strip's x there.
void ems_bar_graph_ref(uint8_t kind, int16_t width, int first, int end, int16_t x);
