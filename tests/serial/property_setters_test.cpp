// Property setters of the port and its option groups: what a changed value re-applies to an open
// device, read back from the far end of a pseudo-terminal.
#include <termios.h>

#include "pty_fixture.h"
#include "serial/posix_serial.h"
#include "serial/serial_port.h"

namespace {

// Counts the apply calls the setters make.
class CountingPort : public TComPort {
public:
    // Counts since the last reset; each override forwards to the base method as well, so the
    // device still receives the setting and the far-end checks see its real effect.
    int dcb = 0, buffer = 0, timeouts = 0;
    void ApplyDCB() override
    {
        dcb++;
        TComPort::ApplyDCB();
    }
    void ApplyBuffer() override
    {
        buffer++;
        TComPort::ApplyBuffer();
    }
    void ApplyTimeouts() override
    {
        timeouts++;
        TComPort::ApplyTimeouts();
    }
    // Called after Open, so the counts hold only what the setter under test applied, whatever Open
    // itself applied.
    void reset() { dcb = buffer = timeouts = 0; }
};

using SetterTest = PtyTest;

// Expected number of calls to each apply method for one case; the named constants cover one apply
// of a single group, or none at all.
struct Applies {
    int dcb, buffer, timeouts;
};
constexpr Applies kDCB{1, 0, 0}, kBuffer{0, 1, 0}, kTimeouts{0, 0, 1}, kNothing{0, 0, 0};

// What the far end sees; nullptr where the pseudo-terminal cannot show the setting.
using Seen = bool (*)(const termios &t, int master);

} // namespace

