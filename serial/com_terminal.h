// The terminal control: a character terminal of Columns x Rows cells for a port. Received text goes
// through an escape-code interpreter into the cell buffer, typed keys go to the port, and the view
// scrolls over the cells with scroll bars. Colours are 0x00RRGGBB.
#pragma once
#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "serial/escape_codes.h"
#include "serial/serial_port.h"
#include "serial/terminal_buffer.h"

enum TTermEmulation { teVT100orANSI, teVT52, teNone };
enum TTermCaret { tcBlock, tcUnderline, tcNone };
enum TArrowKeys { akTerminal, akWindows };
enum TAdvanceCaret { acChar, acReturn, acLineFeed, acReverseLineFeed, acTab, acBackspace };
enum TBorderStyle { bsNone, bsSingle };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

using TChScreenEvent = std::function<void(TObject *Sender, char Ch)>;
using TEscapeEvent = std::function<void(TObject *Sender, TEscapeCodes *&EscapeCodes)>;
using TStrRecvEvent = std::function<void(TObject *Sender, std::string &Str)>;
using TUnhandledEvent = std::function<void(TObject *Sender, TEscapeCode Code, const std::string &Data)>;

// The terminal font every terminal starts with: fixed pitch, white, 9 point.
QFont ComTerminalDefaultFont();
constexpr uint32_t kComTerminalFontColor = 0xFFFFFF;

// Inherits the Qt scroll area for drawing and input, TComponent for the component hooks (Loaded,
// Notification) and TComTermView, whose Columns, Rows, InvalidatePortion and ScrollCells overrides
// let the buffer ask for its size and call back for repaints and scrolling.
class TCustomComTerminal : public QAbstractScrollArea, public TComponent, public TComTermView {
    Q_OBJECT
public:
    explicit TCustomComTerminal(QWidget *parent = nullptr);
    ~TCustomComTerminal() override;

    void Loaded() override;

