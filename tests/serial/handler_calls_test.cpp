// The component called from its own handlers, under each sync method: a handler that closes or
// reopens its port, links changed while the port tells its links, an abort with data queued, and
// handlers that throw. Without synchronisation the handlers run in the event thread, so what they
// record is kept behind a lock or in atomics.
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "pty_fixture.h"
#include "serial/serial_port.h"

namespace {

const TSyncMethod kSyncMethods[] = {smThreadSync, smWindowSync, smNone};

using HandlerQueues = PtyTest;

// What the handlers did, in order, from whichever thread they ran on.
class Log {
public:
    void note(const std::string &what)
    {
        std::lock_guard hold(lock_);
        entries_.push_back(what);
    }
    std::vector<std::string> entries() const
    {
        std::lock_guard hold(lock_);
        return entries_;
    }
    size_t count(const std::string &what) const
    {
        std::lock_guard hold(lock_);
        return size_t(std::count(entries_.begin(), entries_.end(), what));
    }
    void clear()
    {
        std::lock_guard hold(lock_);
        entries_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};

// Bytes a handler has read, for the owner to wait on.
class Received {
public:
    void add(const char *bytes, int32_t n)
    {
        std::lock_guard hold(lock_);
        text_.append(bytes, size_t(std::max(n, 0)));
    }
    std::string text() const
    {
        std::lock_guard hold(lock_);
        return text_;
    }

private:
    mutable std::mutex lock_;
    std::string text_;
};

size_t open_descriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        n++;
    return n;
}

// Reads what is queued, as the simulator's receive handler does.
void read_into(TCustomComPort &port, Received &got, int32_t count)
{
    char buf[256];
    int32_t n = port.Read(buf, std::min<int32_t>(count, int32_t(sizeof buf)));
    got.add(buf, n);
}

} // namespace

