/*
 * Implements a text terminal on a scroll area. Bytes from the port arrive through the link's
 * OnRxBuf in RxBuf, which can strip bit 7 and add LF after CR, and then pass to Write. There the
 * escape-code parser returns either a plain character for PutChar or a code for PutEscapeCode.
 * Both update FBuffer, a grid of 1-based cells, move the caret and mark the changed viewport area,
 * and paintEvent redraws from FBuffer. Keys take the opposite path, through KeyPress or KeyDown to
 * SendChar or SendCode, with optional local echo. FTopLeft, the buffer cell at the view's
 * top-left, follows the scroll bars, and FTmWidth and FTmHeight give the cell size.
 */
#include "serial/com_terminal.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

#include "serial/terminal_setup_dialog.h"

namespace {

QColor qcolor(uint32_t c)
{
    // Colors are 0xRRGGBB; for example 0xFF8000 gives (255, 128, 0), and the top byte is ignored.
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

} // namespace

QFont ComTerminalDefaultFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

TCustomComTerminal::TCustomComTerminal(QWidget *parent)
    : QAbstractScrollArea(parent), TComponent(nullptr), FComLink(std::make_unique<TComLink>())
{
    // Every block the link receives goes through RxBuf.
    FComLink->OnRxBuf = [this](TObject *s, const void *b, int32_t n) { RxBuf(s, b, n); };
    setFocusPolicy(Qt::StrongFocus);
    // With input methods off, typed characters arrive as key events whose text keyPressEvent
    // reads.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(400, 250);
    // paintEvent fills its whole clip with FColor itself, so no automatic background fill is
    // needed.
    viewport()->setAutoFillBackground(false);
    ApplyBorder();
    ApplyColor();
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setSingleStep(1);
        bar->setTracking(FSmoothScroll);
    }
    ApplyScrollBars();
    setFont(ComTerminalDefaultFont());
    // FontChanged sets FTmWidth and FTmHeight, which sizing, painting and scrolling all divide by,
    // so it must run before them.
    FontChanged();
    // A terminal made in code has its cells and escape codes at once, not only after Loaded.
    FBuffer.Init();
    CreateEscapeCodes();
}

TCustomComTerminal::~TCustomComTerminal()
{
    SetComPort(nullptr);
}

void TCustomComTerminal::Loaded()
{
    TComponent::Loaded();
    // SetEmulation skips building the parser while loading, so it is built here once the final
    // emulation is known.
    FEscapeCodes.reset();
    CreateEscapeCodes();
    if (!Designing())
        FBuffer.Init();
}

void TCustomComTerminal::CreateEscapeCodes()
{
    // In design mode the parser is left as it is.
    if (Designing())
        return;
    switch (FEmulation) {
    case teVT100orANSI: FEscapeCodes = std::make_unique<TEscapeCodesVT100>(); break;
    case teVT52: FEscapeCodes = std::make_unique<TEscapeCodesVT52>(); break;
    case teNone: {
        // The old parser is freed before the handler is asked for a new one; if the handler
        // supplies none, Write hands every byte to PutChar.
        FEscapeCodes.reset();
        TEscapeCodes *supplied = nullptr;
        DoGetEscapeCodes(supplied);
        // The terminal takes ownership of whatever object the handler supplied.
        FEscapeCodes.reset(supplied);
        break;
    }
    }
}

void TCustomComTerminal::SetEmulation(TTermEmulation Value)
{
    if (Value == FEmulation)
        return;
    FEmulation = Value;
    if (!Loading()) {
        FEscapeCodes.reset();
        CreateEscapeCodes();
    }
}

void TCustomComTerminal::SetColumns(int32_t Value)
{
    // Out-of-range values are clamped, e.g. 300 becomes 256 and 0 becomes 2.
    SetGridSize(FColumns, std::clamp(Value, 2, 256));
}

void TCustomComTerminal::SetRows(int32_t Value)
{
    SetGridSize(FRows, std::clamp(Value, 2, 100));
}

