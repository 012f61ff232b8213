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

size_t entries_of(const char *folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        n++;
    return n;
}

size_t open_descriptors()
{
    return entries_of("/proc/self/fd");
}

size_t running_threads()
{
    return entries_of("/proc/self/task");
}

// What a port leaves behind: its descriptors and threads are gone once it is closed. A thread
// that has just ended may still be listed for a moment, so the threads are counted at most.
struct Footprint {
    Footprint()
    {
        // A runtime may start a thread of its own at the first thread made (the thread sanitizer's).
        static const bool warmed = (std::thread([] {}).join(), true);
        (void)warmed;
        descriptors = open_descriptors();
        threads = running_threads();
    }
    size_t descriptors;
    size_t threads;
    // Waits until the process is back to this footprint, give or take what a row itself keeps.
    ::testing::AssertionResult back(int more_descriptors = 0) const
    {
        const size_t want_fds = size_t(int(descriptors) + more_descriptors);
        if (wait_until([&] { return open_descriptors() == want_fds && running_threads() <= threads; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << open_descriptors() << " descriptors and " << running_threads()
                                             << " threads, " << want_fds << " and at most " << threads
                                             << " expected";
    }
};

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
        PortsOwnRxBufCloses,   // the bytes read for a link that takes them, before that link is told
        SetPort,
        CloseThenOpen
    };
    struct Case {
        TSyncMethod sync;
        Way way;
        bool owner_frees = false;       // the owner frees the port the moment the handler has returned
        bool sending_at_open = false;   // the far end sends while Open is under way; the handler writes, then acts
    };
    std::vector<Case> cases;
    for (TSyncMethod sync : kSyncMethods) {
        for (Way way : {Way::Close, Way::SetConnectedFalse, Way::CloseInOnErrorAfterHangUp, Way::LinkClosesOnArrival,
                        Way::LinkClosesWhileThePortReadsForLinks, Way::PortsOwnRxBufCloses, Way::SetPort,
                        Way::CloseThenOpen}) {
            cases.push_back({sync, way});
            if (way != Way::CloseInOnErrorAfterHangUp)
                cases.push_back({sync, way, false, true});
        }
        // Freed at once, also while the reopened port's new event thread delivers what just came.
        for (Way way : {Way::Close, Way::LinkClosesWhileThePortReadsForLinks, Way::PortsOwnRxBufCloses, Way::SetPort})
            cases.push_back({sync, way, true});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << ", way " << int(c.way)
                                        << (c.owner_frees ? ", freed by the owner" : "")
                                        << (c.sending_at_open ? ", sending at open" : ""));
        Receiver first, second;
        ASSERT_GE(first.far, 0) << "no pseudo-terminal";
        ASSERT_GE(second.far, 0) << "no pseudo-terminal";
        ReportCatcher catcher;
        const Footprint footprint;
        const int unplugged = c.way == Way::CloseInOnErrorAfterHangUp ? -1 : 0;   // the far end's own descriptor
        Log log;
        Received got;
        std::atomic<int> acted{0};
        std::atomic<bool> returned{false}, opening{false}, hold_input{false};
        const bool link_closes = c.way == Way::LinkClosesOnArrival || c.way == Way::LinkClosesWhileThePortReadsForLinks;
        const bool rx_buf_closes = c.way == Way::PortsOwnRxBufCloses;
        TComLink link, taker, later;   // outlive the port that refers to them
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
        if (c.way == Way::LinkClosesWhileThePortReadsForLinks) {
            // Read for the links, the bytes would reach the port's own OnRxBuf before them.
            p.OnRxBuf = [&](TObject *, const void *, int32_t) {
                log.note(p.Connected() ? "port rx buf" : "port rx buf on the closed port");
            };
        }
        if (rx_buf_closes) {
            // Takes the bytes after the port's own OnRxBuf, which closes the port.
            later.OnRxBuf = [&](TObject *, const void *, int32_t) {
                log.note(p.Connected() ? "later link got bytes" : "later link got bytes on the closed port");
            };
            p.RegisterLink(&later);
        }
        if (link_closes) {
            // Registered after the link that closes the port: the walk the close ends does not reach it.
            const bool on_arrival = c.way == Way::LinkClosesOnArrival;
            later.OnRx = [&log, on_arrival](TObject *, bool on) {
                if (on == on_arrival)
                    log.note("later link told");
            };
            p.RegisterLink(&later);
        }
        p.OnBeforeClose = [&](TObject *) { log.note("before close"); };
        p.OnAfterClose = [&](TObject *) { log.note("after close"); };
        p.OnAfterOpen = [&](TObject *) {
            log.note("after open");
            if (!opening.exchange(false))
                return;
            first.send("bye");
            // Without synchronisation a batch handed over now would run in the event thread, beside Open.
            if (c.sync == smNone && wait_until([&] { return acted > 0; }, 200))
                log.note("a handler ran before Open returned");
        };
        auto act = [&] {
            if (c.sending_at_open)
                p.Write("w", 1);
            switch (c.way) {
            case Way::Close:
            case Way::CloseInOnErrorAfterHangUp:
            case Way::LinkClosesOnArrival:
            case Way::LinkClosesWhileThePortReadsForLinks:
            case Way::PortsOwnRxBufCloses: p.Close(); break;
            case Way::SetConnectedFalse: p.SetConnected(false); break;
            case Way::SetPort:
                p.SetPort(second.device);
                if (c.owner_frees)
                    second.send("new");   // the new event thread delivers while the owner frees the port
                break;
            case Way::CloseThenOpen:
                p.Close();
                p.Open();
                // What comes before the handler returns is the reopened port's: the thread that the
                // close released must not clear it on its way out.
                hold_input = true;
                first.send("kept");
                wait_until([&] { return p.InputCount() >= 4; });
                break;
            }
            log.note(p.Connected() ? "returned connected" : "returned closed");
            returned = true;
        };
        const bool port_acts = c.way != Way::CloseInOnErrorAfterHangUp && !link_closes && !rx_buf_closes;
        if (rx_buf_closes) {
            p.OnRxBuf = [&](TObject *, const void *bytes, int32_t count) {
                got.add(static_cast<const char *>(bytes), count);
                if (acted++ == 0)
                    act();
            };
        }
        p.OnRxChar = [&](TObject *, int32_t count) {
            if (!p.Connected()) {
                log.note("rx char on the closed port");
                return;
            }
            if (hold_input)
                return;   // left for the owner to read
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
        opening = c.sending_at_open;
        ASSERT_NO_THROW(p.Open());
        if (!c.sending_at_open) {
            log.clear();
            if (c.way == Way::CloseInOnErrorAfterHangUp)
                first.unplug();
            else
                first.send("bye");
        }
        ASSERT_TRUE(drain_until([&] { return returned.load(); }));
        if (rx_buf_closes && !c.owner_frees)
            p.UnRegisterLink(&later);   // at once: the rest of the delivery must not be reading the list

        const bool reopened = c.way == Way::SetPort || c.way == Way::CloseThenOpen;
        std::vector<std::string> expected;
        if (c.sending_at_open)
            expected = {"link conn on", "after open"};
        expected.insert(expected.end(), {"before close", "link conn off", "after close"});
        if (reopened)
            expected.insert(expected.end(), {"link conn on", "after open", "returned connected"});
        else
            expected.push_back("returned closed");
        // The owner's thread goes on with the rest of the event as it always did; the event thread
        // leaves the port alone once it is closed under it.
        if (c.sync != smNone) {
            if (link_closes)
                expected.push_back("later link told");
            if (c.way == Way::LinkClosesOnArrival)
                expected.push_back("rx char on the closed port");
            if (c.way == Way::LinkClosesWhileThePortReadsForLinks)
                expected.insert(expected.end(), {"port rx buf on the closed port", "taker got bytes on the closed port"});
            if (rx_buf_closes)
                expected.push_back("later link got bytes on the closed port");
        }
        // What the freed port's own close adds is not the handler's.
        std::vector<std::string> logged = log.entries();
        if (c.owner_frees) {
            port.reset();   // the event thread must not touch the port after its handler returned
        } else {
            EXPECT_EQ(p.Connected(), reopened);
            logged = log.entries();
        }
        // Every descriptor and thread of the closed port goes once its event thread has ended.
        if (!reopened || c.owner_frees) {
            EXPECT_TRUE(footprint.back(unplugged));
        }
        EXPECT_EQ(logged, expected);
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        if (c.owner_frees)
            continue;

        if (c.way == Way::CloseThenOpen) {
            // Once the released thread has ended, what came before the handler returned is there.
            EXPECT_TRUE(wait_until([&] { return running_threads() <= footprint.threads + 1; }));
            std::string kept;
            p.ReadStr(kept, 16);
            EXPECT_EQ(kept, "kept") << "the input of the reopened port was cleared";
            hold_input = false;
        }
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
        EXPECT_TRUE(footprint.back(unplugged));
        ComDispatchDrain();
        p.UnRegisterLink(&link);
        if (link_closes)
            p.UnRegisterLink(&later);
    }
}

// A handler on the event thread and the owner close the port at the same moment: the port closes
// once, and whichever came second returns with it closed. A handler's close on the event thread
// returns with the port closed, by the owner's close, or by its own when the owner's fails; freeing
// the port closes it so too, also when its before-close step throws.
TEST(HandlerCalls, AHandlerAndTheOwnerClosingAtOnceCloseThePortOnce)
{
    enum class First { Owner, Handler };
    enum class Owner { Closes, CloseFails, Frees, FreesAndFails };
    struct Case {
        TSyncMethod sync;
        First first;
        bool hang_up = false;   // the handler closes on the hang-up's error, the carrier's change still in its batch
        Owner owner = Owner::Closes;
    };
    // Where handlers run on the owner's thread, its close lets them run by processing messages.
    const Case cases[] = {{smThreadSync, First::Owner},
                          {smWindowSync, First::Owner},
                          {smNone, First::Owner},
                          {smNone, First::Handler},
                          {smNone, First::Owner, true},
                          {smNone, First::Owner, false, Owner::CloseFails},
                          {smNone, First::Owner, false, Owner::Frees},
                          {smNone, First::Owner, false, Owner::FreesAndFails},
                          {smNone, First::Handler, false, Owner::Frees},
                          {smThreadSync, First::Owner, false, Owner::FreesAndFails}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << (c.first == First::Owner ? ", owner" : ", handler")
                                        << " first" << (c.hang_up ? ", on a hang-up" : "") << ", owner "
                                        << int(c.owner));
        const bool frees = c.owner == Owner::Frees || c.owner == Owner::FreesAndFails;
        const bool fails = c.owner == Owner::CloseFails || c.owner == Owner::FreesAndFails;
        const bool handler_on_owner = c.sync != smNone;
        Receiver far;
        ASSERT_GE(far.far, 0) << "no pseudo-terminal";
        ReportCatcher catcher;
        const Footprint footprint;
        const std::thread::id owner = std::this_thread::get_id();
        Log log;
        std::atomic<bool> handler_closing{false}, owner_closing{false}, handler_returned{false};
        std::atomic<bool> closed_when_returned{false};
        std::atomic<int> arrivals{0}, failures_left{0};
        TComLink link;   // outlives the port
        link.OnConn = [&](TObject *, bool on) { log.note(on ? "link conn on" : "link conn off"); };
        auto port = std::make_unique<TComPort>();
        TComPort &p = *port;
        p.SetPort(far.device);
        p.SetSyncMethod(c.sync);
        p.RegisterLink(&link);
        p.OnBeforeClose = [&](TObject *) {
            log.note("before close");
            const bool on_owner = std::this_thread::get_id() == owner;
            if (c.first == First::Owner && on_owner && !handler_returned) {
                // The handler's close comes while the owner's is under way, and ends its batch: a
                // stretch for a carrier report of that batch that should not come. On the event
                // thread it waits for this close to be done or to fail.
                if (c.hang_up)
                    far.unplug();
                else
                    far.send("x");
                drain_until([&] { return handler_returned || (!handler_on_owner && handler_closing); });
                wait_until([&] { return log.count("rlsd off") > 1; }, handler_on_owner ? 0 : 200);
            } else if (c.first == First::Handler && !on_owner) {
                // The owner's close comes while the handler's is under way; a stretch to let it in.
                handler_closing = true;
                wait_until([&] { return owner_closing.load(); });
                wait_until([] { return false; }, 100);
            }
            if (on_owner && failures_left > 0) {
                failures_left--;
                throw std::runtime_error("before close failed");
            }
        };
        p.OnAfterClose = [&](TObject *) { log.note("after close"); };
        p.OnRLSDChange = [&](TObject *, bool on) { log.note(on ? "rlsd on" : "rlsd off"); };
        auto close_once = [&] {
            if (arrivals++ != 0)
                return;
            handler_closing = true;
            p.Close();
            closed_when_returned = !p.Connected();
            log.note("handler's close returned");
            if (frees)
                wait_until([] { return false; }, 100);   // the handler goes on a while after its close
            handler_returned = true;
        };
        if (c.hang_up)
            p.OnError = [&](TObject *, TComErrors) { close_once(); };
        else
            p.OnRxChar = [&](TObject *, int32_t) { close_once(); };
        // A second pair of closers meets the port the first pair left.
        const int rounds = frees || c.hang_up ? 1 : 2;
        for (int round = 0; round < rounds; round++) {
            SCOPED_TRACE(testing::Message() << "round " << round + 1);
            handler_closing = owner_closing = handler_returned = closed_when_returned = false;
            arrivals = 0;
            failures_left = fails ? 1 : 0;
            p.Open();
            log.clear();
            std::string error;
            try {
                if (c.first == First::Handler) {
                    far.send("x");
                    ASSERT_TRUE(wait_until([&] { return handler_closing.load(); }));
                    owner_closing = true;
                }
                if (frees)
                    port.reset();
                else
                    p.Close();
            } catch (const std::exception &e) {
                error = e.what();
            }
            log.note("owner's close returned");
            if (frees && !handler_on_owner) {
                EXPECT_TRUE(handler_returned.load()) << "the port was freed before its event thread had ended";
            }
            ASSERT_TRUE(drain_until([&] { return handler_returned.load(); }));
            if (!frees) {
                EXPECT_FALSE(p.Connected());
            }
            if (!handler_on_owner) {
                EXPECT_TRUE(closed_when_returned.load()) << "the handler's close returned with the port open";
            }
            // The owner's failed close ran the before-close steps; the handler's own close ran them again.
            const size_t before_steps = c.owner == Owner::CloseFails ? 2u : 1u;
            for (const char *step : {"rlsd off", "before close"})
                EXPECT_EQ(log.count(step), before_steps) << step;
            for (const char *step : {"link conn off", "after close", "handler's close returned", "owner's close returned"})
                EXPECT_EQ(log.count(step), 1u) << step;
            EXPECT_EQ(error, c.owner == Owner::CloseFails ? "before close failed" : "");
            // Freeing the port cannot raise: its close's failure goes to the report.
            EXPECT_EQ(catcher.reports, c.owner == Owner::FreesAndFails ? std::vector<std::string>{"before close failed"}
                                                                        : std::vector<std::string>{});
            EXPECT_TRUE(footprint.back(c.hang_up ? -1 : 0));   // less the far end's own descriptor
            ComDispatchDrain();
            catcher.reports.clear();
        }
        if (port)
            p.UnRegisterLink(&link);
    }
}

