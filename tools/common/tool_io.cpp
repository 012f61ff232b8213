/*
 * Parses numbers from whole strings with range checks, reads whole files, and writes outputs
 * through temporary .part files that are renamed into place only after every one is written.
 * write_outputs calls each Output's write function first, then does all the renames, removing
 * leftover temporaries on any failure.
 */
#include "tools/common/tool_io.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// from_chars takes no '+', which people write in front of eastern longitudes and the like.
std::string_view without_plus(std::string_view text)
{
    // A '+' is dropped only before a digit, so "+" alone or "+-5" still fail, while "+8.5" becomes
    // "8.5".
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
        text.remove_prefix(1);
    return text;
}

template <typename T> std::optional<T> parse_whole(std::string_view text)
{
    text = without_plus(text);
    T value{};
    const char *end = text.data() + text.size();
    auto [stop, fault] = std::from_chars(text.data(), end, value);
    // The check that parsing stopped at the end rejects trailing text: "12ab" parses 12 but stops
    // at 'a', so the result is nullopt.
    if (fault != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string cannot_write(const std::string &path, int error)
{
    // The reason can be 0 when a write fails without setting errno; then it is left off the
    // message.
    return "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : std::string());
}

bool is_regular_or_absent(const std::string &path)
{
    struct stat st;
    // A path that stat cannot reach counts as absent, so a new file also goes through .part.
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

} // namespace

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
    // from_chars turns the text "inf" or "nan" into non-finite values, so isfinite rejects them
    // before the range check.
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
    // errno is saved before fclose can change it.
    const int reason = errno;   // a directory opens, and fails only here
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

Output file_output(std::string path, std::string bytes)
{
    return {std::move(path), [bytes = std::move(bytes)](const std::string &to) {
                FILE *f = std::fopen(to.c_str(), "wb");
                if (!f)
                    return false;
                bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                return std::fclose(f) == 0 && ok;
            }};
}

std::string write_outputs(const std::vector<Output> &outputs)
{
    struct Rename {
        std::string from, to;
    };
    std::vector<Rename> renames;
    // Removes the temporaries from index `from` on; those before it have already been renamed into
    // final files and stay.
    auto discard = [&renames](size_t from) {
        for (size_t i = from; i < renames.size(); i++)
            std::remove(renames[i].from.c_str());
    };
    for (const Output &o : outputs) {
        const bool replace = is_regular_or_absent(o.path);
        const std::string target = replace ? o.path + ".part" : o.path;
        // errno is cleared so that a write failing without setting it reports no stale reason.
        errno = 0;
        if (!o.write(target)) {
            const int reason = errno;
            if (replace)
                std::remove(target.c_str());
            // renames holds only the outputs completed before this one, so every .part written so
            // far is removed.
            discard(0);
            return cannot_write(o.path, reason);
        }
        if (replace)
            renames.push_back({target, o.path});
    }
    for (size_t i = 0; i < renames.size(); i++)
        if (std::rename(renames[i].from.c_str(), renames[i].to.c_str()) != 0) {
            const int reason = errno;
            discard(i);
            return cannot_write(renames[i].to, reason);
        }
    return {};
}
