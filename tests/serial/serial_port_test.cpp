// Opening, line settings and bytes through a pseudo-terminal.
#include <termios.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include "pty_fixture.h"
#include "serial/posix_serial.h"
#include "serial/serial_port.h"

namespace {

using PortTest = PtyTest;

// Reads the control flags from master_, the side the port under test does not hold, to see what
// the port applied. If tcgetattr fails the zeroed struct gives 0.
tcflag_t far_cflag(int master)
{
    struct termios t {};
    tcgetattr(master, &t);
    return t.c_cflag;
}

} // namespace

// COMn maps to /dev/ttyS(n-1) regardless of case, so COM1 gives ttyS0 and com12 gives ttyS11.
// Absolute paths are kept, and other names get /dev/ in front.
TEST(SerialDevicePath, ComNamesMapToTtySAndAbsolutePathsStay)
{
    EXPECT_EQ(serial_device_path("COM1"), "/dev/ttyS0");
    EXPECT_EQ(serial_device_path("com12"), "/dev/ttyS11");
    EXPECT_EQ(serial_device_path("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(serial_device_path("ttyUSB0"), "/dev/ttyUSB0");
}

// A port that was never opened reports these values and is not connected.
TEST(ComPortDefaults, NewPortHasTheFormDefaultsAndOpensNothing)
{
    TComPort port;
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.BaudRate(), br9600);
    EXPECT_EQ(port.CustomBaudRate(), 9600);
    EXPECT_EQ(port.Port(), "COM1");
    EXPECT_EQ(port.StopBits(), sbOneStopBit);
    EXPECT_EQ(port.DataBits(), dbEight);
    EXPECT_EQ(port.Events(), kAllComEvents);
    // The test shows the input size default is 1024.
    EXPECT_EQ(port.Buffer().InputSize(), 1024);
    EXPECT_EQ(port.Timeouts().ReadInterval(), -1);
    EXPECT_EQ(port.Timeouts().WriteTotalMultiplier(), 100);
    EXPECT_EQ(port.Timeouts().WriteTotalConstant(), 1000);
    EXPECT_EQ(port.FlowControl().XonChar(), 17);
    EXPECT_EQ(port.FlowControl().XoffChar(), 19);
    EXPECT_EQ(port.FlowControl().FlowControl(), fcNone);
    EXPECT_EQ(port.Parity().Bits(), prNone);
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    EXPECT_EQ(port.StoredProps(), TStoredProps{spBasic});
    EXPECT_TRUE(port.TriggersOnRxChar());
}

// At each rate the far side must see raw 8N1: eight bits, no parity, one stop bit, no hardware
// flow, receiver on and modem lines ignored. Line editing, echo, signals, software flow, CR
// translation and output processing must all be off.
TEST_F(PortTest, OpensAtTheHostRatesAndTheFarSideReadsThemBack)
{
    struct Case {
        TBaudRate rate;
        speed_t expected;
    };
    for (Case c : {Case{br19200, B19200}, Case{br9600, B9600}}) {
        TComPort port;
        port.SetPort(device_);
        port.SetBaudRate(c.rate);
        port.Open();
        struct termios t {};
        ASSERT_EQ(tcgetattr(master_, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.expected) << BaudRateToStr(c.rate);
        // CSIZE masks the data-bit field, so the comparison is with CS8 alone.
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
        EXPECT_TRUE(t.c_cflag & CREAD);
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
        EXPECT_FALSE(t.c_oflag & OPOST);
        port.Close();
    }
}

TEST_F(PortTest, LineSettingsReachTheDevice)
{
    struct Case {
        const char *what;
        std::function<void(TComPort &)> set;
        tcflag_t mask, expected;
    };
    // The pseudo-terminal driver forces 8 data bits and clears the parity-enable bit of whatever
    // it is given; the parity kind and the rest stay readable.
    const Case cases[] = {
        {"odd parity", [](TComPort &p) { p.Parity().SetBits(prOdd); }, PARODD | CMSPAR, PARODD},
        {"even parity", [](TComPort &p) { p.Parity().SetBits(prEven); }, PARODD | CMSPAR, 0},
        {"mark parity", [](TComPort &p) { p.Parity().SetBits(prMark); }, PARODD | CMSPAR, PARODD | CMSPAR},
        {"space parity", [](TComPort &p) { p.Parity().SetBits(prSpace); }, PARODD | CMSPAR, CMSPAR},
        {"two stop bits", [](TComPort &p) { p.SetStopBits(sbTwoStopBits); }, CSTOPB, CSTOPB},
        {"hardware flow", [](TComPort &p) { p.FlowControl().SetFlowControl(fcHardware); }, CRTSCTS, CRTSCTS},
    };
    // Each case opens a fresh default port, so only the one setting under test differs.
    for (const auto &c : cases) {
        TComPort port;
        port.SetPort(device_);
        port.Open();
        c.set(port);   // applied to the open device at once
        EXPECT_EQ(far_cflag(master_) & c.mask, c.expected) << c.what;
        port.Close();
    }
    // Software flow is set before Open here, so it is applied at open time rather than by a
    // setter.
    TComPort port;
    port.SetPort(device_);
    port.FlowControl().SetFlowControl(fcSoftware);
    port.FlowControl().SetXonChar('A');
    port.Open();
    struct termios t {};
    tcgetattr(master_, &t);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    EXPECT_EQ(t.c_cc[VSTART], 'A');
    // The stop character keeps its default of 19 while the start character takes 'A'.
    EXPECT_EQ(t.c_cc[VSTOP], 19);
}

// A custom rate of 31250 and the br14400 choice are both read back from master_ as the exact rate,
// through serial_get_baud_rate.
TEST_F(PortTest, CustomRateIsSetThroughTheKernelsArbitraryRate)
{
    TComPort port;
    port.SetPort(device_);
    port.SetBaudRate(brCustom);
    port.SetCustomBaudRate(31250);
    port.Open();
    uint32_t rate = 0;
    ASSERT_EQ(serial_get_baud_rate(master_, rate), 0);
    EXPECT_EQ(rate, 31250u);
    port.SetBaudRate(br14400);   // not a classic rate either
    ASSERT_EQ(serial_get_baud_rate(master_, rate), 0);
    EXPECT_EQ(rate, 14400u);
}

TEST_F(PortTest, SettingsLinuxCannotApplyAreAcceptedAndNamed)
{
    TComPort port;
    port.SetPort(device_);
    port.SetStopBits(sbOne5StopBits);
    port.SetDiscardNull(true);
    port.FlowControl().SetOutDSRFlow(true);
    port.Open();
    EXPECT_TRUE(port.Connected());
    // 1.5 stop bits is applied as two.
    EXPECT_TRUE(far_cflag(master_) & CSTOPB);
    std::string all;
    for (const auto &s : port.NotApplied())
        all += s + ";";
    EXPECT_NE(all.find("1.5 stop bits"), std::string::npos) << all;
    EXPECT_NE(all.find("null stripping"), std::string::npos) << all;
    EXPECT_NE(all.find("DSR output flow"), std::string::npos) << all;
    EXPECT_NE(all.find("driver queue sizes"), std::string::npos) << all;
}

// With no events there is no event thread to take the incoming bytes, so Read gets them directly.
// All 256 byte values must pass unchanged in both directions, which raw mode makes possible.
TEST_F(PortTest, EveryByteValuePassesUnchangedBothWays)
{
    TComPort port;
    port.SetPort(device_);
    // An empty event set means no event thread runs.
    port.SetEvents({});
    port.Open();
    std::string all;
    for (int i = 0; i < 256; i++)
        all.push_back(char(i));

    EXPECT_EQ(port.Write(all.data(), 256), 256);
    EXPECT_EQ(receive(256), all);

    send(all);
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Read may return fewer bytes than asked, so the loop asks only for what is still missing
    // until all 256 arrive or two seconds pass.
    while (got.size() < 256 && std::chrono::steady_clock::now() < end) {
        char buf[256];
        got.append(buf, size_t(port.Read(buf, int32_t(256 - got.size()))));
    }
    EXPECT_EQ(got, all);
}

// Opening a missing device throws EComPort with code 1, the OS error ENOENT, and a message ending
// with that number. OnBeforeOpen has run but OnAfterOpen has not, and the port stays closed.
TEST_F(PortTest, MissingDeviceRaisesCodeOneWithTheOsError)
{
    TComPort port;
    int before = 0, after = 0;
    port.OnBeforeOpen = [&](TObject *) { before++; };
    port.OnAfterOpen = [&](TObject *) { after++; };
    port.SetPort("/dev/no-such-serial-device");
    try {
        port.Open();
        FAIL() << "opened a missing device";
    } catch (const EComPort &e) {
        EXPECT_EQ(e.ErrorCode(), 1);
        EXPECT_EQ(e.OSErrorCode(), ENOENT);
        // The message text is fixed apart from the number.
        EXPECT_EQ(std::string(e.what()), "Unable to open com port (win error code: " + std::to_string(ENOENT) + ")");
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
}

// A second port opening the same device is refused with code 1 and OS error EBUSY. Once the first
// port closes, the second can open.
TEST_F(PortTest, SecondOpenerIsRefused)
{
    TComPort first, second;
    first.SetPort(device_);
    second.SetPort(device_);
    first.Open();
    int os_error = 0;
    // code_of runs the call and returns the code and OS error of the EComPort it raised.
    ASSERT_EQ(code_of([&] { second.Open(); }, &os_error), 1) << "a second opener got the device";
    EXPECT_EQ(os_error, EBUSY);
    first.Close();
    second.Open();   // free again once the first let go
    EXPECT_TRUE(second.Connected());
}

// Closing a port that is not open, opening one that already is, and closing twice are all ignored.
// The after-open and after-close handlers each fire once.
TEST_F(PortTest, OpenAndCloseTwiceDoNothingTheSecondTime)
{
    TComPort port;
    port.SetPort(device_);
    int opened = 0, closed = 0;
    port.OnAfterOpen = [&](TObject *) { opened++; };
    port.OnAfterClose = [&](TObject *) { closed++; };
    // Close before any Open: nothing to close, so no after-close call.
    port.Close();
    port.Open();
    port.Open();
    port.Close();
    port.Close();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}

// Open runs before-open, then the link's connect handler, then after-open. It then reports the
// carrier state twice, the link before the port each time. Close runs before-close, then the
// link's disconnect handler, then after-close.
TEST_F(PortTest, OpenAndCloseRunTheirStepsInOrder)
{
    TComPort port;
    TComLink link;
    std::vector<std::string> log;
    port.SetPort(device_);
    // A registered link gets connect and carrier calls alongside the port's own handlers.
    port.RegisterLink(&link);
    link.OnConn = [&](TObject *, bool on) { log.push_back(on ? "link conn on" : "link conn off"); };
    link.OnRLSDChange = [&](TObject *, bool on) { log.push_back(on ? "link rlsd on" : "link rlsd off"); };
    port.OnBeforeOpen = [&](TObject *) { log.push_back("before open"); };
    port.OnAfterOpen = [&](TObject *) { log.push_back("after open"); };
    port.OnRLSDChange = [&](TObject *, bool on) { log.push_back(on ? "rlsd on" : "rlsd off"); };
    port.OnBeforeClose = [&](TObject *) { log.push_back("before close"); };
    port.OnAfterClose = [&](TObject *) { log.push_back("after close"); };
    port.Open();
    port.Close();
    // A pseudo-terminal has no carrier line: it reads off.
    const std::vector<std::string> expected = {"before open", "link conn on", "after open",   "link rlsd off",
                                               "rlsd off",    "link rlsd off", "rlsd off",    "before close",
                                               "link conn off", "after close"};
    // The whole sequence is compared, so any change in order fails.
    EXPECT_EQ(log, expected);
}

// When OnBeforeClose throws, the exception leaves Close, the port stays open and OnAfterClose is
// skipped. A later Close, or destroying the port, still closes it; the destructor passes the error
// to the report instead of throwing. Either way the device can be opened again.
TEST_F(PortTest, ACloseWhoseBeforeCloseStepThrowsLeavesThePortOpenAndTheNextCloseOrFreeingItClosesIt)
{
    enum class Next { Close, Free };
    for (Next next : {Next::Close, Next::Free}) {
        SCOPED_TRACE(next == Next::Close ? "closed again" : "freed");
        ReportCatcher catcher;
        auto port = std::make_unique<TComPort>();
        port->SetPort(device_);
        bool failing = true;
        int after_close = 0;
        // Throws only while failing is true, so the second Close in the Close case succeeds.
        port->OnBeforeClose = [&](TObject *) {
            if (failing)
                throw std::runtime_error("before close failed");
        };
        port->OnAfterClose = [&](TObject *) { after_close++; };
        port->Open();
        std::string error;
        try {
            port->Close();
        } catch (const std::exception &e) {
            error = e.what();
        }
        EXPECT_EQ(error, "before close failed");
        EXPECT_TRUE(port->Connected());
        EXPECT_EQ(after_close, 0);
        if (next == Next::Close) {
            failing = false;
            port->Close();
            EXPECT_FALSE(port->Connected());
        } else {
            port.reset();   // freeing cannot raise: the failure goes to the report
            EXPECT_EQ(catcher.reports, std::vector<std::string>{"before close failed"});
        }
        EXPECT_EQ(after_close, 1);
        // A new port can open the device only if the first one released it.
        TComPort again;
        again.SetPort(device_);
        EXPECT_NO_THROW(again.Open()) << "the device is still held";
    }
}

// With no events no thread is started, so WaitForEvent can be called directly and sees the
// incoming bytes. No OnRxChar call is ever queued, yet OnAfterOpen still runs once.
TEST_F(PortTest, NoEventsMeansNoThreadButAfterOpenStillFires)
{
    TComPort port;
    port.SetPort(device_);
    port.SetEvents({});
    int after = 0, rx = 0;
    port.OnAfterOpen = [&](TObject *) { after++; };
    port.OnRxChar = [&](TObject *, int32_t) { rx++; };
    port.Open();
    send("abc");
    TComEvents ev = {evRxChar};
    port.WaitForEvent(ev, -1, kEventMs);   // usable exactly because no thread runs
    EXPECT_EQ(ev, TComEvents{evRxChar});
    ComDispatchDrain();   // the bytes have come, and no thread runs that could have queued them
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(after, 1);
}

// Without an event thread the close clears the queues itself, and a device that is gone has none.
TEST(PortHangUp, WithoutAnEventThreadAPortWhoseFarEndHungUpClosesCleanlyAndOpensAgain)
{
    // Two pseudo-terminals: one to hang up, and one to show the same port opens and reads normally
    // afterwards.
    Receiver gone, next;
    ASSERT_GE(gone.far, 0) << "no pseudo-terminal";
    ASSERT_GE(next.far, 0) << "no pseudo-terminal";
    TComPort port;
    port.SetPort(gone.device);
    port.SetEvents({});
    port.Open();
    // Close after the far end hangs up must not throw; code_of returns 0 when nothing is raised.
    gone.unplug();
    EXPECT_EQ(code_of([&] { port.Close(); }), 0);
    EXPECT_FALSE(port.Connected());
    port.SetPort(next.device);
    port.Open();
    next.send("x");
    TComEvents ev = {evRxChar};
    port.WaitForEvent(ev, -1, kEventMs);
    std::string got;
    port.ReadStr(got, 8);
    EXPECT_EQ(got, "x");
    port.Close();
}

// Settings changed between nested BeginUpdate and EndUpdate calls wait until the count returns to
// zero. After that, an EndUpdate with no matching Begin does nothing.
TEST_F(PortTest, ChangesInsideBeginUpdateApplyOnceAtTheOutermostEnd)
{
    TComPort port;
    port.SetPort(device_);
    port.Open();
    port.BeginUpdate();
    port.BeginUpdate();
    port.SetBaudRate(br19200);
    port.Parity().SetBits(prOdd);
    port.EndUpdate();
    struct termios t {};
    tcgetattr(master_, &t);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600)) << "applied before the outermost EndUpdate";
    port.EndUpdate();
    tcgetattr(master_, &t);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & PARODD);
    port.EndUpdate();   // unbalanced: nothing happens
}

