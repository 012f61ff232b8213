// Escape codes of the terminal control: received characters go in one at a time, ordinary ones
// come straight back out and escape sequences are collected until they form a code. Also the
// other way round: the character sequence that sends a code. VT52 and VT100/ANSI flavours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "serial/com_types.h"

enum TEscapeCode {
    ecUnknown, ecNotCompleted, ecCursorUp, ecCursorDown, ecCursorLeft, ecCursorRight, ecCursorHome,
    ecCursorMove, ecReverseLineFeed, ecAppCursorLeft, ecAppCursorRight, ecAppCursorUp,
    ecAppCursorDown, ecEraseLineFrom, ecEraseScreenFrom, ecEraseLine, ecEraseScreen, ecSetTab,
    ecClearTab, ecClearAllTabs, ecIdentify, ecIdentResponse, ecQueryDevice, ecReportDeviceOK,
    ecReportDeviceFailure, ecQueryCursorPos, ecReportCursorPos, ecAttributes, ecSetMode,
    ecResetMode, ecReset, ecSaveCaretAndAttr, ecRestoreCaretAndAttr, ecSaveCaret, ecRestoreCaret,
    ecTest
};

enum TEscapeResult { erChar, erCode, erNothing };

using TStringList = std::vector<std::string>;

class TEscapeCodes : public TObject {
public:
    // Feeds one received character.
    virtual TEscapeResult ProcessChar(char Ch) = 0;
    // The sequence that sends Code; empty when this emulation cannot send it.
    virtual std::string EscCodeToStr(TEscapeCode Code, const TStringList *Params) = 0;
    // Parameter Index (from 1) as a number; 1 when absent or not a 32-bit integer.
    static int32_t GetParam(int32_t Index, const TStringList *Params);

    char FPlainChar = 0;                // valid after erChar
    TEscapeCode FResultCode = ecUnknown;   // valid after erCode
    std::string FSeqText;               // the sequence after ESC
    TStringList FParamList;             // parameters of the last completed code

    // The most of a sequence that is kept: room for the longest parameter lists programs send
    // (30 attribute numbers of three digits). A longer one still runs to its final character.
    static constexpr size_t kMaxSeqText = 128;

protected:
    // Shared frame of both flavours: ESC starts a sequence, also inside an unfinished one;
    // Detect decides on the text so far.
    TEscapeResult Feed(char Ch, bool &InEscape);
    virtual TEscapeCode Detect() = 0;
    // A sequence that is complete but means nothing here, taken off the line without a code.
    virtual bool Ignored() const { return false; }
    virtual void EndSequence() {}

private:
    bool FSeqFull = false;   // kMaxSeqText reached: what follows up to the final is dropped
};

class TEscapeCodesVT52 : public TEscapeCodes {
public:
    TEscapeResult ProcessChar(char Ch) override;
    std::string EscCodeToStr(TEscapeCode Code, const TStringList *Params) override;
    TEscapeCode DetectCode(const std::string &Str);

    bool FInEscape = false;

protected:
    TEscapeCode Detect() override { return DetectCode(FSeqText); }
};

class TEscapeCodesVT100 : public TEscapeCodes {
public:
    TEscapeResult ProcessChar(char Ch) override;
    std::string EscCodeToStr(TEscapeCode Code, const TStringList *Params) override;
    TEscapeCode DetectCode(const std::string &Str);
    TEscapeCode DetectExtCode(const std::string &Str);

    bool FInEscape = false;
    bool FInBracket = false;

protected:
    TEscapeCode Detect() override;
    bool Ignored() const override;
    void EndSequence() override { FInBracket = false; }
};
