// The serial controls in a real widget tree: the terminal shows received text at its cells, answers
// queries and obeys its codes; the lamp follows its port; the terminal set-up dialog applies on OK.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <set>
#include <sstream>

#include "../pty_fixture.h"
#include "serial/com_combo_box.h"
#include "serial/com_led.h"
#include "serial/com_radio_group.h"
#include "serial/com_terminal.h"
#include "serial/port_setup_dialog.h"
#include "serial/terminal_setup_dialog.h"

namespace {

// A port whose link signals a test can raise, for the modem lines a pseudo-terminal lacks.
class SignalPort : public TComPort {
public:
    using TCustomComPort::NotifyLink;
    using TCustomComPort::SendSignalToLink;
};

// Each round runs both the port's queued handler calls and pending Qt events, until `done` holds
// or `ms` (2 s by default) has passed, so widgets repaint while a test waits on them.
bool pump_until(const std::function<bool()> &done, int ms = 2000)
{
    return drain_until([&] {
        QApplication::processEvents();
        return done();
    }, ms);
}

// Every pixel of a cell of the terminal's picture, as the set of colours in it.
std::set<QRgb> cell_colours(TCustomComTerminal &t, int x, int y)
{
    // Grabbing the viewport paints the terminal as it stands, and the alpha byte is masked off so
    // only RGB is compared. Cells are 1-based: with cells 9 pixels wide, cell 5 covers pixel
    // columns 36 to 44.
    const QImage img = t.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int py = (y - 1) * t.CellHeight(); py < y * t.CellHeight(); py++)
        for (int px = (x - 1) * t.CellWidth(); px < x * t.CellWidth(); px++)
            colours.insert(img.pixel(px, py) & 0xFFFFFF);
    return colours;
}

std::string row_text(TCustomComTerminal &t, int y)
{
    std::string s;
    // Columns are 1-based and stop at the row's line length, so cells past the last one written
    // are left out.
    for (int x = 1; x <= t.Buffer().GetLineLength(y); x++)
        s += char(t.Buffer().GetChar(x, y).Ch);
    return s;
}

using TerminalPortTest = PtyTest;

} // namespace

TEST_F(TerminalPortTest, ReceivedTextAppearsAtItsCells)
{
    TComPort port;
    port.SetPort(device_);
    TComTerminal term;
    term.SetComPort(&port);
    term.resize(900, 500);
    term.show();
    port.Open();
    // AB fills row 1 and CR LF moves to row 2. ESC[3;5H puts the caret at row 3, column 5, where
    // ESC[7m writes a reverse-video blank. ESC[0m resets the attributes, and X lands at column 6,
    // leaving the caret at column 7.
    send("AB\r\n\033[3;5H\033[7m \033[0mX");
    // X is the last byte sent, so once it shows, every earlier code has been applied.
    ASSERT_TRUE(pump_until([&] { return term.Buffer().GetChar(6, 3).Ch == 'X'; }));
    EXPECT_EQ(row_text(term, 1), "AB");
    EXPECT_EQ(term.CaretX(), 7);
    EXPECT_EQ(term.CaretY(), 3);
    // The reverse-video blank is a white cell; an empty cell is the black background; a letter
    // is white on black.
    EXPECT_EQ(cell_colours(term, 5, 3), std::set<QRgb>{0xFFFFFF});
    EXPECT_EQ(cell_colours(term, 1, 5), std::set<QRgb>{0x000000});
    EXPECT_TRUE(cell_colours(term, 1, 1).count(0x000000));
    // More than one colour in the cell holding A shows that a glyph was drawn over the background.
    EXPECT_GT(cell_colours(term, 1, 1).size(), 1u);
    port.Close();
}

TEST_F(TerminalPortTest, QueriesAreAnsweredRowFirst)
{
    TComPort port;
    port.SetPort(device_);
    TComTerminal term;
    term.SetComPort(&port);
    port.Open();
    // ESC[5;10H moves to row 5, column 10, and ESC[6n asks for the caret position; the answer
    // gives the row before the column.
    send("\033[5;10H\033[6n");
    std::string answer;
    // Each round reads for at most 5 ms, so the port's handlers keep running between reads, until
    // all seven bytes of the answer are in.
    ASSERT_TRUE(pump_until([&] {
        answer += receive(7 - answer.size(), 5);
        return answer.size() >= 7;
    }));
    EXPECT_EQ(answer, "\033[5;10R");
    // ESC[c asks the terminal to identify itself; its seven-byte answer is checked below, so the
    // wait's own result is not.
    send("\033[c");
    std::string ident;
    pump_until([&] {
        ident += receive(7 - ident.size(), 5);
        return ident.size() >= 7;
    });
    EXPECT_EQ(ident, "\033[?1;2c");
    port.Close();
}

