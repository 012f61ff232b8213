// The VT52 and VT100 escape-code parsers as tables of byte sequences -> codes and parameters,
// and the sequences that send codes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "serial/escape_codes.h"

namespace {

// One feed's results, kept per code in parallel vectors, so codes[i], params[i] and seqs[i] belong
// to the same sequence.
struct Fed {
    std::string plain;   // characters that came back as erChar
    std::vector<TEscapeCode> codes;
    std::vector<TStringList> params;
    std::vector<std::string> seqs;
    bool pending = false;   // the last character left a sequence open
};

// Feeds the bytes to the parser one at a time. The parser's state carries over between calls, so a
// sequence may start in one feed and end in the next.
Fed feed(TEscapeCodes &e, const std::string &bytes)
{
    Fed f;
    for (char c : bytes) {
        TEscapeResult r = e.ProcessChar(c);
        // Overwritten for each character, so pending reports only whether the final byte left the
        // parser mid-sequence.
        f.pending = r == erNothing;
        if (r == erChar)
            f.plain += e.FPlainChar;
        if (r == erCode) {
            f.codes.push_back(e.FResultCode);
            f.params.push_back(e.FParamList);
            // FSeqText holds the sequence without its leading ESC, for example "[12;40f" for ESC
            // [12;40f.
            f.seqs.push_back(e.FSeqText);
            // Without this clearing, the next code would also see these parameters, since
            // check_table runs a whole table through one parser.
            e.FParamList.clear();   // as the terminal does after executing
        }
    }
    return f;
}

// One table row: the bytes of a complete sequence, the code they must give, and the parameters as
// strings.
struct Case {
    const char *bytes;
    TEscapeCode code;
    TStringList params;
};

// Every row goes through the same parser, so state left behind by one row would spoil the next.
// Pending false checks that the parser is idle after each row.
void check_table(TEscapeCodes &e, const Case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const Case &c = cases[i];
        Fed f = feed(e, c.bytes);
        // Stops the table at the first row that gives no code or several, since the checks of
        // codes[0] below would then be out of range or misleading.
        ASSERT_EQ(f.codes.size(), 1u) << "sequence " << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(f.codes[0], c.code) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(f.params[0], c.params) << testing::PrintToString(std::string(c.bytes));
        EXPECT_TRUE(f.plain.empty());
        EXPECT_FALSE(f.pending);
    }
}

} // namespace

TEST(EscapeCodes, VT100SequencesGiveTheirCodesAndParameters)
{
    // Parameters are kept as text: "?1" keeps its prefix, and an empty field joins the next one,
    // so ESC [;5H gives ";5" and ESC [1;;2m gives "1" and ";2".
    const Case cases[] = {
        {"\033[2J", ecEraseScreen, {}},
        {"\033[J", ecEraseScreenFrom, {}},
        {"\033[0J", ecEraseScreenFrom, {}},
        {"\033[1J", ecUnknown, {}},
        {"\033[K", ecEraseLineFrom, {}},
        {"\033[2K", ecEraseLine, {}},
        {"\033[g", ecClearTab, {}},
        {"\033[3g", ecClearAllTabs, {}},
        {"\033[5n", ecQueryDevice, {}},
        {"\033[6n", ecQueryCursorPos, {}},
        {"\033[0n", ecReportDeviceOK, {}},
        {"\033[3n", ecReportDeviceFailure, {}},
        {"\033[n", ecUnknown, {}},
        {"\033[12;40f", ecCursorMove, {"12", "40"}},
        {"\033[H", ecCursorHome, {}},
        {"\033[5;7H", ecCursorHome, {"5", "7"}},
        {"\033[3A", ecCursorUp, {"3"}},
        {"\033[B", ecCursorDown, {}},
        {"\033[C", ecCursorRight, {}},
        {"\033[2D", ecCursorLeft, {"2"}},
        {"\033[24;80R", ecReportCursorPos, {"24", "80"}},
        {"\033[c", ecIdentify, {}},
        {"\033[0c", ecIdentify, {"0"}},
        {"\033[?1;2c", ecIdentResponse, {"?1", "2"}},
        {"\033[5c", ecUnknown, {"5"}},
        {"\033[1;7m", ecAttributes, {"1", "7"}},
        {"\033[m", ecAttributes, {}},
        {"\033[?7h", ecSetMode, {"?7"}},
        {"\033[?3l", ecResetMode, {"?3"}},
        {"\033[s", ecSaveCaret, {}},
        {"\033[u", ecRestoreCaret, {}},
        {"\033[;5H", ecCursorHome, {";5"}},
        {"\033[1;;2m", ecAttributes, {"1", ";2"}},
        {"\033[x", ecUnknown, {}},
        {"\0337", ecSaveCaretAndAttr, {}},
        {"\0338", ecRestoreCaretAndAttr, {}},
        {"\033H", ecSetTab, {}},
        {"\033c", ecReset, {}},
        {"\033#8", ecTest, {}},
        {"\033#9", ecUnknown, {}},
        {"\033OA", ecAppCursorUp, {}},
        {"\033OB", ecAppCursorDown, {}},
        {"\033OC", ecAppCursorRight, {}},
        {"\033OD", ecAppCursorLeft, {}},
        {"\033OX", ecUnknown, {}},
        {"\033Q", ecUnknown, {}},
    };
    TEscapeCodesVT100 vt100;
    check_table(vt100, cases, std::size(cases));
}

