// Event thread and delivery: which thread runs the handlers, in which order, and that closing
// never waits forever.
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>

#include "pty_fixture.h"
#include "serial/serial_port.h"

namespace {

using EventTest = PtyTest;

// Exposes one batch's delivery and records the handlers in the order they ran.
class RecordingPort : public TComPort {
public:
    using TComPort::DoEvents;
    using TComPort::WindowMethod;
    std::vector<std::string> log;

protected:
    void DoRxChar(int32_t) override { log.push_back("rx-char"); }
    void DoTxEmpty() override { log.push_back("tx-empty"); }
    void DoBreak() override { log.push_back("break"); }
    void DoRing() override { log.push_back("ring"); }
    void DoCTSChange(bool) override { log.push_back("cts"); }
    void DoDSRChange(bool) override { log.push_back("dsr"); }
    void DoRxFlag() override { log.push_back("rx-flag"); }
    void DoRLSDChange(bool) override { log.push_back("rlsd"); }
    void DoRx80Full() override { log.push_back("rx-80-full"); }
};

double cpu_seconds()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST_F(EventTest, BatchIsDeliveredInTheFixedOrder)
{
    RecordingPort port;
    port.SetPort(device_);
    port.SetEvents({});
    port.Open();
    port.log.clear();   // the line states reported at open
    send("x");
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 1; }));   // the byte may take a while under load
    port.DoEvents(kAllComEvents);
    const std::vector<std::string> expected = {"rx-char", "tx-empty", "break", "ring",     "cts",
                                               "dsr",     "rx-flag",  "rlsd",  "rx-80-full"};
    EXPECT_EQ(port.log, expected);

    // The window-message codes reach the same handlers, and nothing once the port is closed.
    port.log.clear();
    for (int32_t code : {32, 256, 1024})
        port.WindowMethod(code);
    EXPECT_EQ(port.log, (std::vector<std::string>{"rlsd", "ring", "rx-80-full"}));
    // A code that is not one event's reaches no handler.
    port.log.clear();
    for (int32_t code : {0, 3, 512, 2048, -1})
        port.WindowMethod(code);
    EXPECT_TRUE(port.log.empty());
    port.Close();
    port.log.clear();
    port.WindowMethod(32);
    EXPECT_TRUE(port.log.empty());
}

TEST_F(EventTest, ReceivedBytesReachTheHandlerOnTheMainThreadWithTheQueuedCount)
{
    for (TSyncMethod sync : {smThreadSync, smWindowSync}) {
        TComPort port;
        port.SetPort(device_);
        port.SetSyncMethod(sync);
        std::thread::id handler_thread;
        std::string got;
        port.OnRxChar = [&](TObject *sender, int32_t count) {
            EXPECT_EQ(sender, &port);
            handler_thread = std::this_thread::get_id();
            std::string buf(size_t(count), '\0');
            got.append(buf.data(), size_t(port.Read(buf.data(), count)));
        };
        port.Open();
        send("$GPRMC");
        EXPECT_TRUE(drain_until([&] { return got.size() >= 6; })) << "sync " << sync;
        EXPECT_EQ(got, "$GPRMC");
        EXPECT_EQ(handler_thread, std::this_thread::get_id());
        port.Close();
    }
}

TEST_F(EventTest, WithoutSynchronisationHandlersRunInTheEventThread)
{
    TComPort port;
    port.SetPort(device_);
    port.SetSyncMethod(smNone);
    std::atomic<bool> other_thread{false}, seen{false};
    const auto main_id = std::this_thread::get_id();
    port.OnRxChar = [&](TObject *, int32_t count) {
        other_thread = std::this_thread::get_id() != main_id;
        std::vector<char> buf(static_cast<size_t>(count));
        port.Read(buf.data(), count);
        seen = true;
    };
    port.Open();
    send("abc");
    EXPECT_TRUE(wait_until([&] { return seen.load(); }));
    EXPECT_TRUE(other_thread);
    port.Close();
}