// A new number of columns or rows lays the cells out anew, which empties them.
void TCustomComTerminal::SetGridSize(int32_t &Size, int32_t Value)
{
    if (Value == Size)
        return;
    Size = Value;
    // The widget is resized first, so the scroll range is computed from the new viewport size.
    if (FAutoSize)
        AdjustControlSize();
    UpdateScrollRange();
    if (!Loading() && !Designing()) {
        FBuffer.Init();
        // MoveCaret pulls the caret back into the new grid, e.g. column 100 becomes 80 when the
        // grid shrinks to 80 columns.
        MoveCaret(FCaretPos.x(), FCaretPos.y());
        viewport()->update();
    }
}

void TCustomComTerminal::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    ApplyBorder();
}

void TCustomComTerminal::ApplyBorder()
{
    setFrameStyle(FBorderStyle == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    // AdjustControlSize counts the frame width, so a frame change can change the widget's size.
    if (FAutoSize)
        AdjustControlSize();
}

void TCustomComTerminal::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    ApplyScrollBars();
}

void TCustomComTerminal::ApplyScrollBars()
{
    const bool h = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool v = FScrollBars == ssVertical || FScrollBars == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!h)
        horizontalScrollBar()->setRange(0, 0);
    if (!v)
        verticalScrollBar()->setRange(0, 0);
    UpdateScrollRange();
}

void TCustomComTerminal::SetComPort(TCustomComPort *Value)
{
    ComRelinkPort(this, FComPort, FComLink.get(), Value);
}

void TCustomComTerminal::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FComPort && AComponent == FComPort)
        SetComPort(nullptr);
}

void TCustomComTerminal::SetConnected(bool Value)
{
    // The connection belongs to the port; without a port this does nothing.
    if (FComPort)
        FComPort->SetConnected(Value);
}

void TCustomComTerminal::SetAltColor(uint32_t Value)
{
    if (Value == FAltColor)
        return;
    FAltColor = Value;
    // Outside design mode AltColor affects only cells written later, as bold text, so only the
    // design-time sample needs a repaint.
    if (Designing())
        viewport()->update();
}

void TCustomComTerminal::SetSmoothScroll(bool Value)
{
    FSmoothScroll = Value;
    // With tracking on, scrollContentsBy runs while the thumb is dragged; with it off, only when
    // the thumb is released.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setTracking(Value);
}

void TCustomComTerminal::SetCaret(TTermCaret Value)
{
    if (Value == FCaret)
        return;
    FCaret = Value;
    // The caret exists only while the widget has focus (focusInEvent builds it and focusOutEvent
    // removes it), so it is rebuilt now only in that case.
    if (hasFocus()) {
        DestroyTerminalCaret();
        InitCaret();
    }
}

void TCustomComTerminal::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    if (FAutoSize)
        AdjustControlSize();
}

void TCustomComTerminal::SetColor(uint32_t Value)
{
    FColor = Value;
    ApplyColor();
}

void TCustomComTerminal::ApplyColor()
{
    // Each cell stores its own colors, so only cells written from now on get the new background.
    FAttr.BackColor = FColor;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, qcolor(FColor));
    pal.setColor(QPalette::Window, qcolor(FColor));
    viewport()->setPalette(pal);
    viewport()->update();
}

void TCustomComTerminal::SetFontColor(uint32_t Value)
{
    FFontColor = Value;
    // As with the background, existing cells keep their stored foreground color.
    FAttr.FrontColor = Value;
    viewport()->update();
}

void TCustomComTerminal::ClearScreen()
{
    FBuffer.Init();
    MoveCaret(1, 1);
    viewport()->update();
}

void TCustomComTerminal::SelectFont()
{
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font(), this, QString(), QFontDialog::MonospacedFonts);
    // setFont raises a FontChange event, so FontChanged runs and recomputes the cell size.
    if (ok)
        setFont(chosen);
}

void TCustomComTerminal::ShowSetupDialog()
{
    EditComTerminal(this);
}

void TCustomComTerminal::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

void TCustomComTerminal::FontChanged()
{
    FAttr.FrontColor = FFontColor;
    QFont f = font();
    // Cells need equal widths, so a proportional font is swapped for the default fixed-pitch
    // family at the same size.
    if (!QFontInfo(f).fixedPitch()) {
        f.setFamily(ComTerminalDefaultFont().family());
        f.setStyleHint(QFont::TypeWriter);
    }
    // Underlining is applied per cell in PaintTerminal, so the base font must be plain.
    f.setUnderline(false);
    if (f != font()) {
        setFont(f);   // comes back here once with the font settled
        return;
    }
    const QFontMetrics fm(f);
    // A fixed-pitch font's every character is as wide as 'M'; maxWidth counts odd wide glyphs.
    FTmHeight = std::max(1, fm.height());
    // Both sizes are at least 1 because paintEvent and UpdateScrollRange divide by them.
    FTmWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    viewport()->setFont(f);
    if (FAutoSize)
        AdjustControlSize();
    UpdateScrollRange();
    viewport()->update();
}