TEST(HandlerCalls, AHandlerThatClosesOrReopensItsPortDoesSoAndTheEventThreadEndsWithoutTouchingIt)
{
    enum class Way {
        Close,
        SetConnectedFalse,
        CloseInOnErrorAfterHangUp,
        LinkClosesOnArrival,
        LinkClosesWhileThePortReadsForLinks,
        SetPort,
        CloseThenOpen
    };
    struct Case {
        TSyncMethod sync;
        Way way;
        bool owner_frees = false;   // the owner frees the port the moment the handler has returned
    };
    std::vector<Case> cases;
    for (TSyncMethod sync : kSyncMethods) {
        for (Way way : {Way::Close, Way::SetConnectedFalse, Way::CloseInOnErrorAfterHangUp, Way::LinkClosesOnArrival,
                        Way::LinkClosesWhileThePortReadsForLinks, Way::SetPort, Way::CloseThenOpen})
            cases.push_back({sync, way});
        cases.push_back({sync, Way::Close, true});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << ", way " << int(c.way)
                                        << (c.owner_frees ? ", freed by the owner" : ""));
        Receiver first, second;
        ASSERT_GE(first.far, 0) << "no pseudo-terminal";
        ASSERT_GE(second.far, 0) << "no pseudo-terminal";
        ReportCatcher catcher;
        size_t descriptors = open_descriptors();
        Log log;
        Received got;
        std::atomic<int> acted{0};
        std::atomic<bool> returned{false};
        TComLink link, taker;   // outlive the port that refers to them
        link.OnConn = [&](TObject *, bool on) { log.note(on ? "link conn on" : "link conn off"); };
        auto port = std::make_unique<TComPort>();
        TComPort &p = *port;
        p.SetPort(first.device);
        p.SetSyncMethod(c.sync);
        p.RegisterLink(&link);
        if (c.way == Way::LinkClosesWhileThePortReadsForLinks) {
            // A link that takes the bytes: the port reads them itself, and the read's empty queue
            // is what the other link closes the port on.
            taker.OnRxBuf = [&](TObject *, const void *, int32_t) {
                log.note(p.Connected() ? "taker got bytes" : "taker got bytes on the closed port");
            };
            p.RegisterLink(&taker);
        }
        p.OnBeforeClose = [&](TObject *) { log.note("before close"); };
        p.OnAfterClose = [&](TObject *) { log.note("after close"); };
        p.OnAfterOpen = [&](TObject *) { log.note("after open"); };
        auto act = [&] {
            switch (c.way) {
            case Way::Close:
            case Way::CloseInOnErrorAfterHangUp:
            case Way::LinkClosesOnArrival:
            case Way::LinkClosesWhileThePortReadsForLinks: p.Close(); break;
            case Way::SetConnectedFalse: p.SetConnected(false); break;
            case Way::SetPort: p.SetPort(second.device); break;
            case Way::CloseThenOpen:
                p.Close();
                p.Open();
                break;
            }
            log.note(p.Connected() ? "returned connected" : "returned closed");
            returned = true;
        };
        const bool port_acts = c.way != Way::CloseInOnErrorAfterHangUp && c.way != Way::LinkClosesOnArrival &&
                               c.way != Way::LinkClosesWhileThePortReadsForLinks;
        p.OnRxChar = [&](TObject *, int32_t count) {
            if (!p.Connected()) {
                log.note("rx char on the closed port");
                return;
            }
            read_into(p, got, count);
            if (port_acts && acted++ == 0)
                act();
        };
        // Told of an arrival before the port's OnRxChar, and of the queue a read has emptied.
        link.OnRx = [&](TObject *, bool on) {
            const Way closes_here = on ? Way::LinkClosesOnArrival : Way::LinkClosesWhileThePortReadsForLinks;
            if (c.way == closes_here && acted++ == 0)
                act();
        };
        p.OnError = [&](TObject *, TComErrors) {
            if (c.way == Way::CloseInOnErrorAfterHangUp && acted++ == 0)
                act();
        };
        p.Open();
        log.clear();
        if (c.way == Way::CloseInOnErrorAfterHangUp) {
            first.unplug();
            descriptors--;   // the far end's own
        } else {
            first.send("bye");
        }
        ASSERT_TRUE(drain_until([&] { return returned.load(); }));

        const bool reopened = c.way == Way::SetPort || c.way == Way::CloseThenOpen;
        std::vector<std::string> expected = {"before close", "link conn off", "after close"};
        if (reopened)
            expected.insert(expected.end(), {"link conn on", "after open", "returned connected"});
        else
            expected.push_back("returned closed");
        // The owner's thread goes on with the rest of the event as it always did; the event thread
        // leaves the port alone once it is closed under it.
        if (c.way == Way::LinkClosesOnArrival && c.sync != smNone)
            expected.push_back("rx char on the closed port");
        if (c.way == Way::LinkClosesWhileThePortReadsForLinks && c.sync != smNone)
            expected.push_back("taker got bytes on the closed port");
        if (c.owner_frees) {
            port.reset();   // the event thread must not touch the port after its handler returned
        } else {
            EXPECT_EQ(p.Connected(), reopened);
        }
        // Every descriptor of the closed port goes once its event thread has ended.
        if (!reopened) {
            EXPECT_TRUE(wait_until([&] { return open_descriptors() == descriptors; }))
                << open_descriptors() << " descriptors open, " << descriptors << " before";
        }
        EXPECT_EQ(log.entries(), expected);
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        if (c.owner_frees)
            continue;

        if (c.way == Way::LinkClosesWhileThePortReadsForLinks)
            p.UnRegisterLink(&taker);
        // Opened again from the owner's thread where it was closed, the port receives.
        const Receiver &sender = c.way == Way::CloseThenOpen ? first : second;
        if (!reopened) {
            p.SetPort(second.device);
            p.Open();
        }
        const size_t before = got.text().size();
        sender.send("again");
        EXPECT_TRUE(drain_until([&] { return got.text().size() >= before + 5; }));
        EXPECT_EQ(got.text().substr(before), "again");
        p.Close();
        EXPECT_TRUE(wait_until([&] { return open_descriptors() == descriptors; }))
            << open_descriptors() << " descriptors open, " << descriptors << " before";
        ComDispatchDrain();
        p.UnRegisterLink(&link);
    }
}

