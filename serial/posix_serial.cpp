// The kernel's termios2 (custom rates through BOTHER) clashes with glibc's <termios.h>; this file
// uses only the kernel's definitions and must not include <termios.h>.
#include "serial/posix_serial.h"

#include <asm/termbits.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "serial/ascii_case.h"

namespace {

struct RateCode {
    uint32_t rate;
    unsigned code;
};

// These rates have a standard code. serial_apply_line uses that code only for an exact match; any
// other rate stays BOTHER with the number in c_ispeed and c_ospeed.
const RateCode kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},     {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
};

// A device without modem lines (pseudo-terminal, plain file) refuses these calls this way.
bool no_modem_lines(int err)
{
    return err == ENOTTY || err == EINVAL;
}

// There are two overloads because some requests take a pointer and others a plain integer. Both
// return 0 on success and the errno value on failure.
int ioctl_err(int fd, unsigned long request, void *arg)
{
    return ioctl(fd, request, arg) < 0 ? errno : 0;
}

int ioctl_err(int fd, unsigned long request, long arg)
{
    return ioctl(fd, request, arg) < 0 ? errno : 0;
}

// The test switch: for each kind of call, the error put in place of it and how many to fail.
struct FailingCalls {
    std::atomic<int> error{0};
    // A positive count drops by one per faked failure, a negative count fails every call, and 0
    // lets calls through.
    std::atomic<long> left{0};
};
// There is one slot per SerialCall, sized by the last enumerator, Wait.
FailingCalls s_failing[static_cast<int>(SerialCall::Wait) + 1];

FailingCalls &failing(SerialCall call)
{
    return s_failing[static_cast<int>(call)];
}

// The error the test switch puts in place of this call, or 0.
int failed_call(SerialCall call)
{
    FailingCalls &f = failing(call);
    // The compare-exchange takes one unit of the count at a time, so two threads cannot both use
    // the last failure. A failed exchange reloads `left`, and the loop checks it again. With left
    // 2, the first call stores 1 and fails, the second stores 0 and fails, and the third returns
    // 0.
    long left = f.left.load();
    while (left != 0) {
        if (left < 0)
            return f.error;
        if (f.left.compare_exchange_weak(left, left - 1))
            return f.error;
    }
    return 0;
}

} // namespace

std::string serial_device_path(const std::string &port)
{
    if (!port.empty() && port[0] == '/')
        return port;
    // "COM3" has the digits "3", so n is 3 and the result is /dev/ttyS2. "COM0" (n 0), "COM" alone
    // and "COMx" fall through to /dev/ followed by the name.
    if (port.size() > 3 && ascii_starts_with(port, "COM")) {
        bool digits = true;
        for (size_t i = 3; i < port.size(); i++)
            digits = digits && std::isdigit(static_cast<unsigned char>(port[i]));
        if (digits) {
            long n = std::strtol(port.c_str() + 3, nullptr, 10);
            if (n >= 1)
                return "/dev/ttyS" + std::to_string(n - 1);
        }
    }
    return "/dev/" + port;
}

int serial_list_ports(const std::string &sys_root, std::vector<std::string> &names)
{
    DIR *dir = opendir(sys_root.c_str());
    if (!dir)
        return errno;
    std::vector<std::string> found;
    int err = 0;
    for (;;) {
        // A null readdir means either the end of the listing or an error; only a set errno tells
        // them apart, so errno is cleared first.
        errno = 0;
        struct dirent *e = readdir(dir);
        if (!e) {
            err = errno;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string base = sys_root + "/" + name;
        struct stat st {};
        // stat follows links, so a missing device link or one that does not resolve drops the
        // entry.
        if (stat((base + "/device").c_str(), &st) != 0)
            continue;
        // The serial core lists every UART slot it reserved; type 0 means no UART answered there.
        int type_fd = ::open((base + "/type").c_str(), O_RDONLY | O_CLOEXEC);
        if (type_fd >= 0) {
            char text[16] = {};
            ssize_t r = ::read(type_fd, text, sizeof text - 1);
            ::close(type_fd);
            // A missing or unreadable type file keeps the entry. Only a text that parses as 0 and
            // starts with '0' drops it, so "0\n" is dropped, while an empty read or a non-number
            // (which strtol also turns into 0) is kept.
            if (r > 0 && std::strtol(text, nullptr, 10) == 0 && text[0] == '0')
                continue;
        }
        found.push_back(name);
    }
    closedir(dir);
    // A readdir error throws away everything found and leaves `names` as it was.
    if (err)
        return err;
    names = std::move(found);
    return 0;
}

int serial_open(const std::string &path, int &fd)
{
    fd = -1;
    // O_NONBLOCK makes later reads and writes return EAGAIN instead of waiting, as serial_read and
    // serial_write expect.
    int f = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0)
        return errno;
    // TIOCEXCL does not stop a privileged opener; the lock also keeps out a second port of ours.
    if (flock(f, LOCK_EX | LOCK_NB) < 0) {
        // A lock already held is reported as EBUSY, the code a second opener gets.
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(f);
        return err;
    }
    if (int err = ioctl_err(f, TIOCEXCL, 0L)) {
        ::close(f);
        return err;
    }
    // fd is written only when every step succeeded. Each failure path closes the descriptor and
    // leaves fd at -1.
    fd = f;
    return 0;
}

