/*
 * Checks a tool's command line, reads numbers and whole files, and makes a standard output that
 * could not be written end the program with 1. tool_arguments registers the exit-time check under
 * the name it cuts from the usage. check_standard_output_at_exit installs the handler on its first
 * call only; later calls just change the name it reports. Every failure message goes through
 * printable_text. Numbers count only when from_chars consumes the text to its last character.
 */
#include "common/tool_io.h"

#include "common/output_files.h"
#include "common/printable_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// from_chars takes no '+', which people write in front of eastern longitudes and the like.
std::string_view without_plus(std::string_view text)
{
    // A '+' is dropped only before a digit, so "+" alone or "+-5" keep it and fail in from_chars.
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
        text.remove_prefix(1);
    return text;
}

template <typename T> std::optional<T> parse_whole(std::string_view text)
{
    text = without_plus(text);
    T value{};
    const char *end = text.data() + text.size();
    // Rejects both a tail left unread ("12x") and a value beyond the type's range.
    auto [stop, fault] = std::from_chars(text.data(), end, value);
    if (fault != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

const char *s_output_program = nullptr;

void check_standard_output()
{
    if (flush_standard_output())
        return;
    print_failure(s_output_program, std::string("cannot write standard output: ") + std::strerror(errno));
    std::_Exit(1);   // exit is under way: a second one from its handler would be undefined
}

} // namespace

std::vector<std::string> tool_arguments(int argc, char **argv, const std::string &usage, size_t least, size_t most)
{
    ignore_file_size_signal();
    // The tool's name as its usage and its other messages give it: "usage: NAME ...".
    static const std::string name = usage.substr(7, usage.find(' ', 7) - 7);
    check_standard_output_at_exit(name.c_str());
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++)
        args.push_back(argv[i]);
    // Arguments are checked in order, so the first empty or '-' argument decides even if "--help"
    // comes later.
    for (const std::string &a : args)
        if (a.empty()) {
            exit_with_usage(usage);   // "$DIR/NAME" with DIR unset would be the root folder's
        } else if (a.starts_with('-')) {
            if (a != "--help" && a != "-h")
                exit_with_usage(usage);
            std::fputs(usage.c_str(), stdout);
            std::exit(0);
        }
    if (args.size() < least || args.size() > most)
        exit_with_usage(usage);
    return args;
}

void exit_with_usage(const std::string &usage)
{
    std::fputs(usage.c_str(), stderr);
    std::exit(2);
}

void check_standard_output_at_exit(const char *program)
{
    // The handler is registered once; a second registration would run the check twice at exit.
    if (!s_output_program)
        std::atexit(check_standard_output);
    s_output_program = program;
}

void print_failure(const char *tool, std::string_view message)
{
    std::fprintf(stderr, "%s: %s\n", tool, printable_text(message).c_str());
}

std::optional<long long> parse_integer(std::string_view text, long long lo, long long hi)
{
    auto value = parse_whole<long long>(text);
    if (!value || *value < lo || *value > hi)
        return std::nullopt;
    return value;
}

std::optional<double> parse_decimal(std::string_view text, double lo, double hi)
{
    auto value = parse_whole<double>(text);
    // from_chars for double also reads "inf" and "nan"; isfinite turns them away.
    if (!value || !std::isfinite(*value) || *value < lo || *value > hi)
        return std::nullopt;
    return value;
}

bool read_file(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    bytes.clear();
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f);
    // Taken before fclose, which may change errno.
    const int reason = errno;   // a directory opens, and fails only here
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(reason);
        return false;
    }
    return true;
}
