/*
 * Turns received characters into terminal codes, and codes back into the characters that send
 * them, for VT52 and VT100/ANSI. Feed is the frame both flavours share: ESC clears any unfinished
 * sequence and starts a new one, characters outside a sequence come back as erChar, and characters
 * inside one are added to FSeqText. After each added character the flavour's Detect decides
 * whether the text is complete yet. A completed code leaves its number in FResultCode and its
 * parameters in FParamList, which EscCodeToStr's callers can hand back through GetParam.
 */
#include "serial/escape_codes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

// The ASCII escape byte that opens every sequence.
constexpr char kEsc = 27;

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The fields between '[' and the final letter. A ';' met with an empty field stays in the field,
// so "[;5H" has the one field ";5".
TStringList split_fields(const std::string &Str)
{
    TStringList fields;
    std::string field;
    // Starts at 1 to skip the '[' and stops before the final letter, so "[12;5H" gives the fields
    // "12" and "5".
    for (size_t i = 1; i + 1 < Str.size(); i++) {
        if (Str[i] == ';' && !field.empty()) {
            fields.push_back(field);
            field.clear();
        } else {
            field += Str[i];
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

char first_char(const TStringList &fields)
{
    // '\0' stands for "no selector" when there are no fields or the first one is empty.
    return fields.empty() || fields[0].empty() ? '\0' : fields[0][0];
}

std::string format2(const char *fmt, int32_t a, int32_t b)
{
    char text[48];
    // The buffer holds the format text plus two 32-bit numbers of at most 11 characters each;
    // snprintf would cut anything longer rather than overrun.
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// VT52 sends positions as one character each, offset by 31; keep them inside a byte.
char vt52_position(int32_t p)
{
    // The clamp keeps the sent byte within 31..255: position 1 goes out as 32, a space, and 0 or
    // anything negative goes out as 31.
    return char(std::clamp(p, 0, 255 - 31) + 31);
}

} // namespace

int32_t TEscapeCodes::GetParam(int32_t Index, const TStringList *Params)
{
    // A null list, an index below 1 or one past the end all give the default 1.
    if (!Params || Index < 1 || size_t(Index) > Params->size())
        return 1;
    const std::string &s = (*Params)[size_t(Index) - 1];
    const char *begin = s.data();
    const char *end = begin + s.size();
    // from_chars takes a leading '-' but not a '+', so a '+' is stepped over here: "+7" reads as
    // 7.
    if (begin != end && *begin == '+')
        begin++;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Overflow, trailing characters ("12x") and an empty text (from "" or "+") all give the
    // default 1.
    if (ec != std::errc() || ptr != end || begin == end)
        return 1;
    return value;
}

TEscapeResult TEscapeCodes::Feed(char Ch, bool &InEscape)
{
    if (Ch == kEsc) {
        // A sequence cut short by a new one is dropped: the far end started over.
        FSeqText.clear();
        FParamList.clear();
        FSeqFull = false;
        EndSequence();
        InEscape = true;
        return erNothing;
    }
    // Outside a sequence every character, control characters included, is handed back unchanged.
    if (!InEscape) {
        FPlainChar = Ch;
        return erChar;
    }
    FSeqText += Ch;
    // Checked before Detect, so a VT100 "(B" ends here and never reaches the table, where "("
    // alone only waits for more.
    if (Ignored()) {
        InEscape = false;
        EndSequence();
        return erNothing;
    }
    const TEscapeCode code = Detect();
    if (code == ecNotCompleted) {
        // Past the limit the newest character is dropped. For example, if the 128th character is
        // the '4' of ";34", the text is cut back to just after the last ';', so a half parameter
        // never reads as a short number. A ';' is dropped on its own. Once FSeqFull is set, every
        // later character that does not complete the code is dropped too. A final letter still
        // reaches Detect first, because it is appended before the check.
        if (FSeqFull || FSeqText.size() >= kMaxSeqText) {
            // Only a control sequence's parameters run long. The parameter that does not fit is
            // dropped whole, and so is every one after it, so the kept ones read as they came.
            FSeqText.pop_back();
            if (!FSeqFull && Ch != ';') {
                const size_t last = FSeqText.find_last_of(';');
                FSeqText.erase(last == std::string::npos ? 1 : last + 1);
            }
            FSeqFull = true;
        }
        return erNothing;
    }
    FResultCode = code;
    InEscape = false;
    EndSequence();
    return erCode;
}

// ---- VT52 ----

TEscapeResult TEscapeCodesVT52::ProcessChar(char Ch)
{
    return Feed(Ch, FInEscape);
}

TEscapeCode TEscapeCodesVT52::DetectCode(const std::string &Str)
{
    if (Str.empty())
        return ecNotCompleted;
    // VT52 codes are decided by the first character after ESC; only '/' and 'Y' wait for more.
    switch (Str[0]) {
    case 'A': return ecCursorUp;
    case 'B': return ecCursorDown;
    case 'C': return ecCursorRight;
    case 'D': return ecCursorLeft;
    case 'H': return ecCursorHome;
    case 'I': return ecReverseLineFeed;
    case 'J': return ecEraseScreenFrom;
    case 'K': return ecEraseLineFrom;
    case 'Z': return ecIdentify;
    case '/':
        if (Str.size() == 1)
            return ecNotCompleted;
        return Str == "/Z" ? ecIdentResponse : ecUnknown;
    case 'Y':
        if (Str.size() <= 2)
            return ecNotCompleted;
        // The uint8_t cast keeps bytes above 127 positive; row and column bytes of ' ' (32) give 1
        // and 1.
        FParamList.push_back(std::to_string(int(uint8_t(Str[1])) - 31));
        FParamList.push_back(std::to_string(int(uint8_t(Str[2])) - 31));
        return ecCursorMove;
    default: return ecUnknown;
    }
}

std::string TEscapeCodesVT52::EscCodeToStr(TEscapeCode Code, const TStringList *Params)
{
    switch (Code) {
    case ecCursorUp: return "\033A";
    case ecCursorDown: return "\033B";
    case ecCursorLeft: return "\033D";
    case ecCursorRight: return "\033C";
    case ecCursorHome: return "\033H";
    case ecCursorMove:
        // A missing or unreadable parameter moves to 1 through GetParam's default.
        return std::string("\033Y") + vt52_position(GetParam(1, Params)) + vt52_position(GetParam(2, Params));
    case ecReverseLineFeed: return "\033I";
    case ecEraseLineFrom: return "\033K";
    case ecEraseScreenFrom: return "\033J";
    case ecIdentify: return "\033Z";
    case ecIdentResponse: return "\033/Z";
    default: return "";
    }
}

// ---- VT100 / ANSI ----

TEscapeResult TEscapeCodesVT100::ProcessChar(char Ch)
{
    return Feed(Ch, FInEscape);
}

TEscapeCode TEscapeCodesVT100::Detect()
{
    // Once '[' has been seen, the whole text, '[' included, goes to DetectExtCode until
    // EndSequence clears the flag.
    if (FInBracket)
        return DetectExtCode(FSeqText);
    if (!FSeqText.empty() && FSeqText[0] == '[') {
        FInBracket = true;
        return ecNotCompleted;
    }
    return DetectCode(FSeqText);
}

// Character-set designations (ESC ( B, ESC ) 0) choose fonts this terminal does not have.
bool TEscapeCodesVT100::Ignored() const
{
    return FSeqText.size() == 2 && (FSeqText[0] == '(' || FSeqText[0] == ')');
}

TEscapeCode TEscapeCodesVT100::DetectCode(const std::string &Str)
{
    struct Entry {
        const char *text;
        TEscapeCode code;
    };
    // Entries mapped to ecNotCompleted are first characters of longer codes ("#8", "OA".."OD") or
    // of the designations that Ignored drops.
    static const Entry kCodes[] = {
        {"#", ecNotCompleted},    {"O", ecNotCompleted},        {"(", ecNotCompleted},
        {")", ecNotCompleted},    {"7", ecSaveCaretAndAttr},    {"8", ecRestoreCaretAndAttr},
        {"H", ecSetTab},          {"c", ecReset},               {"#8", ecTest},
        {"OA", ecAppCursorUp},    {"OB", ecAppCursorDown},      {"OC", ecAppCursorRight},
        {"OD", ecAppCursorLeft},
    };
    for (const Entry &e : kCodes)
        if (Str == e.text)
            return e.code;
    return ecUnknown;
}

TEscapeCode TEscapeCodesVT100::DetectExtCode(const std::string &Str)
{
    // A control sequence runs until its first letter, so "[12;5" keeps waiting.
    if (Str.empty() || !is_letter(Str.back()))
        return ecNotCompleted;
    TStringList fields = split_fields(Str);
    TEscapeCode code = ecUnknown;
    const char final_char = Str.back();
    switch (final_char) {
    case 'A': code = ecCursorUp; break;
    case 'B': code = ecCursorDown; break;
    case 'C': code = ecCursorRight; break;
    case 'D': code = ecCursorLeft; break;
    case 'H': code = ecCursorHome; break;
    case 'f': code = ecCursorMove; break;
    case 'R': code = ecReportCursorPos; break;
    case 'h': code = ecSetMode; break;
    case 'l': code = ecResetMode; break;
    case 'm': code = ecAttributes; break;
    case 's': code = ecSaveCaret; break;
    case 'u': code = ecRestoreCaret; break;
    case 'c':
        // "[c" and "[0c" ask for identity; "[?1;2c" is the answer to that question.
        if (fields.empty() || (fields.size() == 1 && fields[0] == "0"))
            code = ecIdentify;
        else if (fields.size() == 2 && fields[0] == "?1")
            code = ecIdentResponse;
        break;
    // For these codes the first field chooses the code and is not kept as a parameter: "[2J" is
    // ecEraseScreen, "[J" or "[0J" ecEraseScreenFrom, "[1J" ecUnknown.
    case 'J': case 'K': case 'g': case 'n': {
        const char c = first_char(fields);
        const bool none_or_0 = fields.empty() || c == '0';
        if (final_char == 'J')
            code = none_or_0 ? ecEraseScreenFrom : c == '2' ? ecEraseScreen : ecUnknown;
        else if (final_char == 'K')
            code = none_or_0 ? ecEraseLineFrom : c == '2' ? ecEraseLine : ecUnknown;
        else if (final_char == 'g')
            code = none_or_0 ? ecClearTab : c == '3' ? ecClearAllTabs : ecUnknown;
        else
            code = c == '0' ? ecReportDeviceOK
                 : c == '3' ? ecReportDeviceFailure
                 : c == '5' ? ecQueryDevice
                 : c == '6' ? ecQueryCursorPos
                            : ecUnknown;
        fields.clear();
        break;
    }
    default: break;
    }
    // Every other code keeps its fields as parameters, so "[12;5f" leaves {"12","5"} in
    // FParamList. Unknown codes keep theirs too.
    FParamList = std::move(fields);
    return code;
}

std::string TEscapeCodesVT100::EscCodeToStr(TEscapeCode Code, const TStringList *Params)
{
    switch (Code) {
    case ecCursorUp: return "\033[A";
    case ecCursorDown: return "\033[B";
    case ecCursorLeft: return "\033[D";
    case ecCursorRight: return "\033[C";
    case ecCursorHome: return "\033[H";
    // Parameters {"12","5"} give "\033[12;5f"; an empty list gives "\033[1;1f".
    case ecCursorMove: return format2("\033[%d;%df", GetParam(1, Params), GetParam(2, Params));
    case ecAppCursorLeft: return "\033OD";
    case ecAppCursorRight: return "\033OC";
    case ecAppCursorUp: return "\033OA";
    case ecAppCursorDown: return "\033OB";
    case ecEraseLineFrom: return "\033[K";
    case ecEraseScreenFrom: return "\033[J";
    case ecEraseLine: return "\033[2K";
    case ecEraseScreen: return "\033[2J";
    case ecSetTab: return "\033H";
    case ecClearTab: return "\033[g";
    case ecClearAllTabs: return "\033[3g";
    case ecIdentify: return "\033[c";
    case ecIdentResponse: return format2("\033[?1;%dc", GetParam(1, Params), 0);
    case ecQueryDevice: return "\033[5n";
    case ecReportDeviceOK: return "\033[0n";
    case ecReportDeviceFailure: return "\033[3n";
    case ecQueryCursorPos: return "\033[6n";
    case ecReportCursorPos: return format2("\033[%d;%dR", GetParam(1, Params), GetParam(2, Params));
    case ecAttributes: return "\033[m";
    case ecSetMode: return "\033[h";
    case ecResetMode: return "\033[l";
    case ecReset: return "\033c";
    case ecSaveCaretAndAttr: return "\0337";
    case ecRestoreCaretAndAttr: return "\0338";
    case ecSaveCaret: return "\033[s";
    case ecRestoreCaret: return "\033[u";
    case ecTest: return "\033#8";
    default: return "";
    }
}
