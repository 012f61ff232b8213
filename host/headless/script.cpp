#include "host/headless/script.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <vector>

#include "common/output_files.h"
#include "display/screen.h"
#include "gfx/draw.h"
#include "host/core/controls.h"
#include "host/core/host.h"
#include "host/core/png_image.h"
#include "host/core/serial_link.h"
#include "host/core/timer_tick.h"
#include "host/core/unit_vars.h"
#include "serial/ascii_case.h"
#include "serial/com_dispatch.h"
#include "common/printable_text.h"
#include "common/tool_io.h"
#include "unitdata/settings.h"

namespace {

std::deque<uint8_t> s_key_queue;

// Bytes that reach the serial receive handler while the firmware waits, after a number of its
// waiting calls (one tick each).
struct LateRx {
    long waits_left;
    std::vector<uint8_t> bytes;
};
std::vector<LateRx> s_late_rx;

void serve_late_rx()
{
    for (auto it = s_late_rx.begin(); it != s_late_rx.end();) {
        if (--it->waits_left > 0) {
            ++it;
            continue;
        }
        std::vector<uint8_t> bytes = std::move(it->bytes);
        it = s_late_rx.erase(it);
        host_serial_rx(bytes.data(), bytes.size());
    }
}

// A capture waits for the N-th frame presented from the moment it was asked for.
struct Capture {
    long frames_left;
    std::string path;
    bool raw;
    std::string where;   // the script line that asked for it
};
std::vector<Capture> s_captures;
// The first capture that could not be written: its line and the writer's message.
struct CaptureError {
    std::string where, message;
};
std::optional<CaptureError> s_capture_error;

// The runner's files are written as the tools write theirs: whole, beside, then renamed over the
// old file, so that a failed write leaves it as it was; a device, FIFO or link is written through.
Output frame_png(const std::string &path)
{
    return {path, [](int fd) { return png_write_frame(fd, g_frame_buffer); }};
}

Output frame_raw(const std::string &path)
{
    return file_output(path, std::string(reinterpret_cast<const char *>(g_frame_buffer), GFX_PIXELS));
}

// A line may be up to a mebibyte long; a message shows only its first bytes, so that a line of
// garbage does not become a message as long.
constexpr size_t kLineBytes = size_t(1) << 20;
constexpr size_t kQuoteBytes = 200;

// `text` as a message shows it: its first kQuoteBytes then "...", cut before a UTF-8 character
// rather than inside one.
std::string excerpt(const std::string &text)
{
    if (text.size() <= kQuoteBytes)
        return text;
    // A character is at most four bytes: at most three continuation bytes to step back over.
    size_t cut = kQuoteBytes;
    while (cut > kQuoteBytes - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut--;
    return text.substr(0, cut) + "...";
}

std::string quoted(const std::string &text)
{
    return "'" + excerpt(text) + "'";
}

// An expected text as a message quotes it beside what print wrote: as it is where print could
// have written it; else escaped, and said to be no such text, so that the two never read the same.
std::string quoted_as_printed(const std::string &text)
{
    std::string doubled;   // what the escaping makes of a text print could have written
    for (char c : text)
        doubled += c == '\\' ? std::string(2, c) : std::string(1, c);
    const std::string escaped = printable_text(text);
    return escaped == doubled ? quoted(text) : quoted(escaped) + ", a text print never writes";
}

// Blanks separate the words of a line.
constexpr char kBlanks[] = " \t\n\v\f\r";

// What follows the first `words` words of `line` and the blanks after them, without its trailing
// blanks: the last argument of a command that takes a text with blanks in it.
std::string rest_of_line(const std::string &line, size_t words)
{
    size_t at = line.find_first_not_of(kBlanks);
    for (size_t i = 0; i < words && at != std::string::npos; i++)
        at = line.find_first_not_of(kBlanks, line.find_first_of(kBlanks, at));
    return at == std::string::npos ? std::string() : line.substr(at, line.find_last_not_of(kBlanks) + 1 - at);
}

// "" once the file is written, else the writer's "cannot write PATH[: reason]" with the path cut
// as every quote from the script is.
std::string write_output(const Output &output)
{
    std::string error = write_outputs({output});
    if (const std::string named = "cannot write " + output.path; error.starts_with(named))
        error.replace(0, named.size(), "cannot write " + excerpt(output.path));
    return error;
}

void front_present()
{
    for (auto it = s_captures.begin(); it != s_captures.end();) {
        if (--it->frames_left > 0) {
            ++it;
            continue;
        }
        std::string error = write_output(it->raw ? frame_raw(it->path) : frame_png(it->path));
        if (!error.empty() && !s_capture_error)
            s_capture_error = CaptureError{it->where, error};
        it = s_captures.erase(it);
    }
}

// Queued events reach the unit whenever no key is pending, as clicks do. A firmware waiting loop
// gets one timer tick a call, so every wait that counts ticks comes to its end.
void front_process_messages(bool waiting)
{
    if (waiting) {
        host_timer_tick();
        serve_late_rx();
    }
    if (!s_key_queue.empty() && g_key_event == 0) {
        host_key_click(s_key_queue.front());
        s_key_queue.pop_front();
    }
    ComDispatchDrain();   // serial events of an open port
}

const HostFrontEnd kFront = {front_present, front_process_messages};

// One line of a script's report; the script's words in it may be anything a file holds.
void report(std::ostream &err, const std::string &where, const std::string &what)
{
    err << printable_text(where + ": " + what) << '\n';
}

// Stops the script: status 2 for a line that cannot be played, 1 for a file that cannot be written.
// Reported at the line being played, or at `where` when an earlier line asked for what failed.
struct ScriptError {
    std::string message;
    int status = 2;
    std::string where = {};
};

void must_write(const Output &output)
{
    if (std::string error = write_output(output); !error.empty())
        throw ScriptError{error, 1};
}

long to_long(const std::string &s, long lo, long hi)
{
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || errno || v < lo || v > hi)
        throw ScriptError{"bad number " + quoted(s) + " (expected a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ")"};
    return v;
}

std::vector<uint8_t> hex_bytes(std::vector<std::string>::const_iterator from,
                               std::vector<std::string>::const_iterator to)
{
    std::vector<uint8_t> bytes;
    for (auto h = from; h != to; ++h)
        bytes.push_back(uint8_t(to_long(h->rfind("0x", 0) == 0 ? *h : "0x" + *h, 0, 255)));
    return bytes;
}

void need(const std::vector<std::string> &args, size_t lo, size_t hi)
{
    if (args.size() < lo || args.size() > hi)
        throw ScriptError{"wrong number of arguments"};
}

int64_t parse_clock(const std::string &s)
{
    struct tm t {};
    const char *end = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &t);
    if (!end || *end)
        throw ScriptError{"bad time " + quoted(s) + " (expected YYYY-MM-DDTHH:MM:SS)"};
    // strptime takes any day up to 31 and a 60th second; a date that does not exist (30 February,
    // 23:59:60) would roll over into the next month or day, so it is refused.
    const struct tm asked = t;
    const time_t when = timegm(&t);
    struct tm back {};
    if (!gmtime_r(&when, &back) || back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon ||
        back.tm_mday != asked.tm_mday || back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min ||
        back.tm_sec != asked.tm_sec)
        throw ScriptError{"bad time " + quoted(s) + " (no such date or time)"};
    return int64_t(when);
}