void TCustomComTerminal::AdjustControlSize()
{
    const int frame = 2 * frameWidth();
    // For example, 80 columns of 7 px with a 1 px frame give a width of 560 + 2 = 562.
    resize(FTmWidth * FColumns + frame, FTmHeight * FRows + frame);
}

// Caret

void TCustomComTerminal::CreateTerminalCaret()
{
    switch (FCaret) {
    case tcBlock: FCaretHeight = FTmHeight; break;
    // An underline caret is one eighth of the cell height: 16 px gives 2 px, while a cell under 8
    // px gives 0, and then no caret is created.
    case tcUnderline: FCaretHeight = FTmHeight / 8; break;
    case tcNone: FCaretHeight = 0; break;
    }
    FCaretCreated = FCaretHeight > 0;
}

QRect TCustomComTerminal::CaretRect() const
{
    // The caret sits at the bottom of its cell, relative to FTopLeft; e.g. caret (3,2), top-left
    // (1,1), 8x16 cells, height 2 gives x = 16 and y = 32 - 2 = 30.
    return QRect((FCaretPos.x() - FTopLeft.x()) * FTmWidth,
                 FTmHeight * (FCaretPos.y() - FTopLeft.y() + 1) - FCaretHeight, FTmWidth, FCaretHeight);
}

void TCustomComTerminal::MoveCaret(int32_t X, int32_t Y)
{
    X = std::clamp(X, 1, FColumns);
    Y = std::clamp(Y, 1, FRows);
    // The caret is XOR-painted in paintEvent, so both its old and its new rectangle are repainted.
    if (FCaretCreated)
        viewport()->update(CaretRect());
    FCaretPos = QPoint(X, Y);
    if (FCaretCreated)
        viewport()->update(CaretRect());
}

void TCustomComTerminal::InitCaret()
{
    CreateTerminalCaret();
    MoveCaret(FCaretPos.x(), FCaretPos.y());
    ShowCaret();
}

void TCustomComTerminal::DestroyTerminalCaret()
{
    if (FCaretCreated)
        viewport()->update(CaretRect());
    // Only the flag is cleared; the next focusInEvent builds the caret again through InitCaret.
    FCaretCreated = false;
}

void TCustomComTerminal::HideCaret()
{
    // Hiding only marks the caret and repaints its cell, and paintEvent then leaves it out; Write
    // and the local echo hide it around their changes.
    if (FCaretCreated && !FCaretHidden) {
        FCaretHidden = true;
        viewport()->update(CaretRect());
    }
}

void TCustomComTerminal::ShowCaret()
{
    if (FCaretCreated && FCaretHidden) {
        FCaretHidden = false;
        viewport()->update(CaretRect());
    }
    FCaretHidden = false;
}

void TCustomComTerminal::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    InitCaret();
}

void TCustomComTerminal::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    DestroyTerminalCaret();
}

void TCustomComTerminal::mousePressEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mousePressEvent(event);
    // Taking focus on a click builds and shows the caret through focusInEvent.
    if (isEnabled() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
}

