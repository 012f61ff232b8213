// Unit variables and screens by name, for the headless runner's print, poke and expect.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "display/screen.h"

// Value of a unit variable as text (numbers in decimal, texts as they are); empty if unknown.
std::optional<std::string> unit_var_get(const std::string &name);
// Sets a numeric unit variable; false if unknown or not numeric.
bool unit_var_set(const std::string &name, int64_t value);
// Sets a text unit variable, cut to its size and terminated; false if unknown or not a text.
bool unit_var_set_text(const std::string &name, const std::string &text);
// Name of a screen function, "?" when it is not in the table.
const char *unit_screen_name(ScreenFn fn);
// Screen function by name, nullptr if unknown.
ScreenFn unit_screen_by_name(const std::string &name);