TEST_F(EventTest, UnreadBytesDoNotMakeTheThreadSpinAndNewBytesReportAgain)
{
    TComPort port;
    port.SetPort(device_);
    std::vector<int32_t> counts;
    port.OnRxChar = [&](TObject *, int32_t count) { counts.push_back(count); };   // reads nothing
    port.Open();
    send("abc");
    // A busy machine may hand the three bytes over in more than one batch; wait for all of them.
    ASSERT_TRUE(drain_until([&] { return !counts.empty() && counts.back() == 3; }));
    size_t reports = counts.size();
    double cpu0 = cpu_seconds();
    drain_until([] { return false; }, 300);   // a stretch to measure the event thread's time over
    EXPECT_LT(cpu_seconds() - cpu0, 0.15) << "the event thread spins on unread bytes";
    // A later event of the thread's own: the batch that tells of a drained write would carry the
    // unread bytes again if they woke the thread without new ones.
    bool tx_empty = false;
    port.OnTxEmpty = [&](TObject *) { tx_empty = true; };
    EXPECT_EQ(port.Write("Q", 1), 1);
    EXPECT_EQ(receive(1), "Q");
    ASSERT_TRUE(drain_until([&] { return tx_empty; }));
    EXPECT_EQ(counts.size(), reports) << "reported again without new bytes";
    send("de");
    ASSERT_TRUE(drain_until([&] { return counts.size() >= 2; }));
    EXPECT_EQ(counts.back(), 5);   // the queued count, old bytes included
    port.Close();
}

TEST_F(EventTest, LinksWithRxBufGetTheBytesReadOnceAndRxCharDoesNotFire)
{
    TComPort port;
    port.SetPort(device_);
    TComLink a, b;
    std::string got_a, got_b, got_port;
    int rx_char = 0;
    a.OnRxBuf = [&](TObject *, const void *buf, int32_t n) { got_a.append(static_cast<const char *>(buf), size_t(n)); };
    b.OnRxBuf = [&](TObject *, const void *buf, int32_t n) { got_b.append(static_cast<const char *>(buf), size_t(n)); };
    port.OnRxBuf = [&](TObject *, const void *buf, int32_t n) {
        got_port.append(static_cast<const char *>(buf), size_t(n));
    };
    port.OnRxChar = [&](TObject *, int32_t) { rx_char++; };
    port.RegisterLink(&a);
    port.RegisterLink(&b);
    EXPECT_FALSE(port.TriggersOnRxChar());
    ASSERT_EQ(code_of([&] { port.SetTriggersOnRxChar(true); }), 22);
    try {
        port.RegisterLink(&a);
        FAIL();
    } catch (const EComPort &e) {
        EXPECT_EQ(e.ErrorCode(), 18);
        EXPECT_STREQ(e.what(), "Link (un)registration failed");
    }
    port.Open();
    send("hello");
    ASSERT_TRUE(drain_until([&] { return got_b.size() >= 5; }));
    EXPECT_EQ(got_a, "hello");
    EXPECT_EQ(got_b, "hello");
    EXPECT_EQ(got_port, "hello");
    EXPECT_EQ(rx_char, 0);
    port.Close();
    port.UnRegisterLink(&a);
    port.UnRegisterLink(&b);
    EXPECT_THROW(port.UnRegisterLink(&b), EComPort);
    EXPECT_TRUE(port.TriggersOnRxChar());
}

TEST_F(EventTest, WithoutTriggersOnRxCharThePortReadsAndFiresRxBuf)
{
    TComPort port;
    port.SetPort(device_);
    port.SetTriggersOnRxChar(false);
    std::string got;
    int rx_char = 0;
    port.OnRxBuf = [&](TObject *, const void *buf, int32_t n) { got.append(static_cast<const char *>(buf), size_t(n)); };
    port.OnRxChar = [&](TObject *, int32_t) { rx_char++; };
    port.Open();
    send("xyz");
    ASSERT_TRUE(drain_until([&] { return got.size() >= 3; }));
    EXPECT_EQ(got, "xyz");
    EXPECT_EQ(rx_char, 0);
}