bool TCustomComTerminal::focusNextPrevChild(bool next)
{
    // With WantTab the tab key is a character for the far end, not a move to the next control.
    if (FWantTab)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Painting

void TCustomComTerminal::paintEvent(QPaintEvent *event)
{
    QPainter canvas(viewport());
    canvas.setFont(viewport()->font());
    const QRect clip = event->rect();
    // The whole clip gets the background first, and empty cells are then skipped, so they show
    // FColor.
    canvas.fillRect(clip, qcolor(FColor));
    if (Designing()) {
        const QString sample = QStringLiteral("Terminal");
        canvas.setPen(qcolor(FFontColor));
        canvas.drawText(0, QFontMetrics(canvas.font()).ascent(), sample);
        canvas.setPen(qcolor(FAltColor));
        canvas.drawText(0, FTmHeight + QFontMetrics(canvas.font()).ascent(), sample);
        canvas.fillRect(QRect(0, 0, FTmWidth, 2 * FTmHeight), qcolor(FFontColor));
        return;
    }
    // Pixel clip edges become 1-based viewport cells; e.g. x 0..15 with 8 px cells gives columns
    // 1..2, capped at FColumns.
    const int left = clip.left() / FTmWidth + 1;
    const int right = std::min(clip.right() / FTmWidth + 1, FColumns);
    const int top = clip.top() / FTmHeight + 1;
    const int bottom = std::min(clip.bottom() / FTmHeight + 1, FRows);
    PaintTerminal(canvas, QRect(QPoint(left, top), QPoint(right, bottom)));
    if (FCaretCreated && !FCaretHidden && hasFocus()) {
        // Filling with white under XOR inverts the pixels of the caret area, drawn on top of the
        // text.
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.fillRect(CaretRect(), Qt::white);
    }
}

void TCustomComTerminal::PaintTerminal(QPainter &Canvas, QRect Cells)
{
    int right = Cells.right();
    int bottom = Cells.bottom();
    // Viewport row y shows buffer row y + FTopLeft.y() - 1; e.g. 25 rows scrolled to top row 2
    // would reach row 26 at y = 25, so the last row is dropped.
    if (bottom + FTopLeft.y() - 1 > FRows)
        bottom--;
    if (right + FTopLeft.x() - 1 > FColumns)
        right--;
    // The two fonts and the baseline are the same for every cell: made once a paint, and the
    // painter's font changes only where underlining does.
    const QFont plain = Canvas.font();
    QFont underlined = plain;
    underlined.setUnderline(true);
    bool underlining = false;
    const int ascent = QFontMetrics(plain).ascent();
    for (int y = Cells.top(); y <= bottom; y++)
        for (int x = Cells.left(); x <= right; x++) {
            const TComTermChar ch = FBuffer.GetChar(x + FTopLeft.x() - 1, y + FTopLeft.y() - 1);
            // Ch 0 marks an empty cell, whose background is already painted.
            if (ch.Ch == 0)
                continue;
            if (ch.Underline != underlining) {
                underlining = ch.Underline;
                Canvas.setFont(underlining ? underlined : plain);
            }
            DrawChar(Canvas, x, y, ch, ascent);
        }
    if (underlining)
        Canvas.setFont(plain);
}

void TCustomComTerminal::DrawChar(QPainter &Canvas, int32_t AX, int32_t AY, const TComTermChar &Ch, int Ascent)
{
    // AX and AY are viewport cells, not buffer cells, so the rectangle needs no FTopLeft offset.
    const QRect cell((AX - 1) * FTmWidth, (AY - 1) * FTmHeight, FTmWidth, FTmHeight);
    Canvas.fillRect(cell, qcolor(Ch.BackColor));
    Canvas.setPen(qcolor(Ch.FrontColor));
    // The cell holds a byte, 0 to 255, drawn as the Unicode code point with that value.
    Canvas.drawText(cell.left(), cell.top() + Ascent, QString(QChar(char16_t(Ch.Ch))));
}

void TCustomComTerminal::InvalidatePortion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    // Buffer cells are turned into viewport pixels; cells above or left of the view give negative
    // values, which are clamped to 0; e.g. cell 3 with top-left 1 and 8 px width gives 16..24.
    const int l = std::max(0, (Left - FTopLeft.x()) * FTmWidth);
    const int r = std::max(0, (Right - FTopLeft.x() + 1) * FTmWidth);
    const int t = std::max(0, (Top - FTopLeft.y()) * FTmHeight);
    const int b = std::max(0, (Bottom - FTopLeft.y() + 1) * FTmHeight);
    // An area wholly outside the view ends up empty, and nothing is repainted.
    if (r > l && b > t)
        viewport()->update(QRect(l, t, r - l, b - t));
}

void TCustomComTerminal::ScrollCells(bool Up)
{
    // Only the part of the viewport covered by the grid is moved.
    const QRect area(0, 0, std::min(viewport()->width(), FColumns * FTmWidth),
                     std::min(viewport()->height(), FRows * FTmHeight));
    // The caret is drawn into the pixels: take it out of the picture that moves.
    viewport()->update(CaretRect());
    viewport()->scroll(0, Up ? -FTmHeight : FTmHeight, area);
}