void serial_close(int fd)
{
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL, 0L);
        ::close(fd);
    }
}

int SerialHandle::open(const std::string &path)
{
    int fd = -1;
    // The device is opened before the lock is taken. If another open won in the meantime, or the
    // handle is still closing, the new descriptor is closed and EBUSY is returned. Each success
    // bumps generation_, so a Use made with an older generation gets no descriptor.
    if (int err = serial_open(path, fd))
        return err;
    std::lock_guard hold(lock_);
    if (fd_ >= 0) {
        serial_close(fd);
        return EBUSY;
    }
    fd_ = fd;
    generation_++;
    return 0;
}

void SerialHandle::close()
{
    std::unique_lock hold(lock_);
    if (fd_ < 0 || closing_)
        return;
    // closing_ makes new Uses fail, and a second close during this wait returns at once. The wait
    // releases the lock, so Use destructors can decrement users_; the descriptor is closed only
    // after the last of them leaves.
    closing_ = true;
    left_.wait(hold, [this] { return users_ == 0; });
    serial_close(fd_);
    fd_ = -1;
    closing_ = false;
}

bool SerialHandle::is_open() const
{
    std::lock_guard hold(lock_);
    // A handle that is still closing already reads as not open.
    return fd_ >= 0 && !closing_;
}

uint64_t SerialHandle::generation() const
{
    std::lock_guard hold(lock_);
    return generation_;
}

SerialHandle::Use::Use(SerialHandle &h, uint64_t generation) : h_(h), fd_(-1)
{
    std::lock_guard hold(h.lock_);
    // A generation of 0 accepts whatever opening is current.
    if (h.fd_ >= 0 && !h.closing_ && (generation == 0 || generation == h.generation_)) {
        fd_ = h.fd_;
        h.users_++;
    }
}

SerialHandle::Use::~Use()
{
    // A Use that got no descriptor was never counted, so it skips the decrement. The last counted
    // Use to leave wakes a waiting close.
    if (fd_ < 0)
        return;
    std::lock_guard hold(h_.lock_);
    if (--h_.users_ == 0)
        h_.left_.notify_all();
}

bool serial_vanished(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE;
}