TEST_F(EventTest, TransmitEmptyFollowsAWrite)
{
    TComLink link;   // outlives the port that refers to it
    TComPort port;
    port.SetPort(device_);
    std::vector<std::string> log;
    link.OnTx = [&](TObject *, bool on) { log.push_back(on ? "tx on" : "tx off"); };
    link.OnTxBuf = [&](TObject *, const void *buf, int32_t n) {
        log.push_back("tx buf " + std::string(static_cast<const char *>(buf), size_t(n)));
    };
    link.OnTxEmpty = [&](TObject *) { log.push_back("link tx empty"); };
    port.OnTxEmpty = [&](TObject *) { log.push_back("tx empty"); };
    port.RegisterLink(&link);
    port.Open();
    EXPECT_EQ(port.Write("Q", 1), 1);
    EXPECT_EQ(receive(1), "Q");
    ASSERT_TRUE(drain_until([&] { return log.size() >= 5; }));
    const std::vector<std::string> expected = {"tx on", "tx buf Q", "tx off", "link tx empty", "tx empty"};
    EXPECT_EQ(log, expected);
}

TEST_F(EventTest, CloseWhileTheThreadWaitsForTheMainThreadReturns)
{
    ReportCatcher dispatcher;   // its wakes tell when the event thread has handed over a batch
    TComPort port;
    port.SetPort(device_);
    int rx = 0;
    port.OnRxChar = [&](TObject *, int32_t) { rx++; };
    port.Open();
    send("waiting");
    ASSERT_TRUE(wait_until([&] { return dispatcher.wakes > 0; }));   // the batch now waits for a drain
    auto t0 = std::chrono::steady_clock::now();
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(ComDispatchDrain(), 0) << "a cancelled batch still ran";
    EXPECT_EQ(rx, 0);
}

TEST_F(EventTest, HandlerMayCloseItsOwnPort)
{
    for (TSyncMethod sync : {smThreadSync, smWindowSync}) {
        TComPort port;
        port.SetPort(device_);
        port.SetSyncMethod(sync);
        int rx = 0;
        port.OnRxChar = [&](TObject *, int32_t) {
            rx++;
            port.Close();
        };
        port.Open();
        send("bye");
        ASSERT_TRUE(drain_until([&] { return !port.Connected(); })) << "sync " << sync;
        EXPECT_EQ(rx, 1);
    }
}

TEST_F(EventTest, CloseDuringAFloodOfDataReturnsPromptly)
{
    for (TSyncMethod sync : {smThreadSync, smWindowSync, smNone}) {
        TComPort port;
        port.SetPort(device_);
        port.SetSyncMethod(sync);
        std::atomic<long> bytes{0};
        port.OnRxChar = [&](TObject *, int32_t count) {
            std::vector<char> buf(static_cast<size_t>(count));
            bytes += port.Read(buf.data(), count);
        };
        port.Open();
        std::atomic<bool> stop{false};
        int far = master_;
        fcntl(far, F_SETFL, fcntl(far, F_GETFL) | O_NONBLOCK);
        std::thread flood([&] {
            std::string chunk(512, 'F');
            while (!stop) {
                struct pollfd p {far, POLLOUT, 0};
                if (::poll(&p, 1, 5) == 1) {
                    ssize_t w = ::write(far, chunk.data(), chunk.size());
                    (void)w;   // a full queue just waits for the next round
                }
            }
        });
        drain_until([&] { return bytes > 20000; });
        auto t0 = std::chrono::steady_clock::now();
        port.Close();
        auto took = std::chrono::steady_clock::now() - t0;
        stop = true;
        flood.join();
        EXPECT_GT(bytes, 0) << "sync " << sync;
        EXPECT_LT(took, std::chrono::seconds(1)) << "sync " << sync;
        EXPECT_FALSE(port.Connected());
        tcflush(slave_, TCIOFLUSH);   // the next round starts without the old flood
    }
}

TEST_F(EventTest, HangUpOfTheFarSideReportsTheLostConnectionOnceAndCloseStillWorks)
{
    TComPort port;
    port.SetPort(device_);
    ::close(slave_);   // only the port holds the device now
    slave_ = -1;
    std::vector<std::string> log;
    port.OnRLSDChange = [&](TObject *, bool on) { log.push_back(on ? "rlsd on" : "rlsd off"); };
    port.OnError = [&](TObject *, TComErrors e) { log.push_back(e.Contains(ceIO) ? "error io" : "error"); };
    port.Open();
    log.clear();
    close_far_end();
    ASSERT_TRUE(drain_until([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"error io", "rlsd off"}));
    double cpu0 = cpu_seconds();
    drain_until([] { return false; }, 300);   // a stretch to measure the event thread's time over
    EXPECT_EQ(log.size(), 2u);
    EXPECT_LT(cpu_seconds() - cpu0, 0.15) << "spinning after the hang-up";
    EXPECT_TRUE(port.Connected());
    EXPECT_NO_THROW(port.Close());
    EXPECT_FALSE(port.Connected());
}