std::string value_of(const std::string &name)
{
    if (auto v = unit_var_get(name))
        return *v;
    if (name == "Caption")
        return host_caption();
    if (name == "Shape1")
        return host_alarm_lamp_red() ? "red" : "maroon";
    if (auto label = host_control_label(name))
        return *label;
    if (auto position = host_control_position(name))
        return std::to_string(*position);
    if (name == "Memo1.lines")
        return std::to_string(host_memo_lines().size());
    if (name == "Memo1") {
        const auto &lines = host_memo_lines();
        return lines.empty() ? std::string() : lines.back();
    }
    throw ScriptError{"unknown name " + quoted(name)};
}

// Where `compare` puts a frame that differs from its golden: in the working directory, under the
// golden's file name with ".actual.png" for its ".png".
std::string actual_name(const std::string &golden)
{
    std::string name = golden.substr(golden.find_last_of('/') + 1);
    if (name.size() > 4 && ascii_equal(name.substr(name.size() - 4), ".png"))
        name.resize(name.size() - 4);
    return name + ".actual.png";
}

enum class LineRead { line, end, too_long };

// The script's next line, without its LF or CR LF, taken straight from the stream's buffer: the
// script runs as it comes and no more than one line of it is held. A stream buffer that throws (a
// read that failed) leaves the stream bad, as the stream's own reads would, and ends the script
// without the line it cut.
LineRead next_line(std::istream &in, std::string &line)
{
    line.clear();
    std::streambuf &buffer = *in.rdbuf();
    try {
        for (int c; (c = buffer.sbumpc()) != std::char_traits<char>::eof();) {
            if (c == '\n')
                return LineRead::line;
            if (c == '\r' && buffer.sgetc() == '\n') {   // a CR LF ends the line, as an LF does
                buffer.sbumpc();
                return LineRead::line;
            }
            if (line.size() == kLineBytes)
                return LineRead::too_long;
            line.push_back(char(c));
        }
    } catch (const std::system_error &) {
        in.setstate(std::ios::badbit);
        return LineRead::end;
    }
    return line.empty() ? LineRead::end : LineRead::line;
}