TEST_F(TerminalPortTest, TypedKeysGoToThePortAndEchoWhenAsked)
{
    TComPort port;
    port.SetPort(device_);
    TComTerminal term;
    term.SetComPort(&port);
    term.SetSendLF(true);
    term.SetLocalEcho(true);
    port.Open();
    // The key events carry their text as a real keyboard would; the arrow key has none, so the
    // terminal must turn it into a code.
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&term, &a);
    QApplication::sendEvent(&term, &enter);
    QApplication::sendEvent(&term, &up);
    // First a, then Return as CR LF because SendLF is on, then the up arrow as ESC[A: six bytes in
    // all.
    EXPECT_EQ(receive(6), "a\r\n\033[A");
    EXPECT_EQ(row_text(term, 1), "a");
    EXPECT_EQ(term.CaretY(), 1);   // echoed line feed went down, the echoed cursor-up came back
    // Windows-style arrow keys move the caret here and send nothing.
    term.SetArrowKeys(akWindows);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&term, &down);
    EXPECT_EQ(term.CaretY(), 2);
    // The wait is only 100 ms, since here nothing is expected to arrive.
    EXPECT_EQ(receive(1, 100), "");
    port.Close();

    // With no open port nothing is sent and nothing shown.
    QApplication::sendEvent(&term, &a);
    // After the Windows-style move the caret is on row 2, and that row stays empty.
    EXPECT_EQ(term.Buffer().GetLineLength(2), 0);
}

TEST(Terminal, WrapsScrollsAndKeepsTheCaretOnTheScreen)
{
    TComTerminal term;
    // ESC[24;80H puts x in the bottom-right cell; without wrapping, the caret stays at column 80
    // after it.
    term.WriteStr("\033[24;80Hx");
    EXPECT_EQ(term.CaretX(), 80);
    term.WriteStr("y");
    EXPECT_EQ(term.Buffer().GetChar(80, 24).Ch, 'y');   // without wrapping it overwrites
    term.WriteStr("\033[1;1Htop\033[24;80H");
    term.SetWrapLines(true);
    // With wrapping on, z written in the last cell pushes the caret past the edge, which scrolls
    // the screen up one row: z ends on row 23 and the caret at the start of row 24.
    term.WriteStr("z");
    EXPECT_EQ(term.CaretX(), 1);
    EXPECT_EQ(term.CaretY(), 24);
    EXPECT_EQ(term.Buffer().GetChar(80, 23).Ch, 'z');
    EXPECT_EQ(term.Buffer().GetLineLength(1), 0);   // "top" scrolled away

    struct Case { const char *bytes; int x, y; };
    // Each move starts where the previous one left the caret. Out-of-range rows and columns clamp
    // to the screen, and a row or column of 0 counts as 1. A count too large for an int moves the
    // caret one column, from 3 to 4. ESC O B then ESC O C step down and right, from (3,5) to
    // (4,6).
    const Case moves[] = {
        {"\033[99;999H", 80, 24}, {"\033[0;0H", 1, 1},  {"\033[-5;3H", 3, 1},
        {"\033[2147483647B", 3, 24}, {"\033[2147483647A", 3, 1}, {"\033[99999999999C", 4, 1},
        {"\033[-2147483648D", 80, 1}, {"\033[5;5H\033[2D", 3, 5}, {"\033OB\033OC", 4, 6},
    };
    for (auto c : moves) {
        term.WriteStr(c.bytes);
        EXPECT_EQ(term.CaretX(), c.x) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(term.CaretY(), c.y) << testing::PrintToString(std::string(c.bytes));
    }
    // MoveCaret clamps the same way: column 0 becomes 1 and row 99 becomes 24.
    term.MoveCaret(0, 99);
    EXPECT_EQ(term.CaretX(), 1);
    EXPECT_EQ(term.CaretY(), 24);

    // 132-column mode and back clear the screen and keep the caret inside.
    term.WriteStr("\033[24;80H\033[?3h");
    EXPECT_EQ(term.Columns(), 132);
    term.WriteStr("\033[24;132H\033[?3l");
    EXPECT_EQ(term.Columns(), 80);
    EXPECT_EQ(term.CaretX(), 80);
}