TEST(EscapeCodes, VT52SequencesGiveTheirCodesAndParameters)
{
    // ESC Y takes two raw bytes, each read unsigned minus 31: '%' (37) gives 6, ')' (41) gives 10,
    // a space gives 1, 0x01 gives -30 and 0xff gives 224.
    const Case cases[] = {
        {"\033A", ecCursorUp, {}},
        {"\033B", ecCursorDown, {}},
        {"\033C", ecCursorRight, {}},
        {"\033D", ecCursorLeft, {}},
        {"\033H", ecCursorHome, {}},
        {"\033I", ecReverseLineFeed, {}},
        {"\033J", ecEraseScreenFrom, {}},
        {"\033K", ecEraseLineFrom, {}},
        {"\033Z", ecIdentify, {}},
        {"\033/Z", ecIdentResponse, {}},
        {"\033/A", ecUnknown, {}},
        {"\033Y%)", ecCursorMove, {"6", "10"}},
        {"\033Y  ", ecCursorMove, {"1", "1"}},
        {"\033Y\x01\xff", ecCursorMove, {"-30", "224"}},
        {"\033Q", ecUnknown, {}},
        {"\033[", ecUnknown, {}},
    };
    TEscapeCodesVT52 vt52;
    check_table(vt52, cases, std::size(cases));
}

// Every byte but ESC (27), NUL included, goes through twice, to show that no other byte opens a
// sequence or changes how later bytes are handled.
TEST(EscapeCodes, OrdinaryCharactersPassThroughEveryTime)
{
    TEscapeCodesVT100 vt100;
    TEscapeCodesVT52 vt52;
    std::string all;
    for (int c = 0; c < 256; c++)
        if (c != 27)
            all += char(c);
    for (TEscapeCodes *e : {static_cast<TEscapeCodes *>(&vt100), static_cast<TEscapeCodes *>(&vt52)}) {
        Fed f = feed(*e, all + all);
        EXPECT_EQ(f.plain, all + all);
        EXPECT_TRUE(f.codes.empty());
    }
}

TEST(EscapeCodes, SequencesSplitAcrossReadsCompleteOnTheLastByte)
{
    TEscapeCodesVT100 vt100;
    // The parser keeps the open ESC [1 when this feed ends; only "ab" comes out.
    Fed a = feed(vt100, "ab\033[1");
    EXPECT_EQ(a.plain, "ab");
    EXPECT_TRUE(a.pending);
    Fed b = feed(vt100, "2;4");
    EXPECT_TRUE(b.pending);
    EXPECT_TRUE(b.codes.empty());
    // The sequence ends on 'f'. The parameter split across feeds is joined as "12", and "xy" after
    // it prints.
    Fed c = feed(vt100, "0fxy");
    ASSERT_EQ(c.codes.size(), 1u);
    EXPECT_EQ(c.codes[0], ecCursorMove);
    EXPECT_EQ(c.params[0], (TStringList{"12", "40"}));
    EXPECT_EQ(c.seqs[0], "[12;40f");
    EXPECT_EQ(c.plain, "xy");

    TEscapeCodesVT100 app;
    // A fresh parser: ESC O is held until its letter arrives in the next feed.
    EXPECT_TRUE(feed(app, "\033O").pending);
    Fed d = feed(app, "A");
    EXPECT_EQ(d.codes, std::vector<TEscapeCode>{ecAppCursorUp});

    TEscapeCodesVT52 vt52;
    // The VT52 move is held after its row byte; the column byte in the next feed completes it.
    EXPECT_TRUE(feed(vt52, "\033Y%").pending);
    Fed e = feed(vt52, ")");
    EXPECT_EQ(e.params[0], (TStringList{"6", "10"}));
}