TEST(HangUp, ReceivedBytesStillQueuedWhenTheFarSideGoesReportOnlyTheLostConnection)
{
    struct Case {
        TSyncMethod sync;
        bool in_handler;   // the far side goes while the handler runs, before it reads
    };
    const Case cases[] = {{smThreadSync, false}, {smWindowSync, false}, {smThreadSync, true}, {smWindowSync, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << (c.in_handler ? ", in the handler" : ""));
        Receiver receiver;
        ASSERT_GE(receiver.far, 0) << "no pseudo-terminal";
        ReportCatcher dispatcher;   // its wakes tell when the event thread has handed over a batch
        TComPort port;
        port.SetPort(receiver.device);
        port.SetSyncMethod(c.sync);
        std::vector<std::string> log;
        port.OnRxChar = [&](TObject *, int32_t count) {   // reads as the simulator's handler does
            if (c.in_handler)
                receiver.unplug();
            char buf[64];
            port.Read(buf, std::min<int32_t>(count, int32_t(sizeof buf)));
            log.push_back("rx");
        };
        port.OnRLSDChange = [&](TObject *, bool on) { log.push_back(on ? "rlsd on" : "rlsd off"); };
        port.OnError = [&](TObject *, TComErrors e) { log.push_back(e.Contains(ceIO) ? "error io" : "error"); };
        port.Open();
        log.clear();
        ASSERT_EQ(::write(receiver.far, "abc", 3), 3);
        if (!c.in_handler) {
            // The bytes are announced and wait for the main thread when the far side goes.
            ASSERT_TRUE(wait_until([&] { return dispatcher.wakes > 0; }));
            receiver.unplug();
        }
        ASSERT_TRUE(drain_until([&] { return !log.empty() && log.back() == "rlsd off"; }));
        EXPECT_EQ(log, (std::vector<std::string>{"error io", "rlsd off"}));
        EXPECT_EQ(dispatcher.reports, std::vector<std::string>{});
        EXPECT_NO_THROW(port.Close());
        ComDispatchDrain();
    }
}

