// Unit variables and screens by name, for the headless runner's print, poke and expect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "display/screen.h"

// Value of a unit variable as text (numbers in decimal, texts as they are); empty if unknown.
std::optional<std::string> unit_var_get(const std::string &name);
// The numbers a numeric unit variable holds as they are: its type's range, and for a fraction the
// whole numbers a float holds exactly. Empty if unknown or not numeric.
struct UnitVarRange {
    int64_t lo, hi;
};
std::optional<UnitVarRange> unit_var_range(const std::string &name);
// Sets a numeric unit variable; false if unknown, not numeric or outside its range.
bool unit_var_set(const std::string &name, int64_t value);
// The longest text a text unit variable holds, in bytes (its terminator not counted); empty if
// unknown or not a text.
std::optional<size_t> unit_var_text_room(const std::string &name);
// Sets a text unit variable, terminated; false if unknown, not a text or longer than it holds.
bool unit_var_set_text(const std::string &name, const std::string &text);
// Name of a screen function, "?" when it is not in the table.
const char *unit_screen_name(ScreenFn fn);
// Screen function by name, nullptr if unknown.
ScreenFn unit_screen_by_name(const std::string &name);