TEST(Terminal, AttributesLineFeedsAndUnhandledCodes)
{
    TComTerminal term;
    // ESC[1;7m makes A bold and reverse, so its letter takes AltColor and its background the font
    // colour. After ESC[0m, B has the plain font colour on the terminal's Color, and ESC[4m
    // underlines C.
    term.WriteStr("\033[1;7mA\033[0mB\033[4mC");
    const TComTermChar a = term.Buffer().GetChar(1, 1);
    EXPECT_EQ(a.FrontColor, term.AltColor());
    EXPECT_EQ(a.BackColor, term.FontColor());
    const TComTermChar b = term.Buffer().GetChar(2, 1);
    EXPECT_EQ(b.FrontColor, term.FontColor());
    EXPECT_EQ(b.BackColor, term.Color());
    EXPECT_TRUE(term.Buffer().GetChar(3, 1).Underline);

    std::vector<std::pair<TEscapeCode, std::string>> unhandled;
    // Codes the terminal does not act on go to OnUnhandledCode with the sequence after ESC: an
    // unknown ESC[5c, an identification answer arriving from the far end, and ESC Q.
    term.OnUnhandledCode = [&](TObject *, TEscapeCode code, const std::string &seq) { unhandled.push_back({code, seq}); };
    term.WriteStr("\033[5c\033[?1;2c\033Q");
    const std::vector<std::pair<TEscapeCode, std::string>> expected = {
        {ecUnknown, "[5c"}, {ecIdentResponse, "[?1;2c"}, {ecUnknown, "Q"}};
    EXPECT_EQ(unhandled, expected);

}

TEST_F(TerminalPortTest, CarriageReturnsGetLineFeedsWithAppendLF)
{
    TComPort port;
    port.SetPort(device_);
    TComTerminal term;
    term.SetAppendLF(true);
    term.SetComPort(&port);
    port.Open();
    // The lone CR gets a line feed appended, so cd starts row 2.
    send("ab\rcd");
    ASSERT_TRUE(pump_until([&] { return term.Buffer().GetLineLength(2) == 2; }));
    EXPECT_EQ(row_text(term, 1), "ab");
    EXPECT_EQ(row_text(term, 2), "cd");
    // Force7Bit clears the top bit of each incoming byte before it is shown.
    term.SetForce7Bit(true);
    send("\xc5\xb1");   // 'E' and '1' with the top bit set
    ASSERT_TRUE(pump_until([&] { return term.Buffer().GetLineLength(2) == 4; }));
    EXPECT_EQ(row_text(term, 2), "cdE1");
    port.Close();
}

TEST(Terminal, LineNoiseNeverLeavesTheCaretOffTheScreen)
{
    // Both emulations get the same noise. Wrapping is on, so long runs of text scroll rather than
    // overwrite the last cell.
    for (TTermEmulation e : {teVT100orANSI, teVT52}) {
        TComTerminal term;
        term.SetEmulation(e);
        term.SetWrapLines(true);
        // A fixed seed makes the noise the same on every run, so a failure reproduces.
        uint32_t seed = 12345;
        std::string noise;
        for (int i = 0; i < 50000; i++) {
            // This is a linear congruential step. Two picks in three come from the table below;
            // the third is an arbitrary byte taken from the seed's high bits.
            seed = seed * 1103515245u + 12345u;
            // Plenty of ESC, digits, ';', '[' and letters, so that codes do come out.
            const char pick[] = "\033\033[;0123456789?ABCDHJKfhlmnsu78#Ocg\r\n\b\t\xff";
            noise += (seed >> 16) % 3 ? pick[(seed >> 8) % (sizeof pick - 1)] : char(seed >> 20);
        }
        term.WriteStr(noise);
        EXPECT_GE(term.CaretX(), 1);
        EXPECT_LE(term.CaretX(), term.Columns());
        EXPECT_GE(term.CaretY(), 1);
        EXPECT_LE(term.CaretY(), term.Rows());
        // Whatever column codes arrive, the buffer's width stays at or below 256.
        EXPECT_LE(term.Buffer().Columns(), 256);
    }
}

