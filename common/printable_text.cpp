/*
 * Escapes text for terminal messages in one pass. Printable ASCII is copied, with a backslash
 * doubled. A whole valid UTF-8 character that printable_utf8_length accepts is copied as one
 * piece. Any other byte becomes \xHH, and the walk resumes at the very next byte, so one bad byte
 * never swallows the bytes after it.
 */
#include "common/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the printable UTF-8 character that `text` starts with; 0 for none (a broken or
// overlong sequence, a surrogate, a control character of the upper range).
size_t printable_utf8_length(std::string_view text)
{
    const auto lead = uint8_t(text[0]);
    // The lead byte alone sets the length: 0xc0..0xdf two, 0xe0..0xef three, 0xf0..0xf7 four;
    // ASCII and continuation bytes give 0, since the caller copies ASCII itself.
    const size_t length = lead >= 0xf8 ? 0 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (!length || text.size() < length)
        return 0;
    // Keeps the lead's payload bits; for a three-byte lead, 0x7f >> 3 leaves the low four bits.
    uint32_t code = lead & (0x7fu >> length);
    for (size_t k = 1; k < length; k++) {
        const auto next = uint8_t(text[k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3fu);
    }
    // The least code each length may carry, so overlong forms fail; the two-byte floor of 0xa0
    // also turns away U+0080..U+009F, so C2 85 comes out as \xc2\x85.
    static const uint32_t kLeast[] = {0, 0, 0xa0, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xd800 && code < 0xe000) || code > 0x10ffff)
        return 0;
    return length;
}

} // namespace

std::string printable_text(std::string_view text)
{
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const auto byte = uint8_t(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += byte == '\\' ? "\\\\" : std::string(1, char(byte));
            i++;
        } else if (const size_t length = printable_utf8_length(text.substr(i))) {
            shown += text.substr(i, length);
            i += length;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
            i++;
        }
    }
    return shown;
}