    // Properties.
    uint32_t AltColor() const { return FAltColor; }
    void SetAltColor(uint32_t Value);
    bool AppendLF() const { return FAppendLF; }
    void SetAppendLF(bool Value) { FAppendLF = Value; }
    TArrowKeys ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(TArrowKeys Value) { FArrowKeys = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Starts at 80 from FColumns. Rows likewise starts at 24.
    int32_t Columns() const override { return FColumns; }
    void SetColumns(int32_t Value);
    int32_t Rows() const override { return FRows; }
    void SetRows(int32_t Value);
    TCustomComPort *ComPort() const { return FComPort; }
    void SetComPort(TCustomComPort *Value);
    // False with no port attached; otherwise the port's own Connected answers.
    bool Connected() const { return FComPort && FComPort->Connected(); }
    void SetConnected(bool Value);
    TTermEmulation Emulation() const { return FEmulation; }
    void SetEmulation(TTermEmulation Value);
    // Received bytes lose their top bit, for far ends that send parity in it.
    bool Force7Bit() const { return FForce7Bit; }
    void SetForce7Bit(bool Value) { FForce7Bit = Value; }
    bool LocalEcho() const { return FLocalEcho; }
    void SetLocalEcho(bool Value) { FLocalEcho = Value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool SendLF() const { return FSendLF; }
    void SetSendLF(bool Value) { FSendLF = Value; }
    bool SmoothScroll() const { return FSmoothScroll; }
    void SetSmoothScroll(bool Value);
    TTermCaret Caret() const { return FCaret; }
    void SetCaret(TTermCaret Value);
    bool WantTab() const { return FWantTab; }
    void SetWantTab(bool Value) { FWantTab = Value; }
    bool WrapLines() const { return FWrapLines; }
    void SetWrapLines(bool Value) { FWrapLines = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // The control colour (background of empty cells) and the font colour.
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t Value);
    uint32_t FontColor() const { return FFontColor; }
    void SetFontColor(uint32_t Value);

    // The cell size fields start at 1, not 0, so they are nonzero before anything else sets them.
    int32_t CellWidth() const { return FTmWidth; }
    int32_t CellHeight() const { return FTmHeight; }
    int32_t CaretX() const { return FCaretPos.x(); }
    int32_t CaretY() const { return FCaretPos.y(); }
    int32_t CaretHeight() const { return FCaretHeight; }
    bool CaretCreated() const { return FCaretCreated; }
    int32_t TopLeftX() const { return FTopLeft.x(); }
    int32_t TopLeftY() const { return FTopLeft.y(); }
    TComTermBuffer &Buffer() { return FBuffer; }
    // The terminal keeps ownership through FEscapeCodes; the pointer is null until something
    // assigns the interpreter.
    TEscapeCodes *EscapeCodes() const { return FEscapeCodes.get(); }
    bool ApplicationCursorKeys() const { return FAppCursorKeys; }

    // Text, codes and keys.
    void ClearScreen();
    void MoveCaret(int32_t X, int32_t Y);
    void Write(const void *Buffer, int32_t Size);
    void WriteStr(const std::string &Str);
    void WriteEscCode(TEscapeCode ACode, TStringList &AParams);
    void PutChar(char Ch);
    bool PutEscapeCode(TEscapeCode ACode, TStringList &AParams);
    void AdvanceCaret(TAdvanceCaret Kind);
    void SendChar(char Ch);
    void SendCode(TEscapeCode Code, TStringList *AParams);
    void SendCodeNoEcho(TEscapeCode Code, TStringList *AParams);
    void StringReceived(std::string Str);
    void LoadFromStream(std::istream &Stream);
    void SaveToStream(std::ostream &Stream);
    void PerformTest(char ACh);
    void SelectFont();
    void ShowSetupDialog();

    // The handlers are empty std::function objects until set, so they are empty on a new terminal.
    TChScreenEvent OnChar;
    // The escape-code pointer is passed by reference, so a handler can replace the object the
    // terminal is given.
    TEscapeEvent OnGetEscapeCodes;
    // Str is a non-const reference, so a handler can change the received text before it goes on.
    TStrRecvEvent OnStrRecieved;
    TUnhandledEvent OnUnhandledCode;

    // The buffer's view.
    void InvalidatePortion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
    void ScrollCells(bool Up) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

    // Protected virtual hooks; a subclass can override them instead of setting the On… handlers.
    virtual void KeyDown(int Key);
    virtual void KeyPress(char Key);
    virtual void DoChar(char Ch);
    virtual void DoGetEscapeCodes(TEscapeCodes *&EscapeCodes);
    virtual void DoStrRecieved(std::string &Str);
    virtual void DoUnhandledCode(TEscapeCode Code, const std::string &Data);

private:
    // Its parameters match TRxBufEvent (sender, buffer, count), so it can serve as a
    // receive-buffer handler.
    void RxBuf(TObject *Sender, const void *Buffer, int32_t Count);
    void CreateEscapeCodes();
    // Writes the new value through the Size reference, so one routine can serve whichever grid
    // field the caller passes.
    void SetGridSize(int32_t &Size, int32_t Value);
    void SetAttributes(const TStringList &AParams);
    void SetMode(const TStringList &AParams, bool OnOff);
    TComTermChar NewCell(char Ch) const;
    void DrawChar(QPainter &Canvas, int32_t AX, int32_t AY, const TComTermChar &Ch, int Ascent);
    void PaintTerminal(QPainter &Canvas, QRect Cells);
    void FontChanged();
    void AdjustControlSize();
    void UpdateScrollRange();
    void UpdateScrollPos();
    void ApplyScrollBars();
    void ApplyBorder();
    void ApplyColor();
    void CreateTerminalCaret();
    void InitCaret();
    void DestroyTerminalCaret();
    void HideCaret();
    void ShowCaret();
    QRect CaretRect() const;
    void SaveCaretPos() { FSaveCaret = FCaretPos; }
    // Goes through MoveCaret, while SaveCaretPos only copies the point; FSaveCaret starts at (1,
    // 1), so a restore with no earlier save moves the caret to (1, 1).
    void RestoreCaretPos() { MoveCaret(FSaveCaret.x(), FSaveCaret.y()); }

    // Owned: the unique_ptr destroys the link with the terminal. FComPort below is a plain pointer
    // that nothing here owns.
    std::unique_ptr<TComLink> FComLink;
    TCustomComPort *FComPort = nullptr;
    TBorderStyle FBorderStyle = bsSingle;
    TScrollStyle FScrollBars = ssBoth;
    TArrowKeys FArrowKeys = akTerminal;
    bool FWantTab = false;
    int32_t FColumns = 80;
    int32_t FRows = 24;
    uint32_t FAltColor = 0xA6A6A6;
    bool FLocalEcho = false;
    bool FSendLF = false;
    bool FAppendLF = false;
    bool FForce7Bit = false;
    bool FWrapLines = false;
    bool FSmoothScroll = false;
    bool FAutoSize = false;
    int32_t FTmHeight = 1;
    int32_t FTmWidth = 1;
    TTermEmulation FEmulation = teVT100orANSI;
    TTermCaret FCaret = tcBlock;
    // Caret, saved caret and view origin all start at (1, 1).
    QPoint FCaretPos{1, 1};
    QPoint FSaveCaret{1, 1};
    bool FCaretCreated = false;
    bool FCaretHidden = false;
    QPoint FTopLeft{1, 1};
    int32_t FCaretHeight = 0;
    // Constructed with this terminal passed in; members are initialised in declaration order, so
    // every field above is already set when the buffer is built.
    TComTermBuffer FBuffer{this};
    // No initialiser, so it is null until assigned.
    std::unique_ptr<TEscapeCodes> FEscapeCodes;
    uint32_t FColor = 0x000000;
    uint32_t FFontColor = kComTerminalFontColor;
    // The attribute state of new characters and its saved copy.
    struct Attributes {
        uint32_t FrontColor, BackColor;
        bool Reverse, Bold, Underline;
    };
    // The current attributes start with the font colour on 0 with no reverse, bold or underline;
    // the saved copy starts equal, so restoring before any save gives these same defaults.
    Attributes FAttr{kComTerminalFontColor, 0, false, false, false};
    Attributes FSaveAttr{kComTerminalFontColor, 0, false, false, false};
    // Read through ApplicationCursorKeys.
    bool FAppCursorKeys = false;
    bool FInScrollUpdate = false;
};

// Inherits the constructors and adds no members of its own.
class TComTerminal : public TCustomComTerminal {
    Q_OBJECT
public:
    using TCustomComTerminal::TCustomComTerminal;
};