// Changing the port name while open reopens on the new device and fires OnAfterOpen again. Setting
// the same name does not. Written bytes then arrive at the new pseudo-terminal.
TEST_F(PortTest, PortNameChangeReopensOnTheNewDevice)
{
    int m2 = -1, s2 = -1;
    std::string name2;
    ASSERT_TRUE(open_pty(m2, s2, name2)) << "no pseudo-terminal";
    TComPort port;
    int opened = 0;
    port.OnAfterOpen = [&](TObject *) { opened++; };
    port.SetPort(device_);
    port.Open();
    port.SetPort(device_);   // same name: nothing
    EXPECT_EQ(opened, 1);
    // The new name takes effect at once because the port is open.
    port.SetPort(name2);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(port.Connected());
    port.WriteStr("x");
    char c = 0;
    // Waits up to two seconds for the byte on the second pseudo-terminal.
    struct pollfd p {m2, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    ASSERT_EQ(::read(m2, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    port.Close();
    ::close(m2);
    ::close(s2);
}

// While loading, SetConnected(true) is only stored and Connected reports it. Loaded then opens the
// port.
TEST_F(PortTest, ConnectedStoredByTheFormOpensAtLoaded)
{
    TComPort port;
    port.BeginLoading();
    port.SetPort(device_);
    port.SetConnected(true);
    EXPECT_TRUE(port.Connected());   // only stored while loading
    port.Loaded();
    EXPECT_TRUE(port.Connected());

    // With a missing device Loaded does not throw, and the port ends up not connected.
    TComPort missing;
    missing.BeginLoading();
    missing.SetPort("/dev/no-such-serial-device");
    missing.SetConnected(true);
    EXPECT_NO_THROW(missing.Loaded());   // reported, not raised
    EXPECT_FALSE(missing.Connected());
}

// Changing the sync method while open throws code 14, but setting the same value does nothing.
// Once closed, the change is accepted.
TEST_F(PortTest, SyncMethodCannotChangeWhileOpen)
{
    TComPort port;
    port.SetPort(device_);
    port.Open();
    try {
        port.SetSyncMethod(smWindowSync);
        FAIL();
    } catch (const EComPort &e) {
        EXPECT_EQ(e.ErrorCode(), 14);
    }
    port.SetSyncMethod(smThreadSync);   // same value: nothing
    port.Close();
    port.SetSyncMethod(smWindowSync);
    EXPECT_EQ(port.SyncMethod(), smWindowSync);
}

// The option groups store what their setters are given. For the input size, 1025 reads back as
// 1024 and 2001 as 2000.
TEST(ComOptionGroups, SettersStoreChangesAndDeriveThePreset)
{
    TComPort port;
    port.Buffer().SetInputSize(1025);
    EXPECT_EQ(port.Buffer().InputSize(), 1024);
    port.Buffer().SetInputSize(2001);
    EXPECT_EQ(port.Buffer().InputSize(), 2000);

    // The flow-control preset is derived from the single settings. DSR output flow alone still
    // reads fcNone, while an RTS setting outside any preset makes it fcCustom.
    TComFlowControl &fc = port.FlowControl();
    fc.SetOutDSRFlow(true);
    EXPECT_EQ(fc.FlowControl(), fcNone);
    fc.SetControlRTS(rtsEnable);
    EXPECT_EQ(fc.FlowControl(), fcCustom);
    fc.SetXonXoffIn(true);
    fc.SetFlowControl(fcHardware);
    EXPECT_FALSE(fc.XonXoffIn());
    EXPECT_TRUE(fc.OutCTSFlow());
    EXPECT_EQ(fc.ControlRTS(), rtsHandshake);
    EXPECT_TRUE(fc.OutDSRFlow());   // not part of the presets
    EXPECT_EQ(fc.FlowControl(), fcHardware);

    // SetParity copies the kind, the check flag and the replacement character from another group.
    TComParity other;
    other.SetBits(prMark);
    other.SetCheck(true);
    other.SetReplaceChar('?');
    port.SetParity(other);
    EXPECT_EQ(port.Parity().Bits(), prMark);
    EXPECT_TRUE(port.Parity().Check());
    EXPECT_EQ(port.Parity().ReplaceChar(), '?');
}

// Destroying an open port while a batch of events still waits for the main thread must still
// release the device, so a new port can open it.
TEST_F(PortTest, DestroyingAnOpenPortReleasesTheDevice)
{
    {
        ReportCatcher dispatcher;   // its wakes tell when the event thread has handed over a batch
        TComPort port;
        port.SetPort(device_);
        port.Open();
        send("pending");
        ASSERT_TRUE(wait_until([&] { return dispatcher.wakes > 0; }));   // a batch waits for the main thread
    }
    // Fails if the destroyed port still holds the device.
    TComPort again;
    again.SetPort(device_);
    EXPECT_NO_THROW(again.Open());
}