int serial_apply_line(int fd, const SerialLineSettings &s, std::vector<std::string> &not_applied)
{
    // Starts from the device's current settings and clears every flag this function decides, so no
    // earlier choice in those fields survives.
    struct termios2 t {};
    if (int err = ioctl_err(fd, TCGETS2, &t))
        return err;

    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                           IMAXBEL | IUCLC | INPCK | IGNPAR);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;   // so that an empty non-blocking read says EAGAIN, not end of file
    t.c_cc[VTIME] = 0;

    // BOTHER is set first. A rate found in kRates then replaces the whole CBAUD field, BOTHER
    // included, with its standard code. For example, 115200 uses B115200, while 250000 stays
    // BOTHER, with 250000 in both speed fields.
    t.c_cflag |= BOTHER;
    for (const auto &r : kRates)
        if (r.rate == s.baud_rate) {
            t.c_cflag = (t.c_cflag & ~tcflag_t(CBAUD)) | r.code;
            break;
        }
    t.c_ispeed = t.c_ospeed = s.baud_rate;

    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Data bits 5 to 8 index the table, so 7 gives CS7; any other value falls back to CS8.
    t.c_cflag |= sizes[s.data_bits >= 5 && s.data_bits <= 8 ? s.data_bits - 5 : 3];

    switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    // CMSPAR turns odd parity into a fixed 1 bit (mark) and even parity into a fixed 0 bit
    // (space).
    case SerialParity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // INPCK turns the check on, but PARMRK and IGNPAR were cleared above, so the driver delivers a
    // bad byte as 0. Neither a replacement character nor passing the bad byte through can be
    // honoured, and either request is reported.
    if (s.parity_check) {
        t.c_iflag |= INPCK;
        not_applied.push_back(s.parity_replace ? "parity replacement character (a byte with a parity error reads as 0)"
                                               : "parity check passing bad bytes (a byte with a parity error reads as 0)");
    }
    // Any stop-bit setting other than One sets CSTOPB, so 1.5 is sent as 2.
    if (s.stop_bits != SerialStopBits::One)
        t.c_cflag |= CSTOPB;
    if (s.stop_bits == SerialStopBits::OneAndHalf)
        not_applied.push_back("1.5 stop bits (set as 2)");

    // CRTSCTS covers both directions at once. Asking for only one of CTS output flow and RTS
    // handshake turns both on.
    bool cts_flow = s.out_cts_flow || s.rts_control == 2;
    if (cts_flow)
        t.c_cflag |= CRTSCTS;
    if (s.out_cts_flow != (s.rts_control == 2))
        not_applied.push_back("CTS output flow without RTS handshake or the reverse (both are on)");
    if (s.out_dsr_flow)
        not_applied.push_back("DSR output flow");
    if (s.dtr_control == 2)
        not_applied.push_back("DTR handshake (DTR is raised)");
    if (s.rts_control == 3)
        not_applied.push_back("RTS toggle (RTS is low)");
    if (s.dsr_sensitivity)
        not_applied.push_back("DSR sensitivity");
    if (s.discard_null)
        not_applied.push_back("null stripping");

    if (s.xon_xoff_out)
        t.c_iflag |= IXON;
    if (s.xon_xoff_in) {
        t.c_iflag |= IXOFF;
        not_applied.push_back("XON and XOFF limits (the driver's own thresholds apply)");
    }
    if (s.tx_continue_on_xoff)
        not_applied.push_back("transmit continues on XOFF");
    t.c_cc[VSTART] = s.xon_char;
    t.c_cc[VSTOP] = s.xoff_char;

    // An error from the line settings returns before DTR or RTS are touched.
    if (int err = ioctl_err(fd, TCSETS2, &t))
        return err;
    // DTR is raised for control 1 and 2 and lowered for 0. RTS is driven by hand only when
    // hardware flow does not own it, and goes high only for control 1, so toggle (3) leaves it
    // low.
    if (int err = serial_set_output_line(fd, SerialOutputLine::Dtr, s.dtr_control != 0))
        return err;
    if (!cts_flow)
        if (int err = serial_set_output_line(fd, SerialOutputLine::Rts, s.rts_control == 1))
            return err;
    return 0;
}

int serial_get_baud_rate(int fd, uint32_t &rate)
{
    struct termios2 t {};
    if (int err = ioctl_err(fd, TCGETS2, &t))
        return err;
    // c_ospeed carries the rate as a number, so a BOTHER rate reads back as it was set.
    rate = t.c_ospeed;
    return 0;
}

int serial_modem_lines(int fd, unsigned &lines)
{
    lines = 0;
    int m = 0;
    int err = ioctl_err(fd, TIOCMGET, &m);
    if (err)
        return no_modem_lines(err) ? 0 : err;
    // For example, CTS and carrier up give 1 | 8 = 9.
    lines = (m & TIOCM_CTS ? 1u : 0u) | (m & TIOCM_DSR ? 2u : 0u) | (m & TIOCM_RNG ? 4u : 0u) |
            (m & TIOCM_CAR ? 8u : 0u);
    return 0;
}