// Scroll bars

void TCustomComTerminal::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void TCustomComTerminal::UpdateScrollRange()
{
    if (FScrollBars == ssNone || FInScrollUpdate)
        return;
    QScrollBar *hbar = horizontalScrollBar();
    QScrollBar *vbar = verticalScrollBar();
    const bool hon = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool von = FScrollBars == ssVertical || FScrollBars == ssBoth;
    int h = viewport()->height();
    int w = viewport()->width();
    // A visible bar's size is added back to get the full area before the bars are set again.
    if (hon && hbar->maximum() > hbar->minimum() && hbar->isVisible())
        h += hbar->sizeHint().height();
    if (von && vbar->maximum() > vbar->minimum() && vbar->isVisible())
        w += vbar->sizeHint().width();
    // Bars that appear or vanish resize the view; that must not come back in here.
    FInScrollUpdate = true;
    if (hon) {
        // Columns that do not fit set the range; e.g. 80 columns in 480 px of 8 px cells give 60
        // visible, a range of 0..20 and a page step of 60.
        hbar->setRange(0, std::max(0, FColumns - w / FTmWidth));
        hbar->setPageStep(std::max(1, w / FTmWidth));
    }
    if (von) {
        // Setting the horizontal bar may have shown or hidden it, so the height is read again.
        h = viewport()->height();
        vbar->setRange(0, std::max(0, FRows - h / FTmHeight));
        vbar->setPageStep(std::max(1, h / FTmHeight));
    }
    // If the vertical bar changed the width, the horizontal range is computed again from the new
    // width.
    if (hon && viewport()->width() != w) {
        w = viewport()->width();
        hbar->setRange(0, std::max(0, FColumns - w / FTmWidth));
        hbar->setPageStep(std::max(1, w / FTmWidth));
    }
    FInScrollUpdate = false;
    UpdateScrollPos();
}

void TCustomComTerminal::UpdateScrollPos()
{
    // Bar values start at 0, while FTopLeft is 1-based.
    FTopLeft = QPoint(horizontalScrollBar()->value() + 1, verticalScrollBar()->value() + 1);
}

void TCustomComTerminal::scrollContentsBy(int dx, int dy)
{
    // The bars moved (released thumb, arrows, page clicks, or tracking with SmoothScroll).
    UpdateScrollPos();
    // Bar deltas are in cells; e.g. a vertical move from 0 to 3 gives dy = -3, which shifts the
    // pixels up by 3 cell heights.
    viewport()->scroll(dx * FTmWidth, dy * FTmHeight);
}

// ---- Terminal: text, escape codes and keys ----

void TCustomComTerminal::RxBuf(TObject *, const void *Buffer, int32_t Count)
{
    const char *bytes = static_cast<const char *>(Buffer);
    std::string text;
    // A negative Count gives an empty text; with AppendLF the text can grow to twice Count.
    text.reserve(size_t(std::max(Count, 0)));
    for (int32_t i = 0; i < Count; i++) {
        // Force7Bit clears bit 7, e.g. 0xC1 becomes 0x41.
        const char c = FForce7Bit ? char(bytes[i] & 0x7F) : bytes[i];
        text += c;
        if (FAppendLF && c == '\r')
            text += '\n';
    }
    StringReceived(std::move(text));
}

void TCustomComTerminal::StringReceived(std::string Str)
{
    // The handler gets Str by reference, so it can change what is then written.
    DoStrRecieved(Str);
    WriteStr(Str);
}

void TCustomComTerminal::WriteStr(const std::string &Str)
{
    Write(Str.data(), int32_t(Str.size()));
}

void TCustomComTerminal::Write(const void *Buffer, int32_t Size)
{
    const char *bytes = static_cast<const char *>(Buffer);
    HideCaret();
    // The destructor shows the caret again on every way out of the loop, including an exception
    // thrown by a handler.
    struct Reshow {
        TCustomComTerminal *t;
        ~Reshow() { t->ShowCaret(); }
    } reshow{this};
    for (int32_t i = 0; i < Size; i++) {
        if (!FEscapeCodes) {
            PutChar(bytes[i]);
            continue;
        }
        switch (FEscapeCodes->ProcessChar(bytes[i])) {
        case erChar: PutChar(FEscapeCodes->FPlainChar); break;
        case erCode: {
            // A handler may change the emulation and so free the object; keep what it reported.
            TEscapeCodes *codes = FEscapeCodes.get();
            const TEscapeCode code = codes->FResultCode;
            TStringList params = std::move(codes->FParamList);
            // The moved-from list is cleared so the parser starts the next sequence with no
            // parameters.
            codes->FParamList.clear();
            // FSeqText is read only if a parser still exists after the handler ran.
            if (!PutEscapeCode(code, params) && FEscapeCodes)
                DoUnhandledCode(code, FEscapeCodes->FSeqText);
            break;
        }
        case erNothing: break;
        }
    }
}