TEST(EscapeCodes, LongSequencesRunToTheirFinalCharacterAndTheTextAfterPrints)
{
    // What terminals meet on real lines: sequences longer than what is kept of them, character-set
    // designations, and a sequence cut short by the next ESC.
    std::string thirty_sgr = "\033[";
    // 29 rounds of "0;" and then "1m" make a 30-parameter SGR, followed by a plain 'x'.
    TStringList thirty;
    for (int i = 0; i < 29; i++) {
        thirty_sgr += "0;";
        thirty.push_back("0");
    }
    thirty_sgr += "1mx";
    thirty.push_back("1");
    struct LongCase {
        const char *what;
        std::string bytes;
        std::vector<TEscapeCode> codes;
        // nullopt where the kept parameters are not checked.
        std::optional<TStringList> params;   // of the first code, when it matters
        std::string plain;
    };
    // An overlong parameter is dropped along with every one after it: 10,000 nines give no
    // parameters, and 1;2;<200 threes>;4 gives only 1 and 2. An ESC inside a sequence drops the
    // open one and starts anew, so only the second gives a code.
    const LongCase vt100_cases[] = {
        {"10,000 digits", "\033[" + std::string(10000, '9') + "HHELLO", {ecCursorHome}, TStringList{}, "HELLO"},
        {"5,000 ';'", "\033[" + std::string(5000, ';') + "HHELLO", {ecCursorHome}, std::nullopt, "HELLO"},
        {"30-parameter SGR", thirty_sgr, {ecAttributes}, thirty, "x"},
        {"a parameter too long for what is kept", "\033[1;2;" + std::string(200, '3') + ";4mz", {ecAttributes},
         TStringList{"1", "2"}, "z"},
        {"ESC ( B", "\033(Bok", {}, std::nullopt, "ok"},
        {"ESC ) 0", "\033)0ok", {}, std::nullopt, "ok"},
        {"ESC [ ESC [ 2 J", "\033[\033[2J", {ecEraseScreen}, TStringList{}, ""},
        {"ESC inside parameters", "\033[12\033[3;4Hz", {ecCursorHome}, TStringList{"3", "4"}, "z"},
        {"ESC inside a designation", "\033(\033[Kz", {ecEraseLineFrom}, TStringList{}, "z"},
        {"ESC inside ESC #", "\033#\0338", {ecRestoreCaretAndAttr}, TStringList{}, ""},
    };
    // Under VT52, ESC ( is at once an unknown code, so the B after it prints.
    const LongCase vt52_cases[] = {
        {"ESC inside ESC Y", "\033Y\033Ax", {ecCursorUp}, TStringList{}, "x"},
        {"ESC inside ESC Y with its row", "\033Y%\033Y%)", {ecCursorMove}, TStringList{"6", "10"}, ""},
        {"ESC inside ESC /", "\033/\033Z", {ecIdentify}, TStringList{}, ""},
        {"ESC ( is no VT52 code", "\033(B", {ecUnknown}, TStringList{}, "B"},
    };
    auto check = [](TEscapeCodes &e, const LongCase &c) {
        Fed f = feed(e, c.bytes);
        EXPECT_EQ(f.codes, c.codes) << c.what;
        EXPECT_EQ(f.plain, c.plain) << c.what;
        EXPECT_FALSE(f.pending) << c.what;
        // Parameters are compared only for rows that name them and that produced a code.
        if (c.params && !f.params.empty()) {
            EXPECT_EQ(f.params[0], *c.params) << c.what;
        }
        // Whatever length went in, the kept sequence text never passes kMaxSeqText.
        for (const std::string &seq : f.seqs)
            EXPECT_LE(seq.size(), TEscapeCodes::kMaxSeqText) << c.what;
    };
    for (const LongCase &c : vt100_cases) {
        TEscapeCodesVT100 vt100;
        check(vt100, c);
    }
    for (const LongCase &c : vt52_cases) {
        TEscapeCodesVT52 vt52;
        check(vt52, c);
    }

    // Beyond what is kept, the first parameters stay whole and the rest are dropped.
    TEscapeCodesVT100 many;
    std::string hundred = "\033[";
    for (int i = 0; i < 99; i++)
        hundred += "1;";
    // 99 rounds of "1;" and a final "7" make 100 parameters.
    Fed g = feed(many, hundred + "7m");
    ASSERT_EQ(g.codes, std::vector<TEscapeCode>{ecAttributes});
    // Between 30 and 99 are kept, and all of them are "1". The tail, including the 7, is dropped
    // rather than any parameter being cut in the middle.
    EXPECT_GE(g.params[0].size(), 30u);
    EXPECT_LT(g.params[0].size(), 100u);
    EXPECT_EQ(g.params[0], TStringList(g.params[0].size(), "1"));

    // A number too big for 32 bits reads as 1.
    Fed h = feed(many, "\033[99999999999;2f");
    // GetParam counts from 1 and reads the overflowing first field as 1.
    EXPECT_EQ(TEscapeCodes::GetParam(1, &h.params[0]), 1);
    EXPECT_EQ(TEscapeCodes::GetParam(2, &h.params[0]), 2);
}

