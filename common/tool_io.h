// What every tool needs to take its input safely: a command line checked before anything else,
// numbers read from text with every character checked, and whole files read. Outputs are made
// through common/output_files.h.
//
// The tools share one convention: --help or -h prints the usage and exits with 0; a bad command
// line prints the usage and exits with 2; bad input data, an unreadable input or an output that
// cannot be written prints "TOOL: what is wrong" (with the file, line and field where it is a data
// file) and exits with 1, leaving its outputs as they were (all but a rename refused part-way:
// see write_outputs). Names and file contents go into messages as they are and are escaped where
// the message is printed (print_failure), so that no byte of theirs reaches the terminal raw.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The arguments after the tool's name, checked before the tool reads or writes anything. The first
// argument that begins with '-' decides: "--help" or "-h" prints `usage` to standard output and
// exits with 0, any other (the tools have no further options; a file of such a name is given as
// ./-name) prints it to standard error and exits with 2, and so does an empty argument (an unset
// shell variable names no file). Fewer than `least` or more than `most` arguments do the same.
// `usage` reads "usage: TOOL ..." and ends with a newline; the tool's standard output is checked
// at its end under that name (check_standard_output_at_exit).
std::vector<std::string> tool_arguments(int argc, char **argv, const std::string &usage, size_t least, size_t most);

// Prints `usage` to standard error and exits with 2: an argument found wrong after the count (a
// number out of range).
[[noreturn]] void exit_with_usage(const std::string &usage);

// From here on the program's end flushes and checks its standard output: where a byte of it could
// not be written, "PROGRAM: cannot write standard output: REASON" goes to standard error and the
// program ends with 1, whatever status it was ending with. `program` is kept, not copied.
void check_standard_output_at_exit(const char *program);

// "TOOL: message" on standard error, the message through printable_text: whatever bytes a file
// name or a file's words bring into it, the terminal takes none of them as a command.
void print_failure(const char *tool, std::string_view message);

// A whole decimal number within lo..hi: an optional sign and digits, nothing else.
std::optional<long long> parse_integer(std::string_view text, long long lo, long long hi);

// A finite decimal number within lo..hi ("47.2871", "-8", "1e3"), nothing else.
std::optional<double> parse_decimal(std::string_view text, double lo, double hi);

// The whole file. On failure returns false and sets `error` to "cannot read PATH: reason".
bool read_file(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);