class Runner {
public:
    Runner(std::ostream &out, std::ostream &err) : out_(out), err_(err) {}

    int failures = 0;

    void run(const std::string &cmd, const std::vector<std::string> &a)
    {
        if (cmd == "power-on") {
            need(a, 0, 0);
            host_power_on();
        } else if (cmd == "key") {
            need(a, 1, 1000);
            for (const auto &k : a)
                s_key_queue.push_back(uint8_t(to_long(k, 1, 8)));
        } else if (cmd == "pass") {
            need(a, 0, 1);
            long n = a.empty() ? 1 : to_long(a[0], 0, 100000000);
            for (long i = 0; i < n && !g_power_off; i++)
                host_main_loop_pass();
        } else if (cmd == "tick") {
            need(a, 0, 1);
            long n = a.empty() ? 1 : to_long(a[0], 0, 100000000);
            for (long i = 0; i < n; i++)
                host_timer_tick();
        } else if (cmd == "off") {
            need(a, 0, 0);
            host_request_power_off();
        } else if (cmd == "clock") {
            need(a, 1, 1);
            host_clock_fix(parse_clock(a[0]));
        } else if (cmd == "shot") {
            need(a, 1, 1);
            must_write(frame_png(a[0]));
        } else if (cmd == "capture" || cmd == "capture-frame") {
            need(a, 2, 2);
            s_captures.push_back({to_long(a[0], 1, 100000000), a[1], cmd == "capture-frame", where_});
        } else if (cmd == "frame") {
            need(a, 1, 1);
            must_write(frame_raw(a[0]));
        } else if (cmd == "set") {
            need(a, 2, 2);
            const ControlDef *control = host_control_find(a[0]);
            if (!control)
                throw ScriptError{"unknown control " + quoted(a[0])};
            // A bar stops at its ends, as under the user's hand; a check box has no third state.
            const bool box = control->kind == ControlKind::CHECK_BOX;
            host_control_set(a[0], int32_t(to_long(a[1], box ? 0 : INT32_MIN, box ? 1 : INT32_MAX)));
        } else if (cmd == "settings") {
            need(a, 1, 1);
            must_write(file_output(a[0], std::string(reinterpret_cast<const char *>(&g_settings), sizeof g_settings)));
        } else if (cmd == "rx") {
            need(a, 1, 100000);
            std::vector<uint8_t> bytes = hex_bytes(a.begin(), a.end());
            host_serial_rx(bytes.data(), bytes.size());
        } else if (cmd == "rx-after") {
            need(a, 2, 100000);
            s_late_rx.push_back({to_long(a[0], 1, 100000000), hex_bytes(a.begin() + 1, a.end())});
        } else if (cmd == "link") {
            need(a, 1, 1);
            if (a[0] != "gps" && a[0] != "ahrs")
                throw ScriptError{"link takes gps or ahrs"};
            g_gps_mode = a[0] == "gps";
        } else if (cmd == "print") {
            need(a, 1, 1);
            // A text may hold any byte: a poked one, a sentence received from the serial line.
            out_ << printable_text(a[0] + ' ' + value_of(a[0])) << '\n';
            // Each answer goes out as it is made, so that a script fed through a FIFO sees it at
            // once; standard output that cannot take it keeps the reason for the runner's end.
            out_.flush();
            flush_standard_output();
        } else if (cmd == "poke") {
            need(a, 2, 2);
            // What a variable cannot hold is refused, never cut or wrapped into another value.
            if (ScreenFn fn = unit_screen_by_name(a[1]); fn && a[0] == "g_current_screen") {
                g_current_screen = fn;
            } else if (const auto room = unit_var_text_room(a[0])) {
                if (!unit_var_set_text(a[0], a[1]))
                    throw ScriptError{"text " + quoted(a[1]) + " too long for " + excerpt(a[0]) + " (" +
                                      std::to_string(a[1].size()) + " bytes, expected at most " +
                                      std::to_string(*room) + ")"};
            } else if (const auto range = unit_var_range(a[0])) {
                unit_var_set(a[0], to_long(a[1], range->lo, range->hi));
            } else if (a[0] == "g_current_screen") {
                throw ScriptError{"unknown screen " + quoted(a[1])};
            } else {
                throw ScriptError{"unknown or read-only name " + quoted(a[0])};
            }
        } else if (cmd == "expect") {
            need(a, 2, SIZE_MAX);
            // The value as print writes it, escapes included, against the rest of the line.
            const std::string printed = printable_text(value_of(a[0]));
            const std::string wanted = rest_of_line(line_, 2);
            if (printed != wanted)
                fail_shown(printable_text(excerpt(a[0])) + " is '" + excerpt(printed) + "', expected " +
                           quoted_as_printed(wanted));
        } else if (cmd == "memo-clear") {
            need(a, 0, 0);
            host_memo_clear();
        } else if (cmd == "expect-memo") {
            need(a, 1, 100000);
            expect_memo(a);
        } else if (cmd == "expect-pixel") {
            need(a, 3, 3);
            long x = to_long(a[0], 0, GFX_WIDTH - 1), y = to_long(a[1], 0, GFX_HEIGHT - 1);
            long c = to_long(a[2], 0, 255);
            int got = g_frame_buffer[x + GFX_WIDTH * y];
            if (got != c)
                fail("pixel (" + excerpt(a[0]) + ", " + excerpt(a[1]) + ") is " + std::to_string(got) + ", expected " + excerpt(a[2]));
        } else if (cmd == "compare") {
            need(a, 1, 1);
            compare(a[0]);
        } else {
            throw ScriptError{"unknown command " + quoted(cmd)};
        }
        if (s_capture_error) {
            const CaptureError e = *s_capture_error;
            s_capture_error.reset();
            throw ScriptError{e.message, 1, e.where};
        }
    }