// Table-driven: each case changes one setting on a freshly opened port, checks which apply methods
// ran and how often, and, where the pseudo-terminal can show it, reads the termios state from the
// master side.
TEST_F(SetterTest, EveryChangedSettingIsReappliedToTheOpenDevice)
{
    struct Case {
        const char *what;
        void (*set)(TComPort &);
        Applies applies;
        Seen seen;
    };
    // Two setters in "custom rate" give two DCB applies ({2, 0, 0}). Setting only the custom value
    // while br9600 stays chosen still applies the DCB once, but the line keeps running at B9600.
    const Case cases[] = {
        {"baud rate", [](TComPort &p) { p.SetBaudRate(br19200); }, kDCB,
         [](const termios &t, int) { return cfgetospeed(&t) == B19200; }},
        {"custom rate", [](TComPort &p) { p.SetBaudRate(brCustom), p.SetCustomBaudRate(31250); }, {2, 0, 0},
         [](const termios &, int m) {
             // Starts at 0 and is tested only after a successful query, so a failed read cannot
             // pass as 31250.
             uint32_t rate = 0;
             return serial_get_baud_rate(m, rate) == 0 && rate == 31250;
         }},
        {"custom rate while a listed rate is chosen", [](TComPort &p) { p.SetCustomBaudRate(31250); }, kDCB,
         [](const termios &t, int) { return cfgetospeed(&t) == B9600; }},
        // The pseudo-terminal driver forces 8 data bits.
        {"data bits", [](TComPort &p) { p.SetDataBits(dbSeven); }, kDCB, nullptr},
        {"stop bits", [](TComPort &p) { p.SetStopBits(sbTwoStopBits); }, kDCB,
         [](const termios &t, int) { return (t.c_cflag & CSTOPB) != 0; }},
        {"discard null", [](TComPort &p) { p.SetDiscardNull(true); }, kDCB, nullptr},
        {"event character", [](TComPort &p) { p.SetEventChar('\n'); }, kDCB, nullptr},
        {"parity bits", [](TComPort &p) { p.Parity().SetBits(prOdd); }, kDCB,
         [](const termios &t, int) { return (t.c_cflag & PARODD) != 0; }},
        {"parity check", [](TComPort &p) { p.Parity().SetCheck(true); }, kDCB,
         [](const termios &t, int) { return (t.c_iflag & INPCK) != 0; }},
        {"parity replace", [](TComPort &p) { p.Parity().SetReplace(true); }, kDCB, nullptr},
        {"parity replace character", [](TComPort &p) { p.Parity().SetReplaceChar('?'); }, kDCB, nullptr},
        {"CTS output flow", [](TComPort &p) { p.FlowControl().SetOutCTSFlow(true); }, kDCB,
         [](const termios &t, int) { return (t.c_cflag & CRTSCTS) != 0; }},
        {"DSR output flow", [](TComPort &p) { p.FlowControl().SetOutDSRFlow(true); }, kDCB, nullptr},
        {"DTR control", [](TComPort &p) { p.FlowControl().SetControlDTR(dtrEnable); }, kDCB, nullptr},
        {"RTS handshake", [](TComPort &p) { p.FlowControl().SetControlRTS(rtsHandshake); }, kDCB,
         [](const termios &t, int) { return (t.c_cflag & CRTSCTS) != 0; }},
        {"XON/XOFF output", [](TComPort &p) { p.FlowControl().SetXonXoffOut(true); }, kDCB,
         [](const termios &t, int) { return (t.c_iflag & IXON) != 0; }},
        {"XON/XOFF input", [](TComPort &p) { p.FlowControl().SetXonXoffIn(true); }, kDCB,
         [](const termios &t, int) { return (t.c_iflag & IXOFF) != 0; }},
        {"DSR sensitivity", [](TComPort &p) { p.FlowControl().SetDSRSensitivity(true); }, kDCB, nullptr},
        {"transmit on XOFF", [](TComPort &p) { p.FlowControl().SetTxContinueOnXoff(true); }, kDCB, nullptr},
        {"XON character", [](TComPort &p) { p.FlowControl().SetXonChar('A'); }, kDCB,
         [](const termios &t, int) { return t.c_cc[VSTART] == 'A'; }},
        {"XOFF character", [](TComPort &p) { p.FlowControl().SetXoffChar('B'); }, kDCB,
         [](const termios &t, int) { return t.c_cc[VSTOP] == 'B'; }},
        {"software preset", [](TComPort &p) { p.FlowControl().SetFlowControl(fcSoftware); }, kDCB,
         [](const termios &t, int) { return (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF); }},
        {"custom preset applies though it changes nothing",
         [](TComPort &p) { p.FlowControl().SetFlowControl(fcCustom); }, kDCB,
         [](const termios &t, int) { return (t.c_iflag & (IXON | IXOFF)) == 0 && !(t.c_cflag & CRTSCTS); }},
        {"input size", [](TComPort &p) { p.Buffer().SetInputSize(4096); }, kBuffer, nullptr},
        {"output size", [](TComPort &p) { p.Buffer().SetOutputSize(4096); }, kBuffer, nullptr},
        {"read interval", [](TComPort &p) { p.Timeouts().SetReadInterval(10); }, kTimeouts, nullptr},
        {"read multiplier", [](TComPort &p) { p.Timeouts().SetReadTotalM(1); }, kTimeouts, nullptr},
        {"read constant", [](TComPort &p) { p.Timeouts().SetReadTotalC(50); }, kTimeouts, nullptr},
        {"write multiplier", [](TComPort &p) { p.Timeouts().SetWriteTotalM(1); }, kTimeouts, nullptr},
        {"write constant", [](TComPort &p) { p.Timeouts().SetWriteTotalC(50); }, kTimeouts, nullptr},
        {"whole parity group",
         [](TComPort &p) {
             // A fresh group with only the bits changed; SetParity takes the whole group and
             // applies the DCB once, and space parity shows as CMSPAR set with PARODD clear.
             TComParity g;
             g.SetBits(prSpace);
             p.SetParity(g);
         },
         kDCB, [](const termios &t, int) { return (t.c_cflag & (PARODD | CMSPAR)) == CMSPAR; }},
        {"whole flow-control group",
         [](TComPort &p) {
             // The hardware preset in a standalone group; copying it into the port must turn on
             // CRTSCTS with a single DCB apply.
             TComFlowControl g;
             g.SetFlowControl(fcHardware);
             p.SetFlowControl(g);
         },
         kDCB, [](const termios &t, int) { return (t.c_cflag & CRTSCTS) != 0; }},
        {"whole buffer group", [](TComPort &p) { p.SetBuffer(TComBuffer()); }, kBuffer, nullptr},
        {"whole time-out group", [](TComPort &p) { p.SetTimeouts(TComTimeouts()); }, kTimeouts, nullptr},
        // Unchanged values apply nothing.
        {"same baud rate", [](TComPort &p) { p.SetBaudRate(br9600); }, kNothing, nullptr},
        {"XON character 17 again", [](TComPort &p) { p.FlowControl().SetXonChar(17); }, kNothing, nullptr},
        {"input size 1024 again", [](TComPort &p) { p.Buffer().SetInputSize(1024); }, kNothing, nullptr},
        {"same read interval", [](TComPort &p) { p.Timeouts().SetReadInterval(-1); }, kNothing, nullptr},
        {"same parity bits", [](TComPort &p) { p.Parity().SetBits(prNone); }, kNothing, nullptr},
    };
    // A new port for every case, so no case inherits another's changes; the "again" cases rely on
    // the defaults they repeat (br9600, XON 17, input size 1024, read interval -1, no parity).
    for (const auto &c : cases) {
        CountingPort port;
        port.SetPort(device_);
        port.SetEvents({});
        port.Open();
        port.reset();
        // Runs while the port is open, which is when a changed value must reach the device.
        c.set(port);
        EXPECT_EQ(port.dcb, c.applies.dcb) << c.what;
        EXPECT_EQ(port.buffer, c.applies.buffer) << c.what;
        EXPECT_EQ(port.timeouts, c.applies.timeouts) << c.what;
        // A null check means the pseudo-terminal cannot show this setting, so only the apply
        // counts are tested.
        if (c.seen) {
            termios t {};
            ASSERT_EQ(tcgetattr(master_, &t), 0);
            EXPECT_TRUE(c.seen(t, master_)) << c.what;
        }
        // Closed before the next case opens the same device again.
        port.Close();
    }
}

