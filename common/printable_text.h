// One way for every program to put a file name or a file's words into a message: whatever the
// bytes, nothing reaches the terminal that it would take as a command.
#pragma once
#include <string>
#include <string_view>

// `text` as it may reach a terminal in a message: printable ASCII and whole UTF-8 characters as
// they are, a backslash doubled, every other byte (controls, escapes, broken UTF-8) as \xHH.
std::string printable_text(std::string_view text);