TEST(HandlerCalls, LinksChangedDuringAWalkAreToldOnceEachAndNewOnesFromTheNextEventOn)
{
    enum class Change { RegisterTwo, UnregisterItself, PortFreesALink, LinkFreesTheNext };
    for (TSyncMethod sync : kSyncMethods) {
        for (Change change :
             {Change::RegisterTwo, Change::UnregisterItself, Change::PortFreesALink, Change::LinkFreesTheNext}) {
            SCOPED_TRACE(testing::Message() << "sync " << sync << ", change " << int(change));
            Receiver far;
            ASSERT_GE(far.far, 0) << "no pseudo-terminal";
            ReportCatcher catcher;
            // Calls of OnRx (bytes arrived) or OnRxBuf for the links a, b, c, then the two that a registers.
            std::atomic<int> told[5] = {};
            Received got_a;
            std::atomic<int> arrivals{0};
            TComLink a, b, c, added1, added2;
            auto free_b = std::make_unique<TComLink>();   // the link a handler frees
            TComPort port;
            port.SetPort(far.device);
            port.SetSyncMethod(sync);
            auto counts_arrivals = [&](TComLink &l, int i) {
                l.OnRx = [&told, i](TObject *, bool on) {
                    if (on)
                        told[i]++;
                };
            };
            switch (change) {
            case Change::RegisterTwo:
                counts_arrivals(added1, 3);
                counts_arrivals(added2, 4);
                a.OnRx = [&](TObject *, bool on) {
                    if (on && told[0]++ == 0) {
                        port.RegisterLink(&added1);
                        port.RegisterLink(&added2);
                    }
                };
                port.RegisterLink(&a);
                break;
            case Change::UnregisterItself:
                counts_arrivals(b, 1);
                counts_arrivals(c, 2);
                a.OnRx = [&](TObject *, bool on) {
                    if (on && told[0]++ == 0)
                        port.UnRegisterLink(&a);
                };
                for (TComLink *l : {&a, &b, &c})
                    port.RegisterLink(l);
                break;
            case Change::LinkFreesTheNext:
                a.OnRx = [&](TObject *, bool on) {
                    if (on && told[0]++ == 0) {
                        port.UnRegisterLink(free_b.get());
                        free_b.reset();
                    }
                };
                free_b->OnRx = [&told](TObject *, bool on) {
                    if (on)
                        told[1]++;
                };
                port.RegisterLink(&a);
                port.RegisterLink(free_b.get());
                break;
            case Change::PortFreesALink:
                a.OnRxBuf = [&](TObject *, const void *buf, int32_t n) {
                    told[0]++;
                    got_a.add(static_cast<const char *>(buf), n);
                    arrivals++;
                };
                free_b->OnRxBuf = [&told](TObject *, const void *, int32_t) { told[1]++; };
                port.OnRxBuf = [&](TObject *, const void *, int32_t) {
                    if (free_b) {
                        port.UnRegisterLink(free_b.get());
                        free_b.reset();
                    }
                };
                port.RegisterLink(&a);
                port.RegisterLink(free_b.get());
                break;
            }
            port.OnRxChar = [&](TObject *, int32_t count) {   // after the links have been told
                char buf[16];
                port.Read(buf, std::min<int32_t>(count, int32_t(sizeof buf)));
                arrivals++;
            };
            port.Open();
            far.send("x");
            ASSERT_TRUE(drain_until([&] { return arrivals >= 1; }));
            far.send("y");
            ASSERT_TRUE(drain_until([&] { return arrivals >= 2; }));
            port.Close();
            ComDispatchDrain();
            auto counted = [&] {
                std::vector<int> v;
                for (auto &t : told)
                    v.push_back(t);
                return v;
            };
            switch (change) {
            case Change::RegisterTwo:
                EXPECT_EQ(counted(), (std::vector<int>{2, 0, 0, 1, 1})) << "the added links hear of the second arrival only";
                port.UnRegisterLink(&added1);
                port.UnRegisterLink(&added2);
                port.UnRegisterLink(&a);
                break;
            case Change::UnregisterItself:
                EXPECT_EQ(counted(), (std::vector<int>{1, 2, 2, 0, 0}));
                port.UnRegisterLink(&b);
                port.UnRegisterLink(&c);
                break;
            case Change::PortFreesALink:
                EXPECT_EQ(got_a.text(), "xy");
                [[fallthrough]];
            case Change::LinkFreesTheNext:
                EXPECT_EQ(counted(), (std::vector<int>{2, 0, 0, 0, 0})) << "the freed link was called";
                port.UnRegisterLink(&a);
                break;
            }
            EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        }
    }
}

