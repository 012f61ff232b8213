// A pseudo-terminal as the far end of a port under test, bounded waits that keep the main-thread
// delivery running, the error code a port call raises, and what reaches the exception report.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/com_dispatch.h"
#include "serial/com_errors.h"

// How long a test waits for an event it expects: generous, as the machine may be busy with
// everything else; a wait that succeeds ends as soon as the event comes.
constexpr int kEventMs = 30000;

// Opens a pseudo-terminal as openpty does, but through open(2) itself: ThreadSanitizer sees the
// descriptors made, where openpty's own opens are hidden inside the C library and a race on a
// descriptor the tool never saw made aborts the tool instead of reporting it.
inline bool open_pty(int &far, int &near, std::string &device)
{
    far = ::open("/dev/ptmx", O_RDWR | O_NOCTTY);
    char name[128] = {};
    if (far >= 0 && grantpt(far) == 0 && unlockpt(far) == 0 && ptsname_r(far, name, sizeof name) == 0) {
        near = ::open(name, O_RDWR | O_NOCTTY);
        if (near >= 0) {
            device = name;
            return true;
        }
    }
    if (far >= 0)
        ::close(far);
    far = near = -1;
    return false;
}

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open_pty(master_, slave_, device_)) << "no pseudo-terminal";
    }
    void TearDown() override
    {
        close_far_end();
        if (slave_ >= 0)
            ::close(slave_);
        ComDispatchDrain();
    }
    void close_far_end()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // Sends from the far end.
    void send(const std::string &bytes) { send(bytes.data(), bytes.size()); }
    void send(const void *data, size_t n)
    {
        const char *p = static_cast<const char *>(data);
        while (n) {
            ssize_t w = ::write(master_, p, n);
            ASSERT_GT(w, 0);
            p += w;
            n -= size_t(w);
        }
    }
    // Reads at the far end until `n` bytes came or `ms` passed.
    std::string receive(size_t n, int ms = kEventMs)
    {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            struct pollfd p {master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0)
                break;
            got.append(buf, size_t(r));
        }
        return got;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

// A pseudo-terminal whose far end plays the receiver; only the port opens the device itself.
// `far` stays -1 when no pseudo-terminal could be had. A handler on the event thread may unplug
// it while the test's thread sends: the two take turns, so the close never meets a write.
struct Receiver {
    int far = -1;
    std::string device;
    Receiver()
    {
        int near = -1;
        if (open_pty(far, near, device))
            ::close(near);
    }
    ~Receiver() { unplug(); }
    void unplug()
    {
        std::lock_guard<std::mutex> turn(far_turn_);
        if (far >= 0)
            ::close(far);
        far = -1;
    }
    void send(const std::string &bytes) const
    {
        std::lock_guard<std::mutex> turn(far_turn_);
        ASSERT_EQ(::write(far, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

private:
    mutable std::mutex far_turn_;
};

// Keeps what would reach the application's exception report, and counts the event thread's
// calls for the main thread.
struct ReportCatcher : TComDispatcher {
    std::atomic<int> wakes{0};
    std::vector<std::string> reports;
    ReportCatcher() { ComSetDispatcher(this); }
    ~ReportCatcher() override { ComSetDispatcher(nullptr); }
    void Wake() override { wakes++; }
    void ReportException(const std::exception &e) override { reports.push_back(e.what()); }
};

// Waits, without running the main thread's share, until `done` holds or `ms` passed.
inline bool wait_until(const std::function<bool()> &done, int ms = kEventMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the main thread's share (queued handler calls) until `done` holds or `ms` passed.
inline bool drain_until(const std::function<bool()> &done, int ms = kEventMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        ComDispatchDrain();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The code of the EComPort that `fn` raises (and its OS error code), or 0 when it raises none.
inline int code_of(const std::function<void()> &fn, int *os_error = nullptr)
{
    try {
        fn();
    } catch (const EComPort &e) {
        if (os_error)
            *os_error = e.OSErrorCode();
        return e.ErrorCode();
    }
    return 0;
}