TEST(EscapeCodes, ParametersReadAsNumbersOrOne)
{
    // Only whole decimal numbers, sign included, read as their value: "?1", "" and "7x" all read
    // as 1.
    const TStringList p = {"12", "40", "?1", "", "-3", "7x"};
    struct Case { int32_t index, value; };
    // Indexes past the end (7) or below 1 (0 and -1) also give 1.
    const Case cases[] = {{1, 12}, {2, 40}, {3, 1}, {4, 1}, {5, -3}, {6, 1}, {7, 1}, {0, 1}, {-1, 1}};
    for (auto c : cases)
        EXPECT_EQ(TEscapeCodes::GetParam(c.index, &p), c.value) << "parameter " << c.index;
    // A null list gives 1 as well.
    EXPECT_EQ(TEscapeCodes::GetParam(1, nullptr), 1);
}

TEST(EscapeCodes, CodesTurnIntoTheSequencesThatSendThem)
{
    TEscapeCodesVT100 vt100;
    TEscapeCodesVT52 vt52;
    const TStringList move = {"6", "10"};
    const TStringList ident = {"2"};
    // An empty expected string means the dialect has no sequence for that code.
    struct Case { TEscapeCode code; const TStringList *params; std::string vt100, vt52; };
    const Case cases[] = {
        {ecCursorUp, nullptr, "\033[A", "\033A"},
        {ecCursorLeft, nullptr, "\033[D", "\033D"},
        {ecCursorMove, &move, "\033[6;10f", "\033Y%)"},
        {ecCursorMove, nullptr, "\033[1;1f", "\033Y  "},
        {ecReverseLineFeed, nullptr, "", "\033I"},
        {ecAppCursorUp, nullptr, "\033OA", ""},
        {ecEraseScreen, nullptr, "\033[2J", ""},
        {ecClearAllTabs, nullptr, "\033[3g", ""},
        {ecIdentify, nullptr, "\033[c", "\033Z"},
        {ecIdentResponse, &ident, "\033[?1;2c", "\033/Z"},
        {ecReportDeviceOK, nullptr, "\033[0n", ""},
        {ecReportCursorPos, &move, "\033[6;10R", ""},
        {ecSaveCaretAndAttr, nullptr, "\0337", ""},
        {ecTest, nullptr, "\033#8", ""},
        {ecUnknown, nullptr, "", ""},
        {ecNotCompleted, nullptr, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vt100.EscCodeToStr(c.code, c.params), c.vt100) << "code " << c.code;
        EXPECT_EQ(vt52.EscCodeToStr(c.code, c.params), c.vt52) << "code " << c.code;
    }
    // A VT52 position beyond a byte is kept inside it.
    const TStringList far = {"1000", "-1000"};
    // 1000 and -1000 are clamped to 224 and 0, then sent as 224+31=255 and 0+31=31.
    EXPECT_EQ(vt52.EscCodeToStr(ecCursorMove, &far), std::string("\033Y\xff\x1f"));
    // The VT52 move round-trips through the parser.
    Fed f = feed(vt52, vt52.EscCodeToStr(ecCursorMove, &move));
    EXPECT_EQ(f.codes, std::vector<TEscapeCode>{ecCursorMove});
    EXPECT_EQ(f.params[0], move);
}

TEST(EscapeCodes, LineNoiseKeepsSequencesShortAndEveryCharacterAccountedFor)
{
    TEscapeCodesVT100 vt100;
    TEscapeCodesVT52 vt52;
    for (TEscapeCodes *e : {static_cast<TEscapeCodes *>(&vt100), static_cast<TEscapeCodes *>(&vt52)}) {
        // A fixed seed, so each run feeds the same 200,000 bytes to both parsers.
        uint32_t seed = 99;
        for (int i = 0; i < 200000; i++) {
            seed = seed * 1103515245u + 12345u;
            const char pick[] = "\033\033[;0123456789?/YOZ#";
            // Half the bytes come from the escape syntax, with ESC listed twice so that sequences
            // start often; sizeof pick - 1 leaves out the string's closing NUL. The other half are
            // any byte taken from the seed's high bits.
            const char c = (seed >> 16) % 2 ? pick[(seed >> 8) % (sizeof pick - 1)] : char(seed >> 20);
            TEscapeResult r = e->ProcessChar(c);
            // Checked after every byte: noise must never let the kept text or the parameter list
            // grow past kMaxSeqText.
            ASSERT_LE(e->FSeqText.size(), TEscapeCodes::kMaxSeqText);
            ASSERT_LE(e->FParamList.size(), TEscapeCodes::kMaxSeqText);
            if (r == erChar) {
                // A byte returned as plain must be the byte just fed.
                ASSERT_EQ(e->FPlainChar, c);
            }
            if (r == erCode)
                e->FParamList.clear();
        }
    }
}