TEST_F(HandlerQueues, AbortAllAsyncInAHandlerEndsTransfersButKeepsTheQueuedInputAndTheFinishedWrite)
{
    for (TSyncMethod sync : kSyncMethods) {
        SCOPED_TRACE(testing::Message() << "sync " << sync);
        ReportCatcher catcher;
        TComPort port;
        port.SetPort(device_);
        port.SetSyncMethod(sync);
        std::atomic<int> calls{0};
        std::atomic<int32_t> queued_before{-1}, queued_after{-1}, written{-1};
        std::atomic<bool> done{false}, closed{false};
        Received first, rest;
        port.OnRxChar = [&](TObject *, int32_t) {
            const int call = calls++;
            if (call == 1) {
                // The second arrival stays queued, and the handler closes the port.
                wait_until([&] { return port.InputCount() >= 4; });
                port.Close();
                closed = true;
            }
            if (call != 0)
                return;   // later arrivals stay queued
            // The six bytes may come in more than one piece on a busy machine.
            wait_until([&] { return port.InputCount() >= 6; });
            read_into(port, first, 1);
            queued_before = port.InputCount();
            written = port.Write("OUTPUT", 6);
            port.AbortAllAsync();
            queued_after = port.InputCount();
            read_into(port, rest, 16);
            done = true;
        };
        port.Open();
        send("ABCDEF");
        ASSERT_TRUE(drain_until([&] { return done.load(); }));
        EXPECT_EQ(first.text(), "A");
        EXPECT_EQ(queued_before, 5);
        EXPECT_EQ(written, 6);
        EXPECT_EQ(queued_after, 5) << "the abort emptied the input queue";
        EXPECT_EQ(rest.text(), "BCDEF");
        EXPECT_EQ(receive(6), "OUTPUT") << "the abort dropped a finished write";

        // Closing still leaves the queues empty, from a handler and from the owner.
        auto queued_at_device = [&] {
            int input = -1;
            EXPECT_EQ(ioctl(slave_, TIOCINQ, &input), 0);
            return input;
        };
        send("left");
        ASSERT_TRUE(drain_until([&] { return closed.load(); }));
        EXPECT_EQ(queued_at_device(), 0) << "input left queued after a handler closed the port";
        port.Open();
        send("more");
        ASSERT_TRUE(drain_until([&] { return calls >= 3 && port.InputCount() == 4; }));
        port.Close();
        EXPECT_EQ(queued_at_device(), 0) << "input left queued after close";
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        tcflush(slave_, TCIOFLUSH);
        ComDispatchDrain();
    }
}