void TCustomComTerminal::WriteEscCode(TEscapeCode ACode, TStringList &AParams)
{
    if (FEscapeCodes)
        PutEscapeCode(ACode, AParams);
}

TComTermChar TCustomComTerminal::NewCell(char Ch) const
{
    TComTermChar cell;
    cell.Ch = uint8_t(Ch);
    // Bold wins for the foreground and Reverse swaps the colors; e.g. bold and reverse give
    // AltColor on the attribute's front color.
    cell.FrontColor = FAttr.Bold ? FAltColor : FAttr.Reverse ? FColor : FAttr.FrontColor;
    cell.BackColor = FAttr.Reverse ? FAttr.FrontColor : FAttr.BackColor;
    cell.Underline = FAttr.Underline;
    return cell;
}

void TCustomComTerminal::PutChar(char Ch)
{
    const uint8_t c = uint8_t(Ch);
    // Only BS, TAB, LF, FF and CR act; other bytes below 32 change nothing but still reach DoChar.
    switch (c) {
    case 8: AdvanceCaret(acBackspace); break;
    case 9: AdvanceCaret(acTab); break;
    case 10:
    case 12: AdvanceCaret(acLineFeed); break;
    case 13: AdvanceCaret(acReturn); break;
    default:
        if (c >= 32) {
            FBuffer.SetChar(FCaretPos.x(), FCaretPos.y(), NewCell(Ch));
            InvalidatePortion(FCaretPos.x(), FCaretPos.y(), FCaretPos.x(), FCaretPos.y());
            AdvanceCaret(acChar);
        }
        break;
    }
    DoChar(Ch);
}

void TCustomComTerminal::AdvanceCaret(TAdvanceCaret Kind)
{
    int32_t x = FCaretPos.x();
    int32_t y = FCaretPos.y();
    switch (Kind) {
    case acChar:
        // At the last column without WrapLines the caret stays, so the next character overwrites
        // that cell.
        if (x < FColumns) {
            x++;
        } else if (FWrapLines) {
            x = 1;
            if (y < FRows)
                y++;
            else
                FBuffer.ScrollDown();
        }
        break;
    case acReturn: x = 1; break;
    case acLineFeed:
        if (y < FRows)
            y++;
        else
            FBuffer.ScrollDown();
        break;
    case acReverseLineFeed:
        if (y > 1)
            y--;
        else
            FBuffer.ScrollUp();
        break;
    case acTab:
        // When there is no further tab stop NextTab returns 0 and the caret stays put.
        if (int32_t next = FBuffer.NextTab(x + 1))
            x = next;
        break;
    case acBackspace: x = std::max(1, x - 1); break;
    }
    MoveCaret(x, y);
}