// The owner reopens the port in its OnAfterClose, and a handler of the reopened port closes it on
// its first event while the owner's after-close handler has not returned: no turn is held across a
// handler, so that close is done at once, and a later close of the owner's finds the port closed.
TEST(HandlerCalls, AHandlerClosingThePortWhileTheOwnersAfterCloseHandlerStillRunsClosesItAtOnce)
{
    for (const bool owner_closes_too : {false, true}) {
        SCOPED_TRACE(owner_closes_too ? "the owner closes again" : "the owner's handler returns");
        Receiver far;
        ASSERT_GE(far.far, 0) << "no pseudo-terminal";
        ReportCatcher catcher;
        const Footprint footprint;
        Log log;
        std::atomic<bool> returned{false};
        std::atomic<int> closes{0}, arrivals{0};
        TComPort p;
        p.SetPort(far.device);
        p.SetSyncMethod(smNone);
        p.OnAfterClose = [&](TObject *) {
            log.note("after close");
            if (closes++ != 0)
                return;
            p.Open();
            far.send("x");
            // Held turns would keep the handler's close waiting for this handler to return.
            EXPECT_TRUE(wait_until([&] { return returned.load(); }));
            if (owner_closes_too)
                p.Close();
            log.note("owner's handler over");
        };
        p.OnRxChar = [&](TObject *, int32_t) {
            if (arrivals++ != 0)
                return;
            p.Close();
            log.note("handler's close returned");
            returned = true;
        };
        p.Open();
        p.Close();
        ASSERT_TRUE(wait_until([&] { return returned.load(); }));
        const std::vector<std::string> expected = {"after close", "after close", "handler's close returned",
                                                   "owner's handler over"};
        EXPECT_EQ(log.entries(), expected);
        EXPECT_FALSE(p.Connected());
        EXPECT_TRUE(footprint.back());
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
    }
}