TEST(HandlerCalls, AnExceptionFromAHandlerReachesTheReportAndLaterEventsStillArrive)
{
    enum class Kind { Standard, PortErrorFromAnotherPort, NoExceptionType, OwnDeviceGone };
    for (TSyncMethod sync : kSyncMethods) {
        for (Kind kind : {Kind::Standard, Kind::PortErrorFromAnotherPort, Kind::NoExceptionType, Kind::OwnDeviceGone}) {
            SCOPED_TRACE(testing::Message() << "sync " << sync << ", kind " << int(kind));
            Receiver far, other_far;
            ASSERT_GE(far.far, 0) << "no pseudo-terminal";
            ASSERT_GE(other_far.far, 0) << "no pseudo-terminal";
            ReportCatcher catcher;
            // The port a handler forwards to, its device gone.
            TComPort other;
            other.SetPort(other_far.device);
            other.SetEvents({});
            other.Open();
            other_far.unplug();
            std::string other_error;
            try {
                other.Write("?", 1);
            } catch (const EComPort &e) {
                other_error = e.what();
            }
            ASSERT_FALSE(other_error.empty()) << "a write to a vanished device did not fail";

            Log log;
            Received got;
            std::atomic<int> arrivals{0};
            TComPort port;
            port.SetPort(far.device);
            port.SetSyncMethod(sync);
            port.OnTxEmpty = [&](TObject *) { log.note("tx empty"); };
            port.OnError = [&](TObject *, TComErrors e) { log.note(e.Contains(ceIO) ? "error io" : "error"); };
            port.OnRxChar = [&](TObject *, int32_t count) {
                read_into(port, got, count);
                const int arrival = ++arrivals;
                if (kind == Kind::OwnDeviceGone) {
                    if (arrival == 1) {
                        far.unplug();
                        log.note("writing");
                        port.Write("w", 1);   // fails on the device that has just gone
                    }
                    return;
                }
                if (arrival == 1) {
                    // Makes the next batch hold two events: a written byte's transmit-empty
                    // comes with the next arrival.
                    port.Write("w", 1);
                    ssize_t w = ::write(far.far, "b", 1);
                    (void)w;
                    wait_until([&] { return port.InputCount() > 0; });
                } else if (arrival == 2) {
                    log.note("throwing");
                    switch (kind) {
                    case Kind::Standard: throw std::runtime_error("handler failed");
                    case Kind::PortErrorFromAnotherPort: other.Write("forwarded", 9); break;
                    case Kind::NoExceptionType: throw 42;
                    case Kind::OwnDeviceGone: break;
                    }
                }
            };
            port.Open();
            far.send("a");
            if (kind == Kind::OwnDeviceGone) {
                // The handler's failed write is the lost connection that the event thread reports.
                ASSERT_TRUE(drain_until([&] { return log.count("error io") > 0; }));
                drain_until([] { return false; }, 200);   // a stretch for a report that should not come
                EXPECT_EQ(catcher.reports, std::vector<std::string>{});
                EXPECT_EQ(log.count("error io"), 1u);
                port.Close();
                ComDispatchDrain();
                continue;
            }
            // The batch the handler threw in still tells of the transmit-empty, and a later
            // arrival reaches the handler again.
            ASSERT_TRUE(drain_until([&] { return log.count("throwing") == 1 && log.count("tx empty") >= 1; }));
            far.send("c");
            ASSERT_TRUE(drain_until([&] { return got.text().size() >= 3; }));
            EXPECT_EQ(got.text(), "abc");
            EXPECT_TRUE(port.Connected());
            EXPECT_EQ(log.count("error io"), 0u);
            ASSERT_EQ(catcher.reports.size(), 1u);
            switch (kind) {
            case Kind::Standard: EXPECT_EQ(catcher.reports[0], "handler failed"); break;
            case Kind::PortErrorFromAnotherPort: EXPECT_EQ(catcher.reports[0], other_error); break;
            case Kind::NoExceptionType: EXPECT_EQ(catcher.reports[0], "Unknown exception raised by an event handler"); break;
            case Kind::OwnDeviceGone: break;
            }
            // Closed and opened again, the port receives.
            port.Close();
            port.Open();
            far.send("d");
            EXPECT_TRUE(drain_until([&] { return got.text().size() >= 4; }));
            EXPECT_EQ(got.text(), "abcd");
            port.Close();
            ComDispatchDrain();
        }
    }
}

TEST(HandlerCalls, AQueuedCallThatThrowsAnythingIsReportedAndReleasesItsCaller)
{
    ReportCatcher catcher;
    const std::atomic<bool> stop{false};
    std::atomic<int> returned{0};
    int owner = 0;
    std::thread caller([&] {
        ComSyncCall(&owner, stop, [] { throw std::runtime_error("queued call failed"); }, srAfterRun);
        returned++;
        ComSyncCall(&owner, stop, [] { throw 42; }, srAfterRun);
        returned++;
    });
    EXPECT_TRUE(drain_until([&] { return returned == 2; }));
    caller.join();
    ASSERT_EQ(catcher.reports.size(), 2u);
    EXPECT_EQ(catcher.reports[0], "queued call failed");
    EXPECT_EQ(catcher.reports[1], "Unknown exception raised by an event handler");
}
