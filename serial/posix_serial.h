// POSIX serial-device layer under the serial-port component: open, termios line settings, queue
// counts, modem lines, breaks and an event waiter. Calls that can fail return 0 or an errno value.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// "COMn" names /dev/ttyS(n-1); an absolute path is used as it is; any other name lives in /dev.
std::string serial_device_path(const std::string &port);

// The tty devices under `sys_root` (/sys/class/tty) that have a device behind them: a `device`
// link that resolves, and for a UART port a known port type. Pseudo-terminals and consoles have
// none. Names as found ("ttyS0", "ttyUSB0"), unsorted. 0 or errno.
int serial_list_ports(const std::string &sys_root, std::vector<std::string> &names);

// Raw, exclusive open (no controlling terminal, non-blocking). A second opener gets EBUSY.
int serial_open(const std::string &path, int &fd);
void serial_close(int fd);

// An open device as several threads use it. A call holds the descriptor (Use) only while it is
// inside the device, never across a handler; closing refuses new calls and waits for those inside,
// so that no call reaches a closed descriptor, or a number the system has given to another file,
// and the device is free for the next opener once close returns.
class SerialHandle {
public:
    SerialHandle() = default;
    ~SerialHandle() { close(); }
    SerialHandle(const SerialHandle &) = delete;
    SerialHandle &operator=(const SerialHandle &) = delete;

    int open(const std::string &path);   // serial_open; 0 or errno
    void close();
    bool is_open() const;
    uint64_t generation() const;   // counts the opens: tells one opening of the device from the next

    class Use {
    public:
        // With a generation, only that opening of the device is used, not a later one.
        explicit Use(SerialHandle &h, uint64_t generation = 0);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;
        int fd() const { return fd_; }   // -1 when the device is closed or closing
        explicit operator bool() const { return fd_ >= 0; }

    private:
        SerialHandle &h_;
        int fd_;
    };

private:
    mutable std::mutex lock_;
    std::condition_variable left_;
    int fd_ = -1;
    bool closing_ = false;
    int users_ = 0;
    uint64_t generation_ = 0;
};

// The device is gone (hang-up, unplugged): the errors after which only closing makes sense.
bool serial_vanished(int err);

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };

struct SerialLineSettings {
    uint32_t baud_rate = 9600;
    int data_bits = 8;
    SerialParity parity = SerialParity::None;
    SerialStopBits stop_bits = SerialStopBits::One;
    bool parity_check = false;
    bool parity_replace = false;
    uint8_t replace_char = 0;
    bool discard_null = false;
    bool out_cts_flow = false;
    bool out_dsr_flow = false;
    int dtr_control = 0;   // 0 low, 1 high, 2 handshake
    int rts_control = 0;   // 0 low, 1 high, 2 handshake, 3 toggle
    bool xon_xoff_out = false;
    bool xon_xoff_in = false;
    bool dsr_sensitivity = false;
    bool tx_continue_on_xoff = false;
    uint8_t xon_char = 17;
    uint8_t xoff_char = 19;
    int32_t xon_limit = 0;
    int32_t xoff_limit = 0;
};

// Sets the line in raw mode. Settings Linux has no way to apply are left out and named, one
// text each, in `not_applied`.
int serial_apply_line(int fd, const SerialLineSettings &s, std::vector<std::string> &not_applied);
// The rate the device is set to, also a custom one.
int serial_get_baud_rate(int fd, uint32_t &rate);

// Modem lines in the component's order: bit 0 CTS, 1 DSR, 2 ring, 3 carrier (RLSD).
// A device without modem lines (pseudo-terminal) reads all lines off.
int serial_modem_lines(int fd, unsigned &lines);
enum class SerialOutputLine { Dtr, Rts };
int serial_set_output_line(int fd, SerialOutputLine line, bool on);   // ignored without modem lines
int serial_set_break(int fd, bool on);
int serial_set_output_flow(int fd, bool resume);   // as if XON (true) or XOFF (false) had arrived

int serial_purge(int fd, bool input, bool output);
int serial_input_count(int fd, int &count);
int serial_output_count(int fd, int &count);

// Interrupt counters of a real UART; unsupported (a pseudo-terminal) gives an error.
struct SerialCounters {
    uint32_t cts = 0, dsr = 0, ring = 0, rlsd = 0, brk = 0, frame = 0, overrun = 0, parity = 0, buf_overrun = 0;
};
int serial_counters(int fd, SerialCounters &c);

// Non-blocking transfers: bytes moved, or -1 with errno in `err` (EAGAIN when nothing can move).
// A read of a hung-up device reports EIO.
long serial_read(int fd, void *buf, size_t n, int &err);
long serial_write(int fd, const void *buf, size_t n, int &err);

// For tests: the next `calls` calls of one kind fail with `err`, as on a device gone bad while its
// line stays up (EIO without a hang-up); a negative count fails every such call until this is
// called again, 0 lets them all through. A read or an input count fails before it reaches the
// device (an EINTR put in place of a read is retried as a real one is, and uses up one of the
// count); a wait fails with what it found dropped.
enum class SerialCall { Read, InputCount, Wait };
void serial_fail_calls(SerialCall call, int err, long calls);
// For tests: how many of the calls set to fail have not yet been made (negative: every one fails).
long serial_failing_calls_left(SerialCall call);
// Waits until the device can be read (or written), up to timeout_ms; 0 or errno.
int serial_poll(int fd, bool for_write, int timeout_ms);

// Waits on a device for new input (an edge: once a arrival, not while bytes stay unread),
// hang-up, or a wake from another thread.
struct SerialWaitResult {
    bool input = false;
    bool hangup = false;
    bool woken = false;
};
class SerialWaiter {
public:
    SerialWaiter() = default;
    SerialWaiter(const SerialWaiter &) = delete;
    SerialWaiter &operator=(const SerialWaiter &) = delete;
    ~SerialWaiter();
    int attach(int device_fd);
    int add_stop(int fd);                            // readable `fd` ends a wait as a wake
    int wait(int timeout_ms, SerialWaitResult &r);   // timeout_ms -1: none
    void wake();                                     // any thread

private:
    int device_fd_ = -1;
    int epoll_fd_ = -1;
    int wake_fd_ = -1;
};
