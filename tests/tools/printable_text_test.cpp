// What a message shows of a file name or a file's words: text a terminal prints as it is, and
// everything else, whatever it is meant to be, as \xHH.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/printable_text.h"

namespace {

using namespace std::literals;

struct Case {
    const char *what;
    std::string_view text;
    std::string_view shown;
};

const Case kCases[] = {
    {"printable ASCII stays", "ALT 12500 FT ~!\"#", "ALT 12500 FT ~!\"#"},
    {"a backslash is doubled", "C:\\CARD", "C:\\\\CARD"},
    {"escape and bell", "\x1b[2J\x07", "\\x1b[2J\\x07"},
    {"line ends, tabs and NUL", "a\n\t\r\0b"sv, "a\\x0a\\x09\\x0d\\x00b"},
    {"DEL", "x\x7fy", "x\\x7fy"},
    {"the C1 controls NEL and APC", "\xc2\x85\xc2\x9f", "\\xc2\\x85\\xc2\\x9f"},
    {"the first character past the C1 controls stays", "\xc2\xa0", "\xc2\xa0"},
    {"two-byte characters stay", "47\xc2\xb0 caf\xc3\xa9", "47\xc2\xb0 caf\xc3\xa9"},
    {"three-byte characters stay", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbd", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbd"},
    {"four-byte characters stay, U+10FFFF the last", "\xf0\x9f\x9b\xa9\xf4\x8f\xbf\xbf",
     "\xf0\x9f\x9b\xa9\xf4\x8f\xbf\xbf"},
    {"overlong NUL in two bytes", "\xc0\x80", "\\xc0\\x80"},
    {"overlong DEL in two bytes", "\xc1\xbf", "\\xc1\\xbf"},
    {"overlong NUL in three bytes", "\xe0\x80\x80", "\\xe0\\x80\\x80"},
    {"overlong U+07FF in three bytes", "\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"},
    {"overlong NUL in four bytes", "\xf0\x80\x80\x80", "\\xf0\\x80\\x80\\x80"},
    {"overlong U+FFFF in four bytes", "\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
    {"the first and last surrogates", "\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
    {"the characters beside the surrogates stay", "\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80"},
    {"U+110000, past the last code point", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"the largest four-byte form", "\xf7\xbf\xbf\xbf", "\\xf7\\xbf\\xbf\\xbf"},
    {"a five-byte lead", "\xf8\x90\x80\x80\x80", "\\xf8\\x90\\x80\\x80\\x80"},
    {"bytes that are never UTF-8", "\xfe\xff", "\\xfe\\xff"},
    {"a lone continuation byte", "a\x80z", "a\\x80z"},
    {"a character cut short by text", "\xc3z\xe2\x82z\xf0\x9f\x9bz", "\\xc3z\\xe2\\x82z\\xf0\\x9f\\x9bz"},
    {"a character cut short by the end", "ok\xf0\x9f\x9b", "ok\\xf0\\x9f\\x9b"},
    // The text may be a view of the head of a longer buffer: what follows it is not its own.
    {"a character cut short by the end of a view", "\xe2\x82\xac"sv.substr(0, 2), "\\xe2\\x82"},
};

TEST(PrintableText, ShowsWhatATerminalPrintsAndEscapesEveryOtherByte)
{
    for (const Case &c : kCases)
        EXPECT_EQ(printable_text(c.text), c.shown) << c.what;
}

} // namespace