// A count the device refuses (EINVAL) is no lost device: the receive event's own count is the
// caller's error and the port goes on, reading the bytes at their next arrival.
TEST_F(EventTest, ReadCountOrWaitThatFailsWithoutAHangUpReportsTheLostConnectionOnceAndARefusedCountDoesNot)
{
    struct Case {
        SerialCall call;
        TSyncMethod sync;
        long failing_calls;   // -1: every call
        bool rx80;            // the port asks for the 80 % event: the event thread counts the input itself
        int err = EIO;
    };
    const Case cases[] = {
        {SerialCall::Read, smThreadSync, -1, true},
        {SerialCall::Read, smWindowSync, -1, true},
        {SerialCall::Read, smNone, -1, true},
        {SerialCall::Read, smThreadSync, 1, true},
        {SerialCall::Read, smWindowSync, 1, true},
        {SerialCall::Read, smNone, 1, true},
        {SerialCall::InputCount, smThreadSync, 1, true},
        {SerialCall::InputCount, smThreadSync, 1, false},
        {SerialCall::InputCount, smWindowSync, 1, false},
        {SerialCall::InputCount, smNone, 1, false},
        {SerialCall::InputCount, smThreadSync, -1, false},
        {SerialCall::InputCount, smThreadSync, 1, false, EINVAL},
        {SerialCall::Wait, smThreadSync, 1, true},
        {SerialCall::Wait, smWindowSync, 1, true},
        {SerialCall::Wait, smNone, 1, true},
    };
    auto reset = [] {
        for (SerialCall call : {SerialCall::Read, SerialCall::InputCount, SerialCall::Wait})
            serial_fail_calls(call, 0, 0);
    };
    struct Restore {
        std::function<void()> reset;
        ~Restore() { reset(); }
    } restore{reset};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "failing call " << int(c.call) << " with " << c.err << ", sync " << c.sync
                                        << ", failing " << c.failing_calls
                                        << (c.rx80 ? "" : ", without the 80 % event"));
        ReportCatcher catcher;
        std::mutex lock;   // without synchronisation the handlers run in the event thread
        std::vector<std::string> log;
        TComPort port;   // after the log: closing it at the end still reports the line states
        port.SetPort(device_);
        port.SetSyncMethod(c.sync);
        if (!c.rx80) {
            TComEvents events = kAllComEvents;
            events.Exclude(evRx80Full);
            port.SetEvents(events);
        }
        auto note = [&](const std::string &what) {
            std::lock_guard hold(lock);
            log.push_back(what);
        };
        auto logged = [&] {
            std::lock_guard hold(lock);
            return log;
        };
        port.OnRxChar = [&](TObject *, int32_t count) {   // reads as the simulator's handler does
            note("rx");
            char buf[64];
            port.Read(buf, std::min<int32_t>(count, int32_t(sizeof buf)));
            note("read");
        };
        port.OnRLSDChange = [&](TObject *, bool on) { note(on ? "rlsd on" : "rlsd off"); };
        port.OnError = [&](TObject *, TComErrors e) { note(e.Contains(ceIO) ? "error io" : "error"); };
        port.Open();
        {
            std::lock_guard hold(lock);
            log.clear();   // the line states at open
        }
        serial_fail_calls(c.call, c.err, c.failing_calls);
        send("abc");
        if (c.err == EINVAL) {
            // The receive event's count is refused: the caller's error, and the bytes wait for the next arrival.
            ASSERT_TRUE(drain_until([&] { return !catcher.reports.empty(); }));
            send("d");
            ASSERT_TRUE(drain_until([&] { return logged().size() >= 2; }));
            EXPECT_EQ(logged(), (std::vector<std::string>{"rx", "read"}));
            EXPECT_EQ(catcher.reports, std::vector<std::string>{EComPort(CE_CLEAR_COMM, EINVAL).what()});
            EXPECT_FALSE(port.LastErrors().Contains(ceIO));
        } else {
            // A failed read is found by the receive event's handler; a failed count or wait before it.
            std::vector<std::string> expected = {"error io", "rlsd off"};
            if (c.call == SerialCall::Read)
                expected.insert(expected.begin(), "rx");
            ASSERT_TRUE(drain_until([&] { return logged().size() >= expected.size(); }));
            double cpu0 = cpu_seconds();
            drain_until([] { return false; }, 200);   // a stretch to measure the event thread's time over
            EXPECT_LT(cpu_seconds() - cpu0, 0.15) << "spinning after the failed call";
            EXPECT_EQ(logged(), expected);
            EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        }
        reset();
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(port.Close());
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        ComDispatchDrain();
        tcflush(slave_, TCIOFLUSH);
    }
}

TEST_F(EventTest, WaitForEventTimesOutWithAnEmptySetAndRefusesWhileTheThreadRuns)
{
    TComPort port;
    port.SetPort(device_);
    port.SetEvents({});
    port.Open();
    TComEvents ev = {evRxChar, evCTS};
    auto t0 = std::chrono::steady_clock::now();
    port.WaitForEvent(ev, -1, 100);
    EXPECT_TRUE(ev.Empty());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
    port.Close();

    port.SetEvents(kAllComEvents);
    port.Open();
    EXPECT_EQ(code_of([&] { port.WaitForEvent(ev, -1, 100); }), 20);
}

TEST(ComEventMask, EventsMapToTheDeviceMaskAndBack)
{
    EXPECT_EQ(ComEventsToMask({evRxChar}), 0x0001u);
    EXPECT_EQ(ComEventsToMask({evRxFlag, evRing}), 0x0102u);
    EXPECT_EQ(ComEventsToMask(kAllComEvents), 0x05FFu);
    EXPECT_EQ(MaskToComEvents(0x05FF | 0x0200), kAllComEvents);   // unknown bits dropped
    EXPECT_EQ(MaskToComEvents(0x0080), TComEvents{evError});
}