// Handlers of two ports close each other's port, on the owner's thread and on the event threads:
// every arrangement ends, each port's close steps run once, and closing the other port ends only
// that port's delivery.
TEST(HandlerCalls, HandlersClosingEachOthersPortsAllEndAndEachPortClosesOnce)
{
    enum class Arrangement {
        AfterCloseClosesBack,    // P's handler closes Q while the owner closes Q, whose after-close handler closes P
        BeforeCloseClosesBack,   // the same with Q's before-close handler
        EachClosesTheOther,      // P's handler closes Q while Q's handler closes P
        RestOfTheBatchGoesOn,    // P's handler closes Q on the hang-up's error; P's carrier report still comes
    };
    struct Case {
        TSyncMethod sync;   // of P; Q has no synchronisation
        Arrangement arrangement;
    };
    std::vector<Case> cases;
    for (TSyncMethod sync : kSyncMethods)
        for (Arrangement a : {Arrangement::AfterCloseClosesBack, Arrangement::BeforeCloseClosesBack,
                              Arrangement::RestOfTheBatchGoesOn})
            cases.push_back({sync, a});
    cases.push_back({smNone, Arrangement::EachClosesTheOther});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << ", arrangement " << int(c.arrangement));
        Receiver p_far, q_far;
        ASSERT_GE(p_far.far, 0) << "no pseudo-terminal";
        ASSERT_GE(q_far.far, 0) << "no pseudo-terminal";
        ReportCatcher catcher;
        const Footprint footprint;
        Log log;
        std::atomic<bool> p_handler_closing{false}, q_handler_closing{false}, p_handler_returned{false},
            q_handler_returned{false};
        TComPort p, q;
        p.SetPort(p_far.device);
        p.SetSyncMethod(c.sync);
        q.SetPort(q_far.device);
        q.SetSyncMethod(smNone);
        for (TComPort *port : {&p, &q}) {
            const std::string name = port == &p ? "p" : "q";
            port->OnBeforeClose = [&log, name](TObject *) { log.note(name + " before close"); };
            port->OnAfterClose = [&log, name](TObject *) { log.note(name + " after close"); };
        }
        // The owner's handler of Q closes P once P's handler is closing Q, and gives the event
        // thread a stretch to be caught waiting for Q.
        auto close_p_back = [&] {
            if (p_handler_closing)
                return;
            p_far.send("x");
            drain_until([&] { return c.sync == smNone ? p_handler_closing.load() : p_handler_returned.load(); });
            wait_until([] { return false; }, 100);
            p.Close();
        };
        auto p_closes_q = [&] {
            p_handler_closing = true;
            if (c.arrangement == Arrangement::EachClosesTheOther)
                wait_until([&] { return q_handler_closing.load(); });
            q.Close();
            log.note("p's handler closed q");
            p_handler_returned = true;
        };
        p.OnRxChar = [&](TObject *, int32_t) { p_closes_q(); };   // the hang-up's batch brings no bytes
        switch (c.arrangement) {
        case Arrangement::AfterCloseClosesBack:
            q.OnAfterClose = [&](TObject *) {
                log.note("q after close");
                close_p_back();
            };
            break;
        case Arrangement::BeforeCloseClosesBack:
            q.OnBeforeClose = [&](TObject *) {
                log.note("q before close");
                close_p_back();
            };
            break;
        case Arrangement::EachClosesTheOther:
            q.OnRxChar = [&](TObject *, int32_t) {
                q_handler_closing = true;
                wait_until([&] { return p_handler_closing.load(); });
                p.Close();
                log.note("q's handler closed p");
                q_handler_returned = true;
            };
            break;
        case Arrangement::RestOfTheBatchGoesOn:
            p.OnError = [&](TObject *, TComErrors) { p_closes_q(); };
            p.OnRLSDChange = [&](TObject *, bool on) {
                if (!on && p_handler_returned)
                    log.note("p's carrier report");
            };
            break;
        }
        p.Open();
        q.Open();
        switch (c.arrangement) {
        case Arrangement::AfterCloseClosesBack:
        case Arrangement::BeforeCloseClosesBack:
            q.Close();
            ASSERT_TRUE(drain_until([&] { return p_handler_returned.load(); }));
            break;
        case Arrangement::EachClosesTheOther:
            p_far.send("x");
            q_far.send("x");
            ASSERT_TRUE(wait_until([&] { return p_handler_returned && q_handler_returned; }));
            break;
        case Arrangement::RestOfTheBatchGoesOn:
            p_far.unplug();
            ASSERT_TRUE(drain_until([&] { return log.count("p's carrier report") > 0; }));
            p.Close();
            break;
        }
        EXPECT_FALSE(p.Connected());
        EXPECT_FALSE(q.Connected());
        for (const char *step : {"p before close", "p after close", "q before close", "q after close"})
            EXPECT_EQ(log.count(step), 1u) << step;
        EXPECT_TRUE(footprint.back(c.arrangement == Arrangement::RestOfTheBatchGoesOn ? -1 : 0));
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
        ComDispatchDrain();
    }
}

