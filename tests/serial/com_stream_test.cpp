// The port stream through a pseudo-terminal, and port enumeration on a made-up /sys tree.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pty_fixture.h"
#include "serial/com_stream.h"

namespace {

namespace fs = std::filesystem;

using StreamTest = PtyTest;

} // namespace

TEST_F(StreamTest, ReadsAndWritesGoThroughTheOpenPort)
{
    TComPort port;
    port.SetPort(device_);
    // With an empty event set no handler takes the bytes, so the ones sent below stay queued for
    // InputCount and Read.
    port.SetEvents({});
    port.Open();
    TComStream stream(&port);

    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(receive(5), "hello");

    send("abc");
    // The pseudo-terminal may hand the bytes over later, so the test waits for all three to be
    // queued before reading.
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 3; }));
    char buf[10] = {};
    EXPECT_EQ(stream.Read(buf, 10), 3) << "returns at once with what is queued";
    EXPECT_EQ(std::string(buf, 3), "abc");
    // The queue is empty now, and Read returns 0 at once instead of blocking.
    EXPECT_EQ(stream.Read(buf, 10), 0);

    struct Seek {
        int64_t offset;
        TSeekOrigin origin;
    };
    // Seek answers 0 for every case here, including offsets past the end or before the start.
    for (Seek s : {Seek{0, soBeginning}, Seek{100, soBeginning}, Seek{-5, soCurrent}, Seek{7, soEnd}})
        EXPECT_EQ(stream.Seek(s.offset, s.origin), 0) << s.offset;
}

TEST_F(StreamTest, AClosedPortOrNoPortRaisesThePortsErrors)
{
    TComPort port;
    port.SetPort(device_);
    // none wraps a null port and must fail exactly as the closed one does.
    TComStream closed(&port), none(nullptr);
    char buf[4] = {};
    // On a closed or missing port, Read raises code 3 and Write raises code 2.
    EXPECT_EQ(code_of([&] { closed.Read(buf, 4); }), 3);
    EXPECT_EQ(code_of([&] { closed.Write("x", 1); }), 2);
    EXPECT_EQ(code_of([&] { none.Read(buf, 4); }), 3);
    EXPECT_EQ(code_of([&] { none.Write("x", 1); }), 2);
}

TEST(PortEnumeration, ListsTtyDevicesWithARealDeviceBehindThem)
{
    // mkdtemp replaces the Xs in place, so the template must be a writable array, not a literal.
    char tmpl[] = "/tmp/efis-sys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    const fs::path tty = root / "class/tty";
    fs::create_directories(root / "devices/uart");
    fs::create_directories(root / "devices/usb");
    struct Entry {
        const char *name;
        const char *device;   // link target, or nullptr for none
        const char *type;     // contents of "type", or nullptr for none
    };
    // Only entries whose device link resolves are listed. ttyS entries also need a type other than
    // 0, which drops ttyS1, while ttyUSB0 counts with no type file at all.
    const Entry entries[] = {
        {"ttyUSB0", "../../../devices/usb", nullptr},
        {"ttyS10", "../../../devices/uart", "4\n"},
        {"ttyS0", "../../../devices/uart", "4\n"},
        {"ttyS1", "../../../devices/uart", "0\n"},    // a slot with no UART
        {"ttyACM0", "../../../devices/gone", nullptr}, // unplugged: the link leads nowhere
        {"tty0", nullptr, nullptr},                    // console
        {"ptmx", nullptr, nullptr},                    // pseudo-terminal master
        {"ttyp0", nullptr, nullptr},                   // old-style pseudo-terminal
    };
    for (const auto &e : entries) {
        fs::create_directories(tty / e.name);
        if (e.device)
            fs::create_directory_symlink(e.device, tty / e.name / "device");
        if (e.type)
            std::ofstream(tty / e.name / "type") << e.type;
    }

    // The stale entry shows the list is cleared before it is filled.
    std::vector<std::string> ports = {"stale"};
    EnumComPorts(ports, tty.string());
    // The entries were created in another order, so the result is sorted as strings: "ttyS0" <
    // "ttyS10" < "ttyUSB0".
    EXPECT_EQ(ports, (std::vector<std::string>{"ttyS0", "ttyS10", "ttyUSB0"}));

    fs::create_directories(root / "empty");
    EnumComPorts(ports, (root / "empty").string());
    EXPECT_TRUE(ports.empty()) << "no serial ports";

    ports = {"kept"};
    int os_error = 0;
    // A missing directory raises code 23 with ENOENT as the OS error, and the list keeps its old
    // contents.
    EXPECT_EQ(code_of([&] { EnumComPorts(ports, (root / "missing").string()); }, &os_error), 23);
    EXPECT_EQ(os_error, ENOENT);
    EXPECT_EQ(ports, std::vector<std::string>{"kept"});
    fs::remove_all(root);

    // This machine's own list never holds a pseudo-terminal or a console.
    if (fs::exists(kSysTtyRoot)) {
        EnumComPorts(ports);
        for (const auto &p : ports) {
            // rfind from position 0 can only match at the start, so this tests for a "pt" prefix.
            EXPECT_NE(p.rfind("pt", 0), 0u) << p;
            EXPECT_NE(p, "tty") << p;
            EXPECT_NE(p, "console") << p;
        }
    }
}