int serial_set_output_line(int fd, SerialOutputLine line, bool on)
{
    int bit = line == SerialOutputLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    int err = ioctl_err(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
    // Success also returns 0, because no_modem_lines(0) is false. ENOTTY and EINVAL are swallowed.
    return no_modem_lines(err) ? 0 : err;
}

int serial_set_break(int fd, bool on)
{
    int err = ioctl_err(fd, on ? TIOCSBRK : TIOCCBRK, 0L);
    return no_modem_lines(err) ? 0 : err;
}

int serial_set_output_flow(int fd, bool resume)
{
    return ioctl_err(fd, TCXONC, long(resume ? TCOON : TCOOFF));
}

int serial_purge(int fd, bool input, bool output)
{
    if (!input && !output)
        return 0;
    // Both flags choose TCIOFLUSH, and one flag flushes only its own queue.
    return ioctl_err(fd, TCFLSH, long(input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH));
}

int serial_input_count(int fd, int &count)
{
    count = 0;
    // A faked failure leaves count at 0 and skips the ioctl.
    if (int failed = failed_call(SerialCall::InputCount))
        return failed;
    return ioctl_err(fd, TIOCINQ, &count);
}

int serial_output_count(int fd, int &count)
{
    count = 0;
    return ioctl_err(fd, TIOCOUTQ, &count);
}

int serial_counters(int fd, SerialCounters &c)
{
    // The kernel's counts are cast to 32-bit unsigned values. rng feeds ring, and dcd feeds rlsd.
    struct serial_icounter_struct ic {};
    if (int err = ioctl_err(fd, TIOCGICOUNT, &ic))
        return err;
    c.cts = uint32_t(ic.cts);
    c.dsr = uint32_t(ic.dsr);
    c.ring = uint32_t(ic.rng);
    c.rlsd = uint32_t(ic.dcd);
    c.brk = uint32_t(ic.brk);
    c.frame = uint32_t(ic.frame);
    c.overrun = uint32_t(ic.overrun);
    c.parity = uint32_t(ic.parity);
    c.buf_overrun = uint32_t(ic.buf_overrun);
    return 0;
}

long serial_read(int fd, void *buf, size_t n, int &err)
{
    err = 0;
    if (n == 0)
        return 0;
    // Only EINTR repeats the loop, and each repeat asks the test switch again. A return of zero
    // bytes means hang-up.
    for (;;) {
        ssize_t r;
        if (int failed = failed_call(SerialCall::Read)) {
            errno = failed;
            r = -1;
        } else {
            r = ::read(fd, buf, n);
        }
        if (r > 0)
            return long(r);
        if (r == 0) {   // a hung-up terminal reads as end of file
            err = EIO;
            return -1;
        }
        if (errno != EINTR) {
            err = errno;
            return -1;
        }
    }
}

void serial_fail_calls(SerialCall call, int err, long calls)
{
    // The error is stored before the count. failed_call reads the count first, so any call that
    // sees the new count also reads the new error.
    failing(call).error = err;
    failing(call).left = calls;
}

long serial_failing_calls_left(SerialCall call)
{
    return failing(call).left.load();
}

long serial_write(int fd, const void *buf, size_t n, int &err)
{
    err = 0;
    if (n == 0)
        return 0;
    for (;;) {
        // Zero bytes written is returned as 0, not as an error; only EINTR is retried.
        ssize_t r = ::write(fd, buf, n);
        if (r >= 0)
            return long(r);
        if (errno != EINTR) {
            err = errno;
            return -1;
        }
    }
}

int serial_poll(int fd, bool for_write, int timeout_ms)
{
    struct pollfd p {fd, short(for_write ? POLLOUT : POLLIN), 0};
    // Only an error is reported, as revents is not looked at. A timeout and a ready descriptor
    // both give 0, and so does an interrupted poll.
    int r = ::poll(&p, 1, timeout_ms);
    if (r < 0)
        return errno == EINTR ? 0 : errno;
    return 0;
}

SerialWaiter::~SerialWaiter()
{
    // Only the descriptors this object created are closed; the device descriptor belongs to the
    // caller.
    if (epoll_fd_ >= 0)
        ::close(epoll_fd_);
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

int SerialWaiter::attach(int device_fd)
{
    device_fd_ = device_fd;
    // If a step fails part way, the descriptors made so far stay open until the destructor closes
    // them.
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd_ < 0)
        return errno;
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0)
        return errno;
    // Edge-triggered: a handler that leaves bytes unread must not make the thread spin; the next
    // arrival reports again.
    struct epoll_event dev {};
    dev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    dev.data.fd = device_fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, device_fd, &dev) < 0)
        return errno;
    struct epoll_event wk {};
    // The wake counter is level-triggered, but wait drains it each time it fires, so many wakes
    // end one wait.
    wk.events = EPOLLIN;
    wk.data.fd = wake_fd_;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wk) < 0)
        return errno;
    return 0;
}

int SerialWaiter::add_stop(int fd)
{
    struct epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) < 0 ? errno : 0;
}

int SerialWaiter::wait(int timeout_ms, SerialWaitResult &r)
{
    r = {};
    // Three slots hold the device, the wake counter and one stop. A further ready descriptor stays
    // ready and shows up on a later call.
    struct epoll_event ev[3];
    int n = epoll_wait(epoll_fd_, ev, 3, timeout_ms);
    if (int failed = failed_call(SerialCall::Wait)) {
        errno = failed;
        n = -1;
    }
    if (n < 0)
        return errno == EINTR ? 0 : errno;
    for (int i = 0; i < n; i++) {
        if (ev[i].data.fd == wake_fd_) {
            uint64_t v;
            // The counter is non-blocking, so the loop ends once a read fails after draining it.
            while (::read(wake_fd_, &v, sizeof v) == ssize_t(sizeof v)) {
            }
            r.woken = true;
            continue;
        }
        // Any other descriptor is a stop from add_stop. It is never read, so it ends every wait
        // while it stays readable.
        if (ev[i].data.fd != device_fd_) {
            r.woken = true;
            continue;
        }
        if (ev[i].events & EPOLLIN)
            r.input = true;
        // A hang-up that arrives with data can set both input and hangup.
        if (ev[i].events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))
            r.hangup = true;
    }
    return 0;
}

void SerialWaiter::wake()
{
    uint64_t one = 1;
    ssize_t w = ::write(wake_fd_, &one, sizeof one);
    (void)w;   // a full counter already wakes the thread
}