// The owner keeps writing, or asking for the queues and lines, while a handler on the event thread
// closes the port and opens it again: each of the owner's calls succeeds or ends with the
// component's error, none reaches the closed descriptor or the released thread, and the reopen
// finds the device free.
TEST(HandlerCalls, TheOwnersCallsMeetingAHandlersCloseEndWithTheComponentsErrorAndTheReopenFindsTheDeviceFree)
{
    enum class Call { Write, WriteAsync, Status, PortName };   // the last against a handler that re-points the port
    for (Call call : {Call::Write, Call::WriteAsync, Call::Status, Call::PortName}) {
        SCOPED_TRACE(testing::Message() << "call " << int(call));
        Receiver far, other;   // never read: the owner's writes fill the queue and wait on it
        ASSERT_GE(far.far, 0) << "no pseudo-terminal";
        ASSERT_GE(other.far, 0) << "no pseudo-terminal";
        ReportCatcher catcher;
        const Footprint footprint;
        std::atomic<bool> owner_calling{false}, reopened{false};
        std::atomic<int> arrivals{0};
        std::string reopen_error;
        TComPort p;
        p.SetPort(far.device);
        p.SetSyncMethod(smNone);
        p.Timeouts().SetWriteTotalM(0);
        p.Timeouts().SetWriteTotalC(200);   // a write that cannot drain ends with its part count
        p.OnRxChar = [&](TObject *, int32_t) {
            if (arrivals++ != 0)
                return;
            wait_until([&] { return owner_calling.load(); });
            wait_until([] { return false; }, 20);   // the owner well inside its call
            try {
                if (call == Call::PortName) {
                    p.SetPort(other.device);
                } else {
                    p.Close();
                    p.Open();
                }
            } catch (const std::exception &e) {
                reopen_error = e.what();
            }
            reopened = true;
        };
        p.Open();
        far.send("x");
        const std::string bytes(4096, 'w');
        PAsync async = nullptr;
        p.InitAsync(async);
        std::vector<std::string> other_failures;
        while (!reopened) {
            owner_calling = true;
            try {
                switch (call) {
                case Call::Write: p.Write(bytes.data(), int32_t(bytes.size())); break;
                case Call::WriteAsync: p.WriteAsync(bytes.data(), 256, async); break;
                case Call::Status:
                    p.InputCount();
                    p.OutputCount();
                    p.Signals();
                    p.LastErrors();
                    break;
                case Call::PortName:
                    if (const std::string name = p.Port(); name != far.device && name != other.device)
                        other_failures.push_back("port named " + name);
                    break;
                }
            } catch (const EComPort &) {
                // the close under the call: the component's own error
            } catch (const std::exception &e) {
                other_failures.push_back(e.what());
            }
        }
        p.DoneAsync(async);
        EXPECT_EQ(reopen_error, "") << "the device was still held when the handler's close returned";
        EXPECT_TRUE(p.Connected());
        EXPECT_EQ(p.Port(), call == Call::PortName ? other.device : far.device);
        EXPECT_EQ(other_failures, std::vector<std::string>{});
        p.Close();
        EXPECT_TRUE(footprint.back());
        EXPECT_EQ(catcher.reports, std::vector<std::string>{});
    }
}