TEST(Terminal, SaveToStreamWritesTheLinesUpToTheLastOne)
{
    TComTerminal term;
    std::ostringstream empty;
    // A terminal with nothing written saves nothing at all.
    term.SaveToStream(empty);
    EXPECT_EQ(empty.str(), "");
    // This writes one on row 1, leaves row 2 blank and puts t on row 3. ESC[1;5H then writes ree
    // into columns 5 to 7 of row 1, leaving column 4 unwritten.
    term.WriteStr("one\r\n\r\nt\033[1;5Hree");
    std::ostringstream out;
    term.SaveToStream(out);
    // Rows are joined by CR LF, an unwritten cell inside a row comes out as a space, and nothing
    // follows the last written row.
    EXPECT_EQ(out.str(), "one ree\r\n\r\nt");
    std::istringstream in("\033[2Jxy");
    term.ClearScreen();
    term.LoadFromStream(in);
    EXPECT_EQ(row_text(term, 1), "[2Jxy");   // no escape processing from a stream
}

TEST(Terminal, PropertiesStayInTheirRanges)
{
    TComTerminal term;
    struct Case { int32_t set, columns, rows; };
    // Each value sets both columns and rows: 1 rises to the minimum of 2, both 300 and 500 stop at
    // 256 columns and 100 rows, and 40 is kept as it is.
    const Case cases[] = {{1, 2, 2}, {300, 256, 100}, {500, 256, 100}, {40, 40, 40}};
    for (auto c : cases) {
        term.SetColumns(c.set);
        term.SetRows(c.set);
        EXPECT_EQ(term.Columns(), c.columns) << c.set;
        EXPECT_EQ(term.Rows(), c.rows) << c.set;
        EXPECT_EQ(term.Buffer().Columns(), c.columns);
    }
    // Choosing an emulation replaces the escape-code parser, and teNone leaves the terminal with
    // none.
    term.SetEmulation(teVT52);
    EXPECT_NE(dynamic_cast<TEscapeCodesVT52 *>(term.EscapeCodes()), nullptr);
    term.SetEmulation(teNone);
    EXPECT_EQ(term.EscapeCodes(), nullptr);
    term.WriteStr("\033[2J");   // without escape codes ESC is one more ignored control character
    EXPECT_EQ(row_text(term, 1), "[2J");
}

TEST(Terminal, CaretShapeFollowsTheCaretProperty)
{
    TComTerminal term;
    term.show();
    term.activateWindow();
    term.setFocus();
    // The caret is checked only once the widget has focus, and it is expected to exist by then.
    ASSERT_TRUE(pump_until([&] { return term.hasFocus(); }));
    EXPECT_TRUE(term.CaretCreated());
    EXPECT_EQ(term.CaretHeight(), term.CellHeight());
    // An underline caret is an eighth of a cell high.
    term.SetCaret(tcUnderline);
    EXPECT_EQ(term.CaretHeight(), term.CellHeight() / 8);
    term.SetCaret(tcNone);
    EXPECT_FALSE(term.CaretCreated());
}

TEST(TerminalSetup, OkAppliesTheDialogAndCancelChangesNothing)
{
    TComTerminal term;
    // Queues a zero-delay call that runs once the modal dialog's own event loop is spinning. It
    // acts on whichever terminal set-up form is then the active modal widget.
    auto answer = [](std::function<void(TComTrmSetForm &)> act) {
        QTimer::singleShot(0, [act] {
            if (auto *form = qobject_cast<TComTrmSetForm *>(QApplication::activeModalWidget()))
                act(*form);
        });
    };
    // Edits every field, then presses Button2; the checks below show that it cancels, since rows
    // stay at 24 and wrapping stays off.
    answer([](TComTrmSetForm &f) {
        f.Edit1->setText("abc");
        f.Edit2->setText("30");
        f.ComboBox2->setCurrentIndex(1);
        f.CheckBox3->setChecked(true);
        f.Button2->click();
    });
    EditComTerminal(&term);
    EXPECT_EQ(term.Rows(), 24);
    EXPECT_FALSE(term.WrapLines());

    // The form opens showing the current 80 columns. A column count of abc is not a number and
    // leaves 80; rows 30, wrapping and the second emulation, VT52, take effect when Button1 (OK)
    // is pressed.
    answer([](TComTrmSetForm &f) {
        EXPECT_EQ(f.Edit1->text(), "80");
        f.Edit1->setText("abc");
        f.Edit2->setText("30");
        f.ComboBox2->setCurrentIndex(1);
        f.CheckBox3->setChecked(true);
        f.Button1->click();
    });
    EditComTerminal(&term);
    EXPECT_EQ(term.Columns(), 80);
    EXPECT_EQ(term.Rows(), 30);
    EXPECT_TRUE(term.WrapLines());
    EXPECT_EQ(term.Emulation(), teVT52);
    EXPECT_NE(dynamic_cast<TEscapeCodesVT52 *>(term.EscapeCodes()), nullptr);
}

