/*
 * Folds only the ASCII letters a to z to upper case and builds equality, prefix and ordering tests
 * on that one fold, without the locale. Two strings compare equal here exactly when they match
 * byte for byte after folding.
 */
#include "serial/ascii_case.h"

#include <algorithm>

char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool ascii_same_letter(char a, char b)
{
    return ascii_upper(a) == ascii_upper(b);
}

bool ascii_equal(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), ascii_same_letter);
}

bool ascii_starts_with(const std::string &s, const std::string &prefix)
{
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), ascii_same_letter);
}

bool ascii_less(const std::string &a, const std::string &b)
{
    const auto folded = [](char c) { return static_cast<unsigned char>(ascii_upper(c)); };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]);
    // The folded common part is alike, so the shorter name comes first, e.g. "ab" before "ABC".
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;   // byte by byte, each byte unsigned
}
