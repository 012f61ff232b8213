// What every tool needs to take its input and make its output safely: numbers read from text with
// every character checked, whole files read, and output files that appear only when complete.
//
// The tools share one convention: a bad command line prints the usage and exits with 2; bad input
// data, an unreadable input or an output that cannot be written prints "TOOL: what is wrong" (with
// the file, line and field where it is a data file) and exits with 1, leaving no output behind.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A whole decimal number within lo..hi: an optional sign and digits, nothing else.
std::optional<long long> parse_integer(std::string_view text, long long lo, long long hi);

// A finite decimal number within lo..hi ("47.2871", "-8", "1e3"), nothing else.
std::optional<double> parse_decimal(std::string_view text, double lo, double hi);

// The whole file. On failure returns false and sets `error` to "cannot read PATH: reason".
bool read_file(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);

// One output file: `write` makes the whole file at the path it is given (a temporary).
struct Output {
    std::string path;
    std::function<bool(const std::string &path)> write;
};

// An output holding `bytes`.
Output file_output(std::string path, std::string bytes);

// Writes each output to PATH.part and, once every one is complete, renames them over their
// final names, so that a failed run leaves neither a partial file nor a mix of old and new ones.
// A path that names something other than a regular file (a device, a pipe) is written in place.
// Returns "" on success, else "cannot write PATH[: reason]".
std::string write_outputs(const std::vector<Output> &outputs);