using LedTest = PtyTest;

TEST_F(LedTest, LampFollowsOpenCloseAndTheModemLines)
{
    SignalPort port;
    port.SetPort(device_);
    std::vector<TLedState> changes;   // outlives the lamp, whose destruction still reports a change
    TComLed led;
    led.OnChange = [&](TObject *, TLedState s) { changes.push_back(s); };
    led.SetComPort(&port);
    // With the default signal, the lamp shows whether the port is open.
    EXPECT_EQ(led.State(), lsOff);
    port.Open();
    EXPECT_EQ(led.State(), lsOn);
    port.Close();
    EXPECT_EQ(led.State(), lsOff);

    led.SetLedSignal(lsCTS);
    port.Open();
    EXPECT_EQ(led.State(), lsOff);   // a pseudo-terminal's lines read off
    // A pseudo-terminal has no modem lines, so the CTS change is raised through the port's link,
    // as a change on the line would be.
    port.SendSignalToLink(leCTS, true);
    EXPECT_EQ(led.State(), lsOn);
    port.SendSignalToLink(leCTS, false);
    EXPECT_EQ(led.State(), lsOff);

    led.SetLedSignal(lsRing);
    // A ring lights the lamp for the ring duration, 50 ms here; the lamp goes out only once events
    // are pumped.
    led.SetRingDuration(50);
    port.NotifyLink(leRing);
    EXPECT_EQ(led.State(), lsOn);
    EXPECT_TRUE(pump_until([&] { return led.State() == lsOff; }, 1000));

    // While a port drives the lamp, setting its state by hand raises an EComPort with code 19.
    EXPECT_EQ(code_of([&] { led.SetState(lsOn); }), 19);
    port.Close();
}

TEST_F(LedTest, ReceiveLampLightsOnBytesAndGoesOutWhenRead)
{
    TComPort port;
    port.SetPort(device_);
    TComLed led;
    led.SetLedSignal(lsRx);
    led.SetComPort(&port);
    bool lit_on_arrival = false;
    std::string got;
    port.OnRxChar = [&](TObject *, int32_t count) {
        // Records whether the lamp was lit while the handler ran, before the bytes are read.
        lit_on_arrival = lit_on_arrival || led.State() == lsOn;
        std::string buf(size_t(count), '\0');
        got.append(buf.data(), size_t(port.Read(buf.data(), count)));
    };
    port.Open();
    send("xyz");
    ASSERT_TRUE(pump_until([&] { return got.size() == 3; }));
    EXPECT_TRUE(lit_on_arrival);
    // Once the handler has read every byte, the lamp is out again.
    EXPECT_EQ(led.State(), lsOff);
    port.Close();
}