    // The line being played (its comment left out) and where it stands in the script.
    void set_line(const std::string &where, const std::string &line)
    {
        where_ = where;
        line_ = line;
    }

    void set_script_dir(const std::string &dir)
    {
        script_dir_ = dir;
    }

private:
    std::ostream &out_;
    std::ostream &err_;
    std::string where_;
    std::string line_;
    std::string script_dir_;

    void fail(const std::string &what)
    {
        report(err_, where_, what);
        failures++;
    }

    // A failed expectation whose words are already as a terminal may show them.
    void fail_shown(const std::string &shown)
    {
        err_ << printable_text(where_) << ": " << shown << '\n';
        failures++;
    }

    // The memo's last lines, oldest first.
    void expect_memo(const std::vector<std::string> &want)
    {
        const auto &lines = host_memo_lines();
        std::vector<std::string> got(lines.end() - long(std::min(want.size(), lines.size())), lines.end());
        if (got == want)
            return;
        std::string text;
        for (const auto &l : got)
            text += (text.empty() ? "" : " ") + l;
        fail("Memo1 ends in " + quoted(text));
    }

    // Golden image: the frame through the palette must match the PNG pixel for pixel.
    void compare(const std::string &name)
    {
        std::string path = name;
        if (!path.empty() && path[0] != '/' && !script_dir_.empty())
            path = script_dir_ + "/" + name;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        std::string why;
        if (!png_read_rgb(path, w, h, rgb, why)) {
            if (!std::getenv("EFIS_UPDATE_GOLDEN"))
                throw ScriptError{"cannot read " + excerpt(path) + ": " + why};
            w = GFX_WIDTH;
            h = GFX_HEIGHT;
            rgb.assign(size_t(GFX_PIXELS) * 3, 1);   // no golden yet: every pixel differs
        }
        if (w != GFX_WIDTH || h != GFX_HEIGHT) {
            fail(excerpt(path) + " is " + std::to_string(w) + " x " + std::to_string(h));
            return;
        }
        std::vector<uint8_t> mine = frame_rgb(g_frame_buffer);
        long differ = 0;
        for (size_t i = 0; i + 2 < mine.size(); i += 3)
            if (std::memcmp(&mine[i], &rgb[i], 3) != 0)
                differ++;
        if (differ && std::getenv("EFIS_UPDATE_GOLDEN")) {
            must_write(frame_png(path));
            report(err_, where_, "updated " + excerpt(path));
        } else if (differ) {
            const std::string actual = actual_name(name);
            const std::string error = write_output(frame_png(actual));
            fail(std::to_string(differ) + " pixels differ from " + excerpt(path) +
                 (error.empty() ? " (frame written to " + excerpt(actual) + ")" : " (" + error + ")"));
        }
    }
};

} // namespace