bool TCustomComTerminal::PutEscapeCode(TEscapeCode ACode, TStringList &AParams)
{
    const int32_t p1 = TEscapeCodes::GetParam(1, &AParams);
    const int32_t p2 = TEscapeCodes::GetParam(2, &AParams);
    const int32_t x = FCaretPos.x();
    const int32_t y = FCaretPos.y();
    // Parameters from the line can be any 32-bit number; MoveCaret clamps what this leaves.
    auto moved = [](int32_t a, int64_t d) { return int32_t(std::clamp<int64_t>(a + d, 0, 1000)); };
    switch (ACode) {
    case ecCursorUp:
    case ecAppCursorUp: MoveCaret(x, moved(y, -int64_t(p1))); break;
    case ecCursorDown:
    case ecAppCursorDown: MoveCaret(x, moved(y, p1)); break;
    case ecCursorRight:
    case ecAppCursorRight: MoveCaret(moved(x, p1), y); break;
    case ecCursorLeft:
    case ecAppCursorLeft: MoveCaret(moved(x, -int64_t(p1)), y); break;
    case ecCursorHome:
    // Parameters come row first and column second; MoveCaret clamps whatever value is missing or
    // out of range.
    case ecCursorMove: MoveCaret(p2, p1); break;
    case ecReverseLineFeed: AdvanceCaret(acReverseLineFeed); break;
    case ecEraseLineFrom: FBuffer.EraseLine(x, y); break;
    case ecEraseScreenFrom: FBuffer.EraseScreen(x, y); break;
    case ecEraseLine:
        FBuffer.EraseLine(1, y);
        MoveCaret(1, y);
        break;
    case ecEraseScreen:
        FBuffer.EraseScreen(1, 1);
        MoveCaret(1, 1);
        break;
    case ecSetTab: FBuffer.SetTab(x, true); break;
    case ecClearTab: FBuffer.SetTab(x, false); break;
    case ecClearAllTabs: FBuffer.ClearAllTabs(); break;
    case ecIdentify:
        AParams = {"2"};
        SendCodeNoEcho(ecIdentResponse, &AParams);
        break;
    case ecQueryDevice: SendCodeNoEcho(ecReportDeviceOK, nullptr); break;
    case ecQueryCursorPos:
        // The reply gives the caret's grid row and then its column, and it is not echoed.
        AParams = {std::to_string(y), std::to_string(x)};
        SendCodeNoEcho(ecReportCursorPos, &AParams);
        break;
    case ecAttributes: SetAttributes(AParams); break;
    case ecSetMode: SetMode(AParams, true); break;
    case ecResetMode: SetMode(AParams, false); break;
    case ecReset:
        AParams = {"0"};
        SetAttributes(AParams);
        break;
    case ecSaveCaret: SaveCaretPos(); break;
    case ecRestoreCaret: RestoreCaretPos(); break;
    case ecSaveCaretAndAttr:
        SaveCaretPos();
        FSaveAttr = FAttr;
        break;
    case ecRestoreCaretAndAttr:
        RestoreCaretPos();
        FAttr = FSaveAttr;
        break;
    case ecTest: PerformTest('E'); break;
    // A false result makes Write report the code through DoUnhandledCode.
    default: return false;
    }
    return true;
}

void TCustomComTerminal::SetAttributes(const TStringList &AParams)
{
    auto reset = [this] {
        FAttr.FrontColor = FFontColor;
        FAttr.BackColor = FColor;
        FAttr.Reverse = FAttr.Bold = FAttr.Underline = false;
    };
    // An empty list acts like parameter 0.
    if (AParams.empty())
        reset();
    // Parameters apply in order, so "1;0" sets bold and then resets everything.
    for (size_t i = 1; i <= AParams.size(); i++) {
        switch (TEscapeCodes::GetParam(int32_t(i), &AParams)) {
        case 0: reset(); break;
        case 1: FAttr.Bold = true; break;
        case 4: FAttr.Underline = true; break;
        case 7: FAttr.Reverse = true; break;
        case 21: FAttr.Bold = false; break;
        case 24: FAttr.Underline = false; break;
        case 27: FAttr.Reverse = false; break;
        default: break;
        }
    }
}

void TCustomComTerminal::SetMode(const TStringList &AParams, bool OnOff)
{
    if (AParams.empty())
        return;
    const std::string &mode = AParams[0];
    // Only the first parameter counts; "?3" resizes to 132 or 80 columns, which also clears the
    // cells through SetColumns.
    if (mode == "?1")
        FAppCursorKeys = OnOff;
    else if (mode.size() >= 2 && mode[0] == '?' && mode[1] == '7')
        FWrapLines = OnOff;
    else if (mode == "?3")
        SetColumns(OnOff ? 132 : 80);
}

void TCustomComTerminal::SendChar(char Ch)
{
    // Without a connected port the character is dropped and not echoed.
    if (!FComPort || !FComPort->Connected())
        return;
    FComPort->WriteStr(std::string(1, Ch));
    if (FLocalEcho) {
        HideCaret();
        PutChar(Ch);
        ShowCaret();
    }
    if (Ch == '\r' && FSendLF)
        SendChar('\n');
}