TEST(Led, ProgramSetLampPicturesAndAPortThatGoesAway)
{
    TComLed led;
    std::vector<TLedState> changes;
    led.OnChange = [&](TObject *, TLedState s) { changes.push_back(s); };
    // With no port attached, the lamp's state can be set directly, and OnChange reports the
    // change.
    led.SetState(lsOn);
    EXPECT_EQ(changes, std::vector<TLedState>{lsOn});

    auto picture = [&] { return led.grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    const QImage on = picture();
    led.setEnabled(false);
    const QImage disabled = picture();
    led.setEnabled(true);
    led.SetState(lsOff);
    // A disabled lamp looks the same as an off one, while an on lamp looks different.
    EXPECT_EQ(disabled, picture());
    EXPECT_NE(on, picture());

    QPixmap custom(15, 15);
    custom.fill(Qt::cyan);
    led.SetGlyphOn(custom);   // ignored for a built-in kind
    EXPECT_EQ(led.GlyphOn().toImage(), ComLedGlyph(lkRedLight, true).toImage());
    led.SetKind(lkCustom);
    led.SetGlyphOn(custom);
    EXPECT_EQ(led.GlyphOn().toImage(), custom.toImage());

    // The port is owned here so that it can be destroyed while the lamp and the terminal still
    // point at it.
    auto port = std::make_unique<TComPort>();
    TComTerminal term;
    led.SetComPort(port.get());
    term.SetComPort(port.get());
    port.reset();   // both forget it; nothing dangles
    EXPECT_EQ(led.ComPort(), nullptr);
    EXPECT_EQ(term.ComPort(), nullptr);
    // With its port gone, the lamp accepts a directly set state again.
    led.SetState(lsOn);
    EXPECT_EQ(led.State(), lsOn);
}

TEST(PortSetup, DialogShowsThePortsSettingsAndAppliesThemOnlyOnOk)
{
    TComPort port;
    // This device name is not among those listed, so the port box has no selection.
    port.SetPort("/dev/no-such-port");   // not among the listed ports
    port.SetBaudRate(br19200);
    // Uses the same pattern as the terminal dialog: the action runs from inside the modal loop of
    // whichever port set-up dialog is open.
    auto answer = [](std::function<void(TComSetupFrm &)> act) {
        QTimer::singleShot(0, [act] {
            if (auto *form = qobject_cast<TComSetupFrm *>(QApplication::activeModalWidget()))
                act(*form);
        });
    };
    std::vector<std::string> shown;
    answer([&](TComSetupFrm &f) {
        // Records what each box shows when the dialog opens, in this order: port, baud rate, data
        // bits, stop bits, parity and flow control.
        for (TComComboBox *c : {f.Combo1, f.Combo2, f.Combo3, f.Combo4, f.Combo5, f.Combo6})
            shown.push_back(c->Text());
        EXPECT_EQ(f.Combo1->currentIndex(), -1);
        f.Combo2->SetText("9600");
        // Choosing 9600 is followed by the activated signal that a user's pick would emit; Button2
        // then cancels, so 19200 stays.
        emit f.Combo2->activated(f.Combo2->currentIndex());
        f.Button2->click();
    });
    port.ShowSetupDialog();
    EXPECT_EQ(shown, (std::vector<std::string>{"", "19200", "8", "1", "None", "None"}));
    EXPECT_EQ(port.BaudRate(), br19200);   // Cancel changes nothing

    // Enabling RTS by hand matches no preset, so the flow box shows Custom.
    port.FlowControl().SetControlRTS(rtsEnable);
    answer([&](TComSetupFrm &f) {
        EXPECT_EQ(f.Combo6->Text(), "Custom");
        f.Combo2->SetText("9600");
        emit f.Combo2->activated(f.Combo2->currentIndex());
        f.Combo5->SetText("Even");
        emit f.Combo5->activated(f.Combo5->currentIndex());
        f.Button1->click();
    });
    // EditComPort opens the same dialog, and Button1 applies the chosen baud rate and parity.
    EditComPort(&port);
    EXPECT_EQ(port.BaudRate(), br9600);
    EXPECT_EQ(port.Parity().Bits(), prEven);
    EXPECT_EQ(port.FlowControl().ControlRTS(), rtsEnable);   // "Custom" leaves the flow options
    EXPECT_EQ(port.Port(), "/dev/no-such-port");            // an unselected box applies nothing
}

TEST(PortSetup, FlowControlBoxShowsThePortsPresetByName)
{
    struct Case {
        TFlowControl preset;
        const char *shown;
    };
    const Case cases[] = {{fcNone, "None"}, {fcHardware, "Hardware"}, {fcSoftware, "Software"}};
    for (const Case &c : cases) {
        TComPort port;
        // Each preset is expected to be shown by name once the box is tied to the port.
        port.FlowControl().SetFlowControl(c.preset);
        TComComboBox combo;
        combo.SetComProperty(cpFlowControl);
        combo.SetComPort(&port);
        EXPECT_EQ(combo.Text(), c.shown);
    }
}

TEST(PortSetup, RadioGroupWithAutoApplySetsTheParityOnTheClick)
{
    TComPort port;
    TComRadioGroup group;
    group.SetComProperty(cpParity);
    // The parity group lists five choices and starts at the first.
    ASSERT_EQ(group.ItemCount(), 5);
    EXPECT_EQ(group.ItemIndex(), 0);
    group.SetComPort(&port);
    group.SetAutoApply(true);
    int clicks = 0;
    group.OnClick = [&](TObject *) { clicks++; };
    // With AutoApply on, clicking index 2 sets even parity at once.
    group.Button(2)->click();
    EXPECT_EQ(port.Parity().Bits(), prEven);
    port.Parity().SetBits(prOdd);
    group.Button(2)->click();   // already selected: nothing reaches the port
    EXPECT_EQ(port.Parity().Bits(), prOdd);
    EXPECT_EQ(clicks, 2);
    // UpdateSettings reads back the port's odd parity, which sits at index 1.
    group.UpdateSettings();
    EXPECT_EQ(group.ItemIndex(), 1);

    TComComboBox combo;
    combo.SetComProperty(cpBaudRate);
    combo.SetComPort(&port);
    EXPECT_EQ(combo.Text(), "9600");
    // Text that names no known baud rate is rejected, and the box keeps 9600.
    combo.SetText("no such rate");
    EXPECT_EQ(combo.Text(), "9600");
}

// Each caption of both set-up dialogs is whole with the font and scale in use (ctest runs this
// also under QT_SCALE_FACTOR=2): every control's size hint fits its box, every box lies inside its
// group or the dialog, and the texts are the dialog's own, spelling included.
TEST(SetupDialogs, EveryCaptionIsWhole)
{
    TComSetupFrm port_form;
    TComTrmSetForm term_form;
    const std::vector<std::string> port_texts = {" Settings ", "Port",   "Baud rate", "Data bits", "Stop bits",
                                                 "Parity",     "Flow control", "OK",   "Cancel"};
    const std::vector<std::string> term_texts = {
        " ASCII Settings ",
        "Echo typed charachters locally",
        "Send line feeds with carriage return",
        "Wrap lines that exceed terminal width",
        "Force incoming data to 7 bit ASCII",
        "Append line feeds to incoming carriage return",
        " Terminal Settings ",
        "Caret",
        "Emulation",
        "Columns",
        "Rows",
        "Cursor keys",
        "OK",
        "Cancel"};
    struct Dialog {
        QDialog *form;
        const std::vector<std::string> *texts;
    };
    // Each dialog is shown and its events processed, so the layouts have sized the widgets before
    // they are measured.
    for (const Dialog &d : {Dialog{&port_form, &port_texts}, Dialog{&term_form, &term_texts}}) {
        d.form->show();
        QApplication::processEvents();
        std::vector<std::string> texts;
        std::function<void(QWidget &)> check = [&](QWidget &parent) {
            // Walks direct children only and descends into group boxes by recursion, so every
            // control is checked against its own parent's rectangle; windows such as popups are
            // skipped.
            for (QWidget *w : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (w->isWindow())
                    continue;
                auto *group = qobject_cast<QGroupBox *>(w);
                const std::string text =
                    (group ? group->title() : w->property("text").toString()).toStdString();
                if (!text.empty() && !qobject_cast<QLineEdit *>(w))   // an edit holds a value
                    texts.push_back(text);
                // A group box's hint is about its children and an edit's asks for a dozen
                // characters; their minimums are their caption and their line.
                const QSize need = group || qobject_cast<QLineEdit *>(w) ? w->minimumSizeHint() : w->sizeHint();
                const QString what = QString::fromStdString(text) + " (" + w->metaObject()->className() + ")";
                EXPECT_LE(need.width(), w->width()) << what.toStdString();
                EXPECT_LE(need.height(), w->height()) << what.toStdString();
                EXPECT_TRUE(parent.rect().contains(w->geometry())) << what.toStdString() << " leaves its parent";
                if (group)
                    check(*w);
            }
        };
        check(*d.form);
        // The collected captions must match the expected list in order, so a caption that is
        // reordered or spelled differently fails here.
        EXPECT_EQ(texts, *d.texts);
        d.form->hide();
    }
}

int main(int argc, char **argv)
{
    // One QApplication lives for the whole run, since the widget tests need it, and it is made
    // before GoogleTest reads the command line.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