void script_install_front_end()
{
    host_create(&kFront);
}

int script_run(std::istream &in, const std::string &script_name, std::ostream &out, std::ostream &err)
{
    s_captures.clear();
    s_capture_error.reset();
    Runner runner(out, err);
    if (auto slash = script_name.find_last_of('/'); slash != std::string::npos)
        runner.set_script_dir(script_name.substr(0, slash));
    std::string line;
    long long number = 0;
    for (LineRead read; (read = next_line(in, line)) != LineRead::end;) {
        const std::string where = script_name + ":" + std::to_string(++number);
        if (read == LineRead::too_long) {
            report(err, where, "line longer than " + std::to_string(kLineBytes) + " bytes: " + quoted(line));
            s_captures.clear();
            return 2;
        }
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd))
            continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        runner.set_line(where, line);
        try {
            runner.run(cmd, args);
        } catch (const ScriptError &e) {
            report(err, e.where.empty() ? where : e.where, e.message);
            s_captures.clear();
            return e.status;
        }
    }
    // A capture whose frame never came is a file the script asked for and did not get.
    for (const Capture &c : s_captures)
        report(err, c.where, "cannot write " + excerpt(c.path) + ": the script ended before its frame was presented");
    const bool pending = !s_captures.empty();
    s_captures.clear();
    return runner.failures || pending ? 1 : 0;
}