void TCustomComTerminal::SendCode(TEscapeCode Code, TStringList *AParams)
{
    if (!FComPort || !FComPort->Connected() || !FEscapeCodes)
        return;
    FComPort->WriteStr(FEscapeCodes->EscCodeToStr(Code, AParams));
    if (FLocalEcho) {
        // A copy keeps PutEscapeCode from changing the caller's list.
        TStringList params = AParams ? *AParams : TStringList{};
        HideCaret();
        PutEscapeCode(Code, params);
        ShowCaret();
    }
}

void TCustomComTerminal::SendCodeNoEcho(TEscapeCode Code, TStringList *AParams)
{
    if (!FComPort || !FComPort->Connected() || !FEscapeCodes)
        return;
    FComPort->WriteStr(FEscapeCodes->EscCodeToStr(Code, AParams));
}

void TCustomComTerminal::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: KeyDown(event->key()); return;
    default: break;
    }
    const QString text = event->text();
    // Keys with no text, or with a character beyond 255, are left to the default handling.
    if (text.isEmpty() || text[0].unicode() > 255) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    KeyPress(char(text[0].unicode()));
}

void TCustomComTerminal::KeyDown(int Key)
{
    TEscapeCode code = ecUnknown;
    switch (Key) {
    // Home has no application-mode code, so it does nothing while application cursor keys are on.
    case Qt::Key_Home: code = FAppCursorKeys ? ecUnknown : ecCursorHome; break;
    case Qt::Key_Left: code = FAppCursorKeys ? ecAppCursorLeft : ecCursorLeft; break;
    case Qt::Key_Up: code = FAppCursorKeys ? ecAppCursorUp : ecCursorUp; break;
    case Qt::Key_Right: code = FAppCursorKeys ? ecAppCursorRight : ecCursorRight; break;
    case Qt::Key_Down: code = FAppCursorKeys ? ecAppCursorDown : ecCursorDown; break;
    default: return;
    }
    if (code == ecUnknown)
        return;
    // In normal mode with akWindows the arrows only move the local caret and nothing is sent.
    if (!FAppCursorKeys && FArrowKeys == akWindows) {
        TStringList none;
        PutEscapeCode(code, none);
    } else {
        SendCode(code, nullptr);
    }
}

void TCustomComTerminal::KeyPress(char Key)
{
    SendChar(Key);
}

void TCustomComTerminal::LoadFromStream(std::istream &Stream)
{
    HideCaret();
    char c;
    // Bytes go straight to PutChar, so control bytes act but escape sequences are shown as plain
    // characters.
    while (Stream.get(c))
        PutChar(c);
    ShowCaret();
}

void TCustomComTerminal::SaveToStream(std::ostream &Stream)
{
    const int32_t last = FBuffer.GetLastLine();
    for (int32_t y = 1; y <= last; y++) {
        const int32_t length = FBuffer.GetLineLength(y);
        for (int32_t x = 1; x <= length; x++) {
            const uint8_t c = FBuffer.GetChar(x, y).Ch;
            // Empty cells are written as spaces, and lines are joined by CRLF with none after the
            // last line.
            Stream.put(c ? char(c) : ' ');
        }
        if (y != last)
            Stream << "\r\n";
    }
}

void TCustomComTerminal::PerformTest(char ACh)
{
    // Every cell gets ACh in the default colors, with no underline.
    const TComTermChar cell{uint8_t(ACh), FFontColor, FColor, false};
    for (int32_t y = 1; y <= FBuffer.Rows(); y++)
        for (int32_t x = 1; x <= FBuffer.Columns(); x++)
            FBuffer.SetChar(x, y, cell);
    viewport()->update();
}

void TCustomComTerminal::DoChar(char Ch)
{
    if (OnChar)
        OnChar(this, Ch);
}

void TCustomComTerminal::DoGetEscapeCodes(TEscapeCodes *&EscapeCodes)
{
    // Whatever object the handler stores in EscapeCodes is owned by CreateEscapeCodes from then
    // on.
    if (OnGetEscapeCodes)
        OnGetEscapeCodes(this, EscapeCodes);
}

void TCustomComTerminal::DoStrRecieved(std::string &Str)
{
    if (OnStrRecieved)
        OnStrRecieved(this, Str);
}

void TCustomComTerminal::DoUnhandledCode(TEscapeCode Code, const std::string &Data)
{
    if (OnUnhandledCode)
        OnUnhandledCode(this, Code, Data);
}