// XON/XOFF input is turned on before Open, so the preset has something to clear; switching to
// hardware changes several fields yet applies the DCB only once.
TEST_F(SetterTest, HardwarePresetOnAnOpenPortClearsXonXoffAndAppliesOnce)
{
    CountingPort port;
    port.SetPort(device_);
    port.SetEvents({});
    port.FlowControl().SetXonXoffIn(true);
    port.Open();
    port.reset();
    port.FlowControl().SetFlowControl(fcHardware);
    EXPECT_EQ(port.dcb, 1);
    // The preset both clears software flow and sets RTS handshake with CTS output flow in the
    // port's own group.
    EXPECT_FALSE(port.FlowControl().XonXoffIn());
    EXPECT_EQ(port.FlowControl().ControlRTS(), rtsHandshake);
    EXPECT_TRUE(port.FlowControl().OutCTSFlow());
    termios t {};
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    // The far end confirms that hardware flow is on and the cleared XOFF input flow is off.
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & IXOFF);
}

// AssignTo copies every value of a standalone group into the port's group without calling any
// apply method, unlike the port's SetParity-style setters.
TEST_F(SetterTest, AssigningAGroupCopiesValuesWithoutReapplyingTheDestination)
{
    CountingPort port;
    port.SetPort(device_);
    port.SetEvents({});
    port.Open();
    port.reset();

    TComParity parity;
    parity.SetBits(prEven);
    parity.SetCheck(true);
    parity.SetReplace(true);
    parity.SetReplaceChar('*');
    // Four parity fields change at once; each is read back below to show that all were copied.
    parity.AssignTo(port.Parity());
    EXPECT_EQ(port.Parity().Bits(), prEven);
    EXPECT_TRUE(port.Parity().Check());
    EXPECT_TRUE(port.Parity().Replace());
    EXPECT_EQ(port.Parity().ReplaceChar(), '*');

    TComFlowControl flow;
    flow.SetControlDTR(dtrHandshake);
    flow.SetXoffChar('Z');
    flow.AssignTo(port.FlowControl());
    EXPECT_EQ(port.FlowControl().ControlDTR(), dtrHandshake);
    EXPECT_EQ(port.FlowControl().XoffChar(), 'Z');

    TComTimeouts timeouts;
    timeouts.SetWriteTotalC(7);
    timeouts.AssignTo(port.Timeouts());
    EXPECT_EQ(port.Timeouts().WriteTotalConstant(), 7);

    TComBuffer buffer;
    buffer.SetOutputSize(512);
    buffer.AssignTo(port.Buffer());
    EXPECT_EQ(port.Buffer().OutputSize(), 512);

    // Four groups were copied, and together they caused no apply of any kind.
    EXPECT_EQ(port.dcb + port.buffer + port.timeouts, 0);
    // The copied group still belongs to its port: its next change applies.
    port.Parity().SetBits(prOdd);
    // After the copy, the group is still tied to the open port, so a single later change applies
    // the DCB once.
    EXPECT_EQ(port.dcb, 1);
}

// FreeNotification registers a watcher; when the watched component is deleted, the watcher's
// Notification receives opRemove with that component's pointer.
TEST(ComponentNotices, AComponentIsToldWhenOneItRefersToGoesAway)
{
    struct Watcher : TComponent {
        Watcher() : TComponent(nullptr) {}
        std::vector<TComponent *> gone;
        void Notification(TComponent *c, TOperation op) override
        {
            if (op == opRemove)
                gone.push_back(c);
        }
    };
    Watcher watcher;
    auto *port = new TComPort;
    port->FreeNotification(&watcher);
    // Kept only so it can be compared with what the watcher received; it is never dereferenced
    // after the delete.
    TComponent *was = port;
    delete port;
    // Exactly one notice per deleted component, not one per registration path.
    ASSERT_EQ(watcher.gone.size(), 1u);
    EXPECT_EQ(watcher.gone[0], was);

    // Withdrawn interest, or a watcher that went first, hears nothing and leaves nothing dangling.
    TComPort other;
    other.FreeNotification(&watcher);
    // Registering and then withdrawing leaves the watcher off the list, so it hears nothing from
    // other.
    other.RemoveFreeNotification(&watcher);
    {
        // Registered with other and destroyed at the closing brace while other lives on; the test
        // expects other to drop it then, so that destroying other later touches no dead watcher.
        Watcher brief;
        other.FreeNotification(&brief);
    }
    // Clears the notice from the deleted port, so only notices caused by other count below.
    watcher.gone.clear();
    other.SetName("ComPort1");
    EXPECT_EQ(other.Name(), "ComPort1");
    // Locals are destroyed in reverse order, so other goes before watcher; with interest
    // withdrawn, neither renaming nor that destruction may reach watcher.
    EXPECT_TRUE(watcher.gone.empty());
}