// A handler closes its port and opens it again, and from that released thread closes it once more
// while the owner opens it: the owner's open does not wait for the handler's steps, and is not lost.
TEST(HandlerCalls, TheOwnersOpenMeetingACloseFromAReleasedHandlerThreadIsCarriedOutAfterIt)
{
    Receiver far;
    ASSERT_GE(far.far, 0) << "no pseudo-terminal";
    ReportCatcher catcher;
    const Footprint footprint;
    Log log;
    std::atomic<bool> closing_again{false}, owner_opening{false}, returned{false};
    std::atomic<int> arrivals{0};
    TComPort p;
    p.SetPort(far.device);
    p.SetSyncMethod(smNone);
    p.OnBeforeClose = [&](TObject *) {
        log.note("before close");
        if (closing_again && !owner_opening) {
            // The owner's open comes while this close runs its steps; a stretch to let it in.
            EXPECT_TRUE(wait_until([&] { return owner_opening.load(); }));
            wait_until([] { return false; }, 100);
        }
    };
    p.OnAfterClose = [&](TObject *) { log.note("after close"); };
    p.OnAfterOpen = [&](TObject *) { log.note("after open"); };
    p.OnRxChar = [&](TObject *, int32_t) {
        if (arrivals++ != 0)
            return;
        p.Close();
        p.Open();
        closing_again = true;
        p.Close();
        log.note("released thread's close returned");
        returned = true;
    };
    p.Open();
    log.clear();
    far.send("x");
    ASSERT_TRUE(wait_until([&] { return closing_again.load(); }));
    owner_opening = true;
    p.Open();
    log.note("owner's open returned");
    ASSERT_TRUE(wait_until([&] { return returned.load(); }));
    EXPECT_TRUE(p.Connected()) << "the owner's open was lost";
    const std::vector<std::string> expected = {"before close", "after close",  "after open",
                                               "before close", "owner's open returned", "after close",
                                               "after open",   "released thread's close returned"};
    EXPECT_EQ(log.entries(), expected);
    p.Close();
    EXPECT_TRUE(footprint.back());
    EXPECT_EQ(catcher.reports, std::vector<std::string>{});
}

// A handler that closes the port while Open tells of the open port (its OnAfterOpen, or the line
// states reported then) ends Open there: nothing failed. A handler's own exception still leaves Open.
TEST(HandlerCalls, AHandlerThatClosesThePortDuringOpenEndsOpenWhichReturnsNormally)
{
    enum class Handler { AfterOpenCloses, CTSChangeCloses, AfterOpenThrows };
    for (TSyncMethod sync : kSyncMethods) {
        for (Handler h : {Handler::AfterOpenCloses, Handler::CTSChangeCloses, Handler::AfterOpenThrows}) {
            SCOPED_TRACE(testing::Message() << "sync " << sync << ", handler " << int(h));
            Receiver far;
            ASSERT_GE(far.far, 0) << "no pseudo-terminal";
            ReportCatcher catcher;
            const Footprint footprint;
            Log log;
            Received got;
            std::atomic<int> cts_calls{0};
            TComPort p;
            p.SetPort(far.device);
            p.SetSyncMethod(sync);
            p.OnAfterOpen = [&](TObject *) {
                log.note("after open");
                if (h == Handler::AfterOpenCloses)
                    p.Close();
                if (h == Handler::AfterOpenThrows)
                    throw std::runtime_error("after open failed");
            };
            // A pseudo-terminal's lines read off.
            p.OnCTSChange = [&](TObject *, bool on) {
                log.note(on ? "cts on" : "cts off");
                if (h == Handler::CTSChangeCloses && cts_calls++ == 0)
                    p.Close();
            };
            p.OnDSRChange = [&](TObject *, bool on) { log.note(on ? "dsr on" : "dsr off"); };
            p.OnRLSDChange = [&](TObject *, bool on) { log.note(on ? "rlsd on" : "rlsd off"); };
            p.OnBeforeClose = [&](TObject *) { log.note("before close"); };
            p.OnAfterClose = [&](TObject *) { log.note("after close"); };
            p.OnRxChar = [&](TObject *, int32_t count) { read_into(p, got, count); };
            std::string error;
            try {
                p.Open();
            } catch (const std::exception &e) {
                error = e.what();
            }
            log.note("open returned");
            const std::vector<std::string> closing = {"cts off",     "dsr off",     "rlsd off",
                                                      "before close", "after close", "open returned"};
            std::vector<std::string> expected = {"after open"};
            switch (h) {
            case Handler::AfterOpenCloses:
                expected.insert(expected.end(), closing.begin(), closing.end());
                break;
            case Handler::CTSChangeCloses:
                expected.push_back("cts off");   // the report at open, whose handler closes
                expected.insert(expected.end(), closing.begin(), closing.end());
                break;
            case Handler::AfterOpenThrows: expected.push_back("open returned"); break;
            }
            EXPECT_EQ(log.entries(), expected);
            if (h != Handler::AfterOpenThrows) {
                EXPECT_EQ(error, "");
                EXPECT_FALSE(p.Connected());
                EXPECT_TRUE(footprint.back());
            } else {
                // Open fails with the handler's exception; the port stays open, and its events come.
                EXPECT_EQ(error, "after open failed");
                EXPECT_TRUE(p.Connected());
                far.send("z");
                EXPECT_TRUE(drain_until([&] { return got.text() == "z"; }));
                p.Close();
                EXPECT_TRUE(footprint.back());
            }
            EXPECT_EQ(catcher.reports, std::vector<std::string>{});
            ComDispatchDrain();
        }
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
