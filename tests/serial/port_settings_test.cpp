// Storing and loading port settings through ini files and the registry stand-in, including
// damaged files and system calls that fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/output_files.h"
#include "pty_fixture.h"
#include "serial/ini_store.h"
#include "serial/serial_port.h"
#include "tests/acl_bytes.h"
#include "tests/host/child_process.h"
#include "tests/mode_owner_calls.h"

// The system's calls that a store makes, failed or watched for tests: the test program's own
// definitions below, and fchmod and fchown of mode_owner_calls.h, come before the C library's and
// hand every call on to it unless armed.
namespace {

struct SystemFaults {
    int lock_owner = 0;                // errno of every fchown of a lock (NAME.lock)
    int settings_mode = 0;             // errno of every fchmod of another file (the settings' temporary)
    std::string status_of;             // the name whose next stat fails with status_error
    int status_error = 0;
    std::string look_at;               // the name whose next look_fails looks by lstat fail with look_error
    int look_fails = 0;
    int look_error = 0;
    bool umask_unreadable = false;     // /proc/self/status, where the umask is read, cannot be opened
    std::vector<std::string> *synced = nullptr;   // gets each folder that fsync syncs
    std::string sync_fails;            // the folder whose syncs fail with EIO
    // Called with a lock's name before the first change of its mode or owner ("made") and after
    // each change of its mode ("taken").
    void (*lock_identity)(const std::string &lock, const char *moment) = nullptr;
};
SystemFaults s_faults;
std::string s_lock_seen;   // the lock whose identity lock_identity has seen begin

template <typename Fn> Fn next_in_line(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

std::string name_of(int fd)
{
    char name[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name);
    return n > 0 ? std::string(name, size_t(n)) : "";
}

bool is_lock(const std::string &name)
{
    return name.ends_with(".lock");
}

// A change of a lock's mode or owner about to be made (mode_owner_calls.h): failed with
// lock_owner, and shown to lock_identity. A change of another file's mode fails with settings_mode.
int lock_changing(int fd, bool owner)
{
    const std::string name = name_of(fd);
    if (!is_lock(name))
        return owner ? 0 : s_faults.settings_mode;
    if (owner && s_faults.lock_owner)
        return s_faults.lock_owner;
    if (s_faults.lock_identity && name != s_lock_seen) {
        s_lock_seen = name;
        s_faults.lock_identity(name, "made");
    }
    return 0;
}

void lock_mode_changed(int fd)
{
    if (s_faults.lock_identity && is_lock(name_of(fd)))
        s_faults.lock_identity(name_of(fd), "taken");
}

} // namespace

extern "C" int stat(const char *path, struct stat *st) noexcept
{
    static const auto real = next_in_line<int (*)(const char *, struct stat *)>("stat");
    if (!s_faults.status_of.empty() && s_faults.status_of == path) {
        s_faults.status_of.clear();
        errno = s_faults.status_error;
        return -1;
    }
    return real(path, st);
}

extern "C" int lstat(const char *path, struct stat *st) noexcept
{
    static const auto real = next_in_line<int (*)(const char *, struct stat *)>("lstat");
    if (s_faults.look_fails > 0 && s_faults.look_at == path) {
        s_faults.look_fails--;
        errno = s_faults.look_error;
        return -1;
    }
    return real(path, st);
}

extern "C" int fsync(int fd)
{
    static const auto real = next_in_line<int (*)(int)>("fsync");
    struct stat st {};
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (s_faults.synced && folder)
        s_faults.synced->push_back(name_of(fd));
    if (folder && !s_faults.sync_fails.empty() && name_of(fd) == s_faults.sync_fails) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" FILE *fopen(const char *path, const char *mode)
{
    static const auto real = next_in_line<FILE *(*)(const char *, const char *)>("fopen");
    if (s_faults.umask_unreadable && std::strcmp(path, "/proc/self/status") == 0) {
        errno = ENOENT;
        return nullptr;
    }
    return real(path, mode);
}

namespace {

namespace fs = std::filesystem;

// A private configuration folder for each test.
class SettingsTest : public PtyTest {
protected:
    void SetUp() override
    {
        PtyTest::SetUp();
        const char *old = std::getenv("XDG_CONFIG_HOME");
        had_old_ = old != nullptr;
        if (old)
            old_ = old;
        char tmpl[] = "/tmp/efis-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        g_mode_or_owner_changing = lock_changing;
        g_mode_changed = lock_mode_changed;
    }
    void TearDown() override
    {
        g_mode_or_owner_changing = nullptr;
        g_mode_changed = nullptr;
        if (had_old_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
        PtyTest::TearDown();
    }
    std::string file(const std::string &name) const { return dir_ + "/" + name; }
    void write_file(const std::string &name, const std::string &text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read_file(const std::string &name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir_, old_;
    bool had_old_ = false;
};

constexpr TStoredProps kAllGroups = {spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers};

// Every stored setting set away from its default.
void set_everything(TComPort &p)
{
    p.SetPort("/dev/ttyUSB3");
    p.SetBaudRate(brCustom);
    p.SetCustomBaudRate(31250);
    p.SetStopBits(sbTwoStopBits);
    p.SetDataBits(dbSeven);
    p.Parity().SetBits(prMark);
    p.SetEventChar('\n');
    p.SetDiscardNull(true);
    p.Parity().SetCheck(true);
    p.Parity().SetReplace(true);
    p.Parity().SetReplaceChar(' ');
    p.Buffer().SetOutputSize(512);
    p.Buffer().SetInputSize(4096);
    p.Timeouts().SetReadInterval(5);
    p.Timeouts().SetReadTotalC(6);
    p.Timeouts().SetReadTotalM(7);
    p.Timeouts().SetWriteTotalC(8);
    p.Timeouts().SetWriteTotalM(9);
    p.FlowControl().SetControlRTS(rtsToggle);
    p.FlowControl().SetControlDTR(dtrHandshake);
    p.FlowControl().SetDSRSensitivity(true);
    p.FlowControl().SetOutCTSFlow(true);
    p.FlowControl().SetOutDSRFlow(true);
    p.FlowControl().SetTxContinueOnXoff(true);
    p.FlowControl().SetXonXoffIn(true);
    p.FlowControl().SetXonXoffOut(true);
    p.FlowControl().SetXoffChar(char(200));
    p.FlowControl().SetXonChar('#');
}

void expect_same(TComPort &a, TComPort &b, const char *how)
{
    EXPECT_EQ(a.Port(), b.Port()) << how;
    EXPECT_EQ(a.BaudRate(), b.BaudRate()) << how;
    EXPECT_EQ(a.CustomBaudRate(), b.CustomBaudRate()) << how;
    EXPECT_EQ(a.StopBits(), b.StopBits()) << how;
    EXPECT_EQ(a.DataBits(), b.DataBits()) << how;
    EXPECT_EQ(a.Parity().Bits(), b.Parity().Bits()) << how;
    EXPECT_EQ(a.EventChar(), b.EventChar()) << how;
    EXPECT_EQ(a.DiscardNull(), b.DiscardNull()) << how;
    EXPECT_EQ(a.Parity().Check(), b.Parity().Check()) << how;
    EXPECT_EQ(a.Parity().Replace(), b.Parity().Replace()) << how;
    EXPECT_EQ(a.Parity().ReplaceChar(), b.Parity().ReplaceChar()) << how;
    EXPECT_EQ(a.Buffer().OutputSize(), b.Buffer().OutputSize()) << how;
    EXPECT_EQ(a.Buffer().InputSize(), b.Buffer().InputSize()) << how;
    EXPECT_EQ(a.Timeouts().ReadInterval(), b.Timeouts().ReadInterval()) << how;
    EXPECT_EQ(a.Timeouts().ReadTotalConstant(), b.Timeouts().ReadTotalConstant()) << how;
    EXPECT_EQ(a.Timeouts().ReadTotalMultiplier(), b.Timeouts().ReadTotalMultiplier()) << how;
    EXPECT_EQ(a.Timeouts().WriteTotalConstant(), b.Timeouts().WriteTotalConstant()) << how;
    EXPECT_EQ(a.Timeouts().WriteTotalMultiplier(), b.Timeouts().WriteTotalMultiplier()) << how;
    auto &fa = a.FlowControl(), &fb = b.FlowControl();
    EXPECT_EQ(fa.ControlRTS(), fb.ControlRTS()) << how;
    EXPECT_EQ(fa.ControlDTR(), fb.ControlDTR()) << how;
    EXPECT_EQ(fa.DSRSensitivity(), fb.DSRSensitivity()) << how;
    EXPECT_EQ(fa.OutCTSFlow(), fb.OutCTSFlow()) << how;
    EXPECT_EQ(fa.OutDSRFlow(), fb.OutDSRFlow()) << how;
    EXPECT_EQ(fa.TxContinueOnXoff(), fb.TxContinueOnXoff()) << how;
    EXPECT_EQ(fa.XonXoffIn(), fb.XonXoffIn()) << how;
    EXPECT_EQ(fa.XonXoffOut(), fb.XonXoffOut()) << how;
    EXPECT_EQ(fa.XoffChar(), fb.XoffChar()) << how;
    EXPECT_EQ(fa.XonChar(), fb.XonChar()) << how;
}

} // namespace

TEST_F(SettingsTest, BasicGroupWritesItsKeysInTheSectionNamedAfterThePort)
{
    TComPort port;
    port.SetName("ComPort1");
    port.SetBaudRate(br19200);
    port.StoreSettings(stIniFile, "port.ini");
    EXPECT_EQ(read_file("port.ini"), "[ComPort1]\nPort=COM1\nBaudRate=19200\nStopBits=1\nDataBits=8\n"
                                     "Parity=None\nFlowControl=None\n\n");
}

// The basic keys carry the flow control as its preset's name alone: a preset that read back as
// custom would be stored as "Custom", and the load would leave the loading port's own options.
TEST_F(SettingsTest, EachFlowControlPresetReadsBackThroughAStoreAndLoadOfTheBasicKeys)
{
    struct Case {
        TFlowControl preset;
        const char *stored;
    };
    const Case cases[] = {{fcNone, "None"}, {fcHardware, "Hardware"}, {fcSoftware, "Software"}};
    for (const Case &c : cases) {
        TComPort stored, loaded;
        stored.SetName("ComPort1");
        loaded.SetName("ComPort1");
        stored.FlowControl().SetFlowControl(c.preset);
        loaded.FlowControl().SetControlRTS(rtsToggle);   // options of no preset, for the load to replace
        loaded.FlowControl().SetXonXoffIn(true);
        stored.StoreSettings(stIniFile, "flow.ini");
        const std::string text = read_file("flow.ini");
        EXPECT_NE(text.find(std::string("\nFlowControl=") + c.stored + "\n"), std::string::npos) << text;
        loaded.LoadSettings(stIniFile, "flow.ini");
        EXPECT_EQ(loaded.FlowControl().FlowControl(), c.preset) << c.stored;
    }
}

TEST_F(SettingsTest, EverySettingRoundTripsThroughAnIniFileAndTheRegistry)
{
    struct Case {
        const char *how;
        TStoreType type;
        std::string target;
    };
    const Case cases[] = {
        {"ini file below the configuration folder", stIniFile, "efis/port.ini"},
        {"ini file by absolute path", stIniFile, ""},
        {"registry, current user", stRegistry, "HKEY_CURRENT_USER\\Software\\Efis"},
        {"registry, local machine, trailing separator", stRegistry, "hkey_local_machine\\Software\\Efis\\"},
    };
    for (auto c : cases) {
        if (c.target.empty())
            c.target = file("absolute.ini");
        TComPort stored, loaded;
        stored.SetName("ComPort1");
        loaded.SetName("ComPort1");
        stored.SetStoredProps(kAllGroups);
        loaded.SetStoredProps(kAllGroups);
        set_everything(stored);
        stored.StoreSettings(c.type, c.target);
        loaded.LoadSettings(c.type, c.target);
        expect_same(stored, loaded, c.how);
    }
    EXPECT_TRUE(fs::exists(file("efis-registry/HKEY_CURRENT_USER.ini")));
    EXPECT_TRUE(fs::exists(file("efis-registry/HKEY_LOCAL_MACHINE.ini")));
}

TEST_F(SettingsTest, CharactersAndBooleansUseTheirTextForms)
{
    TComPort port;
    port.SetName("P");
    port.SetStoredProps({spFlowControl, spOthers});
    port.SetEventChar(' ');
    port.FlowControl().SetXoffChar('A');
    port.StoreSettings(stIniFile, "chars.ini");
    std::string text = read_file("chars.ini");
    EXPECT_NE(text.find("EventChar=#32\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FlowControl.XonChar=#17\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FlowControl.XoffChar=A\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DiscardNull=No\n"), std::string::npos) << text;

    struct Case {
        const char *stored;
        char xon;
    };
    const Case cases[] = {{"A", 'A'},      {"#300", char(44)}, {"#17", 17},   {"#", '#'},
                          {"#abc", 0},     {"", 0},            {"AB", 'A'},   {"#-1", char(255)}};
    for (auto c : cases) {
        write_file("chars.ini", std::string("[P]\nFlowControl.XonChar=") + c.stored + "\nDiscardNull=yes\n");
        TComPort p;
        p.SetName("P");
        p.SetStoredProps({spFlowControl, spOthers});
        p.LoadSettings(stIniFile, "chars.ini");
        EXPECT_EQ(int(uint8_t(p.FlowControl().XonChar())), int(uint8_t(c.xon))) << "stored " << c.stored;
        EXPECT_TRUE(p.DiscardNull()) << "Boolean text matched ignoring case";
    }
}

TEST_F(SettingsTest, MissingKeysKeepTheCurrentSettingsAndThePresetComesFirst)
{
    write_file("flow.ini", "[ComPort1]\nFlowControl=Hardware\nFlowControl.XonXoffIn=Yes\n");
    TComPort port;
    port.SetName("ComPort1");
    port.SetStoredProps({spBasic, spFlowControl});
    port.FlowControl().SetOutDSRFlow(true);
    port.SetBaudRate(br57600);
    port.LoadSettings(stIniFile, "flow.ini");
    EXPECT_TRUE(port.FlowControl().OutDSRFlow()) << "missing key keeps the setting";
    EXPECT_EQ(port.BaudRate(), br57600);
    EXPECT_EQ(port.FlowControl().ControlRTS(), rtsHandshake) << "from the preset";
    EXPECT_TRUE(port.FlowControl().OutCTSFlow()) << "from the preset";
    EXPECT_TRUE(port.FlowControl().XonXoffIn()) << "the later key overrides the preset";
    EXPECT_EQ(port.FlowControl().FlowControl(), fcCustom);
}

TEST_F(SettingsTest, DamagedIniFilesGiveDefaultsOrTheLoadError)
{
    std::string garbage;
    for (int i = 0; i < 4096; i++)
        garbage.push_back(char((i * 131 + 7) & 0xFF));
    struct Case {
        const char *what;
        std::string text;
        int code;                  // 0: loads
        TBaudRate baud;            // afterwards
        int32_t input_size;
    };
    const Case cases[] = {
        {"binary garbage", garbage, 0, br9600, 1024},
        {"no section line", "BaudRate=19200\n", 0, br9600, 1024},
        {"unclosed section line", "[ComPort1\nBaudRate=19200\n", 0, br9600, 1024},
        {"unknown baud text", "[ComPort1]\nBaudRate=fast\n", 0, br9600, 1024},
        {"lines without '='", "[ComPort1]\nBaudRate\n=19200\nBuffer.InputSize 99\n", 0, br9600, 1024},
        {"number that is not one", "[ComPort1]\nBuffer.InputSize=12ab\n", 0, br9600, 1024},
        {"number past 32 bits", "[ComPort1]\nBuffer.InputSize=99999999999\n", 0, br9600, 1024},
        {"a very long line", "[ComPort1]\nPort=" + std::string(100000, 'x') + "\nBaudRate=4800\n", 0, br4800, 1024},
        {"carriage returns and blanks", "[ComPort1]\r\n BaudRate = 2400 \r\n", 0, br2400, 1024},
        {"a byte-order mark before the first section", "\xEF\xBB\xBF[ComPort1]\nBaudRate=2400\n", 0, br2400, 1024},
        {"a comment after a section's name", "[ComPort1] ; the receiver\nBaudRate=2400\n[Other]# x\nBaudRate=110\n", 0,
         br2400, 1024},
        {"a ']' in a section name's comment", "[ComPort1] ; the receiver [v2]\nBaudRate=2400\n", 0, br2400, 1024},
        {"a section line with more after its ']'", "[ComPort1]x\nBaudRate=19200\n", 0, br9600, 1024},
        {"keys after a damaged section line", "[ComPort1]\nBuffer.InputSize=2048\n[Damaged\nBaudRate=19200\n", 0,
         br9600, 2048},
        {"repeated key: the first wins", "[ComPort1]\nBaudRate=1200\nBaudRate=600\n", 0, br1200, 1024},
        {"no line end at the end", "[ComPort1]\nBuffer.InputSize=2048", 0, br9600, 2048},
        {"file larger than any settings file", std::string(IniFile::kMaxFileSize + 1, '\n'), 17, br9600, 1024},
    };
    for (const auto &c : cases) {
        write_file("damaged.ini", c.text);
        TComPort port;
        port.SetName("ComPort1");
        port.SetStoredProps({spBasic, spBuffer});
        EXPECT_EQ(code_of([&] { port.LoadSettings(stIniFile, "damaged.ini"); }), c.code) << c.what;
        EXPECT_EQ(port.BaudRate(), c.baud) << c.what;
        EXPECT_EQ(port.Buffer().InputSize(), c.input_size) << c.what;
    }
    // Not a file at all: a folder, and a device that never ends. As root, the device is a node
    // of the test's own, so that a store gone wrong cannot replace the machine's.
    fs::create_directory(file("folder.ini"));
    std::string endless = "/dev/zero";
    if (geteuid() == 0) {
        endless = file("zero");
        ASSERT_EQ(mknod(endless.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0) << std::strerror(errno);
    }
    for (const std::string &target : {file("folder.ini"), endless}) {
        TComPort port;
        EXPECT_EQ(code_of([&] { port.LoadSettings(stIniFile, target); }), 17) << target;
        EXPECT_EQ(code_of([&] { port.StoreSettings(stIniFile, target); }), 16) << target;
    }
    // A missing file keeps every setting.
    TComPort port;
    port.SetBaudRate(br110);
    port.LoadSettings(stIniFile, "none.ini");
    EXPECT_EQ(port.BaudRate(), br110);
}

TEST_F(SettingsTest, StoringKeepsOtherSectionsAndRefusesUnstorableNames)
{
    write_file("shared.ini", "[Other]\nKey=Value\n");
    TComPort port;
    port.SetName("ComPort1");
    port.StoreSettings(stIniFile, "shared.ini");
    IniFile ini;
    ASSERT_EQ(ini.load(file("shared.ini")), 0);
    EXPECT_EQ(ini.read("other", "key", ""), "Value");
    EXPECT_EQ(ini.read("ComPort1", "Port", ""), "COM1");

    // A port name cannot add keys of its own.
    port.SetPort("COM2\nBaudRate=110");
    port.StoreSettings(stIniFile, "shared.ini");
    ASSERT_EQ(ini.load(file("shared.ini")), 0);
    EXPECT_EQ(ini.read("ComPort1", "Port", ""), "COM2\nBaudRate=110");
    EXPECT_EQ(ini.read("ComPort1", "BaudRate", ""), "9600");

    // A section line cannot hold this name.
    port.SetName("Com]Port");
    EXPECT_EQ(code_of([&] { port.StoreSettings(stIniFile, "shared.ini"); }), 16);
    IniFile after;
    ASSERT_EQ(after.load(file("shared.ini")), 0);
    EXPECT_EQ(after.read("ComPort1", "Port", ""), "COM2\nBaudRate=110") << "a failed store leaves the file as it was";
    EXPECT_FALSE(after.has_section("Com]Port"));

    // Names that a load could not read back are refused, in both stores, and leave no line that
    // would change what the next keys read as.
    struct Refused {
        const char *what;
        std::string section, key;
    };
    const Refused refused[] = {
        {"a section name holding ']'", "Com]Port", "Port"},
        {"a section name with a line break", "Com\nPort", "Port"},
        {"a key name holding ']'", "GPS", "Po]rt"},
        {"a key name with a line break", "GPS", "Po\nrt"},
        {"a key name holding '='", "GPS", "Po=rt"},
        {"a key name that starts with ';'", "GPS", ";Port"},
        {"a key name that starts with '#'", "GPS", "#Port"},
        {"a key name that starts with '['", "GPS", "[Port"},
        {"a key name that is a section line", "GPS", "[GPS] ;x"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        IniFile ini_file;
        EXPECT_FALSE(ini_file.write(r.section, r.key, "1"));
        ASSERT_TRUE(ini_file.write("Next", "After", "2"));
        ASSERT_EQ(ini_file.save(file("refused.ini")), 0);
        EXPECT_EQ(read_file("refused.ini"), "[Next]\nAfter=2\n\n");
        RegistryStore registry;
        ASSERT_EQ(registry.open_key(r.section, true), 0);
        EXPECT_FALSE(registry.write_string(r.key, "1"));
    }
}

// A person's file keeps every byte that the store does not write, and a file the store makes anew
// is as it has always been.
TEST_F(SettingsTest, AStoreChangesOnlyTheLinesItWrites)
{
    struct Case {
        const char *what;
        TStoreType type;
        std::string before, after;   // the file; none before where empty
    };
    const std::string outside = "\xEF\xBB\xBF; made by hand\r\nLoose=1\r\n[Other] ; note\r\n A = 1 \r\nA=2\r\n"
                                "no equals sign\r\n# hash\r\n\r\n" + std::string("nul\0line=4\n", 11) +
                                "[other]\r\nB=3\r\n[Damaged\r\nC=4";
    const Case cases[] = {
        {"no file yet", stIniFile, "", "[GPS]\nEventChar=e\nDiscardNull=Yes\n\n"},
        {"a file the store made", stIniFile, "[A]\nK=V\n\n", "[A]\nK=V\n\n[GPS]\nEventChar=e\nDiscardNull=Yes\n\n"},
        {"every kind of line outside the section", stIniFile, outside,
         outside + "\r\n\r\n[GPS]\r\nEventChar=e\r\nDiscardNull=Yes\r\n\r\n"},
        {"comments inside the section", stIniFile, "[GPS]\n; the receiver\nEventChar=x\n# spare\n\n[Next]\nK=V\n",
         "[GPS]\n; the receiver\nEventChar=e\nDiscardNull=Yes\n# spare\n\n[Next]\nK=V\n"},
        {"the first of a repeated key, with its blanks and its line end", stIniFile,
         "[GPS]\r\n EventChar = x \r\nEventChar=y\r\nDiscardNull=\n", "[GPS]\r\n EventChar = e\r\nEventChar=y\r\nDiscardNull=Yes\n"},
        {"a repeated section", stIniFile, "[GPS]\nEventChar=x\n\n[Other]\nK=V\n\n[gps]\nDiscardNull=No\n; end\n",
         "[GPS]\nEventChar=e\n\n[Other]\nK=V\n\n[gps]\nDiscardNull=Yes\n; end\n"},
        {"new keys after the last key line of a repeated section", stIniFile, "[GPS]\nA=1\n[Other]\nK=V\n[GPS]\nB=2\n\n",
         "[GPS]\nA=1\n[Other]\nK=V\n[GPS]\nB=2\nEventChar=e\nDiscardNull=Yes\n\n"},
        {"a byte-order mark, a header's comment, no end on the last line", stIniFile,
         "\xEF\xBB\xBF[GPS] # the receiver\nEventChar=x", "\xEF\xBB\xBF[GPS] # the receiver\nEventChar=e\nDiscardNull=Yes\n"},
        {"a section without keys", stIniFile, "[GPS]\n\n[Other]\nK=V\n", "[GPS]\nEventChar=e\nDiscardNull=Yes\n\n[Other]\nK=V\n"},
        {"the registry's comments and header comments", stRegistry,
         "; by hand\n[Software\\Efis\\GPS] ; note\nEventChar=sz:x\n# spare\n[Software\\X] ; note\nKey=sz:v\n",
         "; by hand\n[Software\\Efis\\GPS] ; note\nEventChar=sz:e\nDiscardNull=sz:Yes\n# spare\n[Software\\X] ; note\n"
         "Key=sz:v\n"},
    };
    fs::create_directory(file("efis-registry"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool ini = c.type == stIniFile;
        const std::string name = ini ? "hand.ini" : "efis-registry/HKEY_CURRENT_USER.ini";
        const std::string target = ini ? "hand.ini" : "HKEY_CURRENT_USER\\Software\\Efis";
        fs::remove(file(name));
        if (!c.before.empty())
            write_file(name, c.before);
        TComPort stored, loaded;
        stored.SetName("GPS");
        loaded.SetName("GPS");
        stored.SetStoredProps({spOthers});
        loaded.SetStoredProps({spOthers});
        stored.SetEventChar('e');
        stored.SetDiscardNull(true);
        ASSERT_EQ(code_of([&] { stored.StoreSettings(c.type, target); }), 0);
        EXPECT_EQ(read_file(name), c.after);
        EXPECT_EQ(code_of([&] { loaded.LoadSettings(c.type, target); }), 0);
        EXPECT_EQ(loaded.EventChar(), 'e');
        EXPECT_TRUE(loaded.DiscardNull());
    }
}

// A store never leaves a file that a load refuses: one that would take it past the load's limit
// fails before anything is written.
TEST_F(SettingsTest, AStoreNeverLeavesAFileLargerThanALoadReads)
{
    auto store = [](int *os_error) {
        TComPort port;
        port.SetName("ComPort1");
        return code_of([&] { port.StoreSettings(stIniFile, "big.ini"); }, os_error);
    };
    // What a store of the component adds to a file of one section.
    const std::string small = "[Other]\nK=\n\n";
    write_file("big.ini", small);
    ASSERT_EQ(store(nullptr), 0);
    const size_t added = read_file("big.ini").size() - small.size();
    struct Case {
        const char *what;
        size_t over;   // bytes past the limit that the store would leave
        int error;
    };
    const Case cases[] = {
        {"a store that leaves the largest file a load reads", 0, 0},
        {"a store that would leave one byte more", 1, EFBIG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before =
            "[Other]\nK=" + std::string(IniFile::kMaxFileSize + c.over - added - small.size(), 'x') + "\n\n";
        write_file("big.ini", before);
        int os_error = 0;
        EXPECT_EQ(store(&os_error), c.error ? 16 : 0);
        EXPECT_EQ(os_error, c.error);
        IniFile ini;
        EXPECT_EQ(ini.load(file("big.ini")), 0);
        if (c.error) {
            EXPECT_EQ(read_file("big.ini"), before) << "the file as it was";
        } else {
            EXPECT_EQ(read_file("big.ini").size(), size_t(IniFile::kMaxFileSize));
            EXPECT_EQ(ini.read("ComPort1", "Port", ""), "COM1");
        }
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"big.ini", "big.ini.lock"})) << "no temporary left";
    }
}

// A store that makes the settings file syncs every folder on the way to it, up to its file
// system's root, so that the stored file outlives a power cut with the folders that lead to it:
// those it makes, and those an earlier store made and failed (or was killed) before it synced
// them; for a name that is a link, those on the way to the file the link leads to. A store to a
// file that is there syncs only the folder it renames into. A sync that fails fails the store.
TEST_F(SettingsTest, AStoreThatMakesTheFileSyncsEveryFolderOnTheWayToIt)
{
    struct Case {
        TStoreType type;
        const char *target;
        const char *folder;        // the settings' folder, below the configuration folder
        const char *made_before;   // by an earlier store that failed; "" for none
        const char *link = "";     // where the settings' name is a link to; "" for no link
        const char *failing = "";  // a folder whose sync fails with EIO; "" for none
    };
    const Case cases[] = {
        {stIniFile, "a/b/port.ini", "a/b", ""},
        {stRegistry, "HKEY_CURRENT_USER\\Software\\Efis", "efis-registry", ""},
        {stIniFile, "cfg/a/b/port.ini", "cfg/a/b", "cfg/a"},
        {stIniFile, "link/port.ini", "real/a/b", "real/a/b", "../real/a/b/port.ini"},
        {stIniFile, "made/c/port.ini", "made/c", "", "", "made"},
    };
    // The settings' folder and each one above it on its file system.
    auto up_to_root = [](fs::path folder) {
        std::vector<std::string> folders = {folder.string()};
        struct stat at {}, above {};
        stat(folder.c_str(), &at);
        while (folder != folder.root_path()) {
            folder = folder.parent_path();
            if (stat(folder.c_str(), &above) != 0 || above.st_dev != at.st_dev)
                break;
            folders.push_back(folder.string());
            at = above;
        }
        std::sort(folders.begin(), folders.end());
        return folders;
    };
    std::vector<std::string> synced;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        if (c.made_before[0])
            fs::create_directories(file(c.made_before));
        if (c.link[0]) {
            fs::create_directories(fs::path(file(c.target)).parent_path());
            fs::create_symlink(c.link, file(c.target));
        }
        const fs::path folder = fs::canonical(dir_) / c.folder;
        for (const bool makes_file : {true, false}) {
            synced.clear();
            s_faults.synced = &synced;
            if (c.failing[0])
                s_faults.sync_fails = (fs::canonical(dir_) / c.failing).string();
            TComPort port;
            port.SetName("ComPort1");
            int os_error = 0;
            const int code = code_of([&] { port.StoreSettings(c.type, c.target); }, &os_error);
            s_faults.synced = nullptr;
            s_faults.sync_fails.clear();
            if (c.failing[0]) {
                EXPECT_EQ(code, 16) << "the store that could not sync " << c.failing;
                EXPECT_EQ(os_error, EIO);
                break;
            }
            EXPECT_EQ(code, 0);
            std::sort(synced.begin(), synced.end());
            EXPECT_EQ(synced, makes_file ? up_to_root(folder) : std::vector<std::string>{folder.string()})
                << (makes_file ? "the store that made the file" : "a store to the file that is there");
        }
    }
}

TEST_F(SettingsTest, AStoreFollowsNoPlantedLinkAndKeepsTheFilesLinkAndMode)
{
    struct Case {
        const char *what;
        TStoreType type;
        bool settings_link;    // the settings' name is a link to real.ini beside it
        const char *planted;   // a link at NAME and this leads to a file elsewhere; "" for none, and
                               // "PART" for the store's first temporary's name, NAME.PID-0.part
        mode_t mode;           // of the settings file before and after
        enum Owner { kUsers, kNobodys, kWithAcl } owner = kUsers;
                               // the file's and the test's, nobody's (only where the tests run as
                               // root), or the test's with kDaemonMayWrite and a user.note, kept
        enum OldLock { kNoLock, kWideLock, kNobodysLock, kNobodysInTheGroup } old_lock = kNoLock;
                               // none before the store, one left 0644 by an earlier version, one
                               // of nobody's, or nobody's in the file's group (only where the
                               // tests run as root)
    };
    const Case cases[] = {
        {"a link planted at the old temporary's name", stIniFile, false, ".tmp", 0644},
        {"a link planted at the temporary's name", stIniFile, false, "PART", 0644},
        {"a link planted beside the registry's file", stRegistry, false, ".tmp", 0644},
        {"a settings file that is a link", stIniFile, true, "", 0644},
        {"a registry file that is a link", stRegistry, true, "", 0644},
        {"a private settings file", stIniFile, false, "", 0600},
        {"a private registry file", stRegistry, false, "", 0600},
        {"a private settings file behind a link", stIniFile, true, "", 0600},
        {"another user's private settings file", stIniFile, false, "", 0600, Case::kNobodys},
        {"another user's private registry file", stRegistry, false, "", 0600, Case::kNobodys},
        {"a settings file with an ACL and a note", stIniFile, false, "", 0660, Case::kWithAcl},
        {"a private settings file with a lock left wider", stIniFile, false, "", 0600, Case::kUsers, Case::kWideLock},
        {"a private settings file with another user's lock", stIniFile, false, "", 0600, Case::kUsers,
         Case::kNobodysLock},
        {"a private settings file with a lock of another owner alone", stIniFile, false, "", 0600, Case::kUsers,
         Case::kNobodysInTheGroup},
    };
    // A new file would be 0644: only a kept mode makes a private one stay private.
    const mode_t old_mask = umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.owner == Case::kNobodys || c.old_lock == Case::kNobodysLock || c.old_lock == Case::kNobodysInTheGroup) &&
            geteuid() != 0)
            continue;   // only root gives a file away
        for (const auto &entry : fs::directory_iterator(dir_))
            fs::remove_all(entry.path());
        const bool ini = c.type == stIniFile;
        const std::string target = ini ? "store/port.ini" : "HKEY_CURRENT_USER\\Software\\Efis";
        const fs::path settings = ini ? file("store/port.ini") : file("efis-registry/HKEY_CURRENT_USER.ini");
        const fs::path folder = settings.parent_path();
        const fs::path real = c.settings_link ? folder / "real.ini" : settings;
        const bool planted_link = c.planted[0] != '\0';
        const std::string planted = settings.string() + (std::string(c.planted) == "PART"
                                                             ? "." + std::to_string(getpid()) + "-0.part"
                                                             : c.planted);
        fs::create_directories(folder);
        std::ofstream(real) << "[Other]\nKey=Value\n";
        if (c.owner == Case::kNobodys) {
            ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        if (c.owner == Case::kWithAcl) {
            ASSERT_EQ(setxattr(real.c_str(), kAccessAcl, kDaemonMayWrite.data(), kDaemonMayWrite.size(), 0), 0);
            ASSERT_EQ(setxattr(real.c_str(), "user.note", "kept", 4, 0), 0);
        }
        if (c.old_lock != Case::kNoLock) {
            const std::string lock = real.string() + ".lock";
            std::ofstream{lock};
            ASSERT_EQ(chmod(lock.c_str(), c.old_lock == Case::kWideLock ? 0644 : 0600), 0);
            if (c.old_lock == Case::kNobodysLock) {
                ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
            }
            if (c.old_lock == Case::kNobodysInTheGroup) {
                ASSERT_EQ(chown(lock.c_str(), 65534, getegid()), 0);
            }
        }
        if (c.settings_link)
            fs::create_symlink("real.ini", settings);
        if (planted_link) {
            write_file("victim", "untouched");
            fs::create_symlink(file("victim"), planted);
        }

        TComPort stored, loaded;
        stored.SetName("ComPort1");
        loaded.SetName("ComPort1");
        stored.SetPort("/dev/ttyUSB7");
        EXPECT_EQ(code_of([&] { stored.StoreSettings(c.type, target); }), 0);

        EXPECT_EQ(fs::is_symlink(settings), c.settings_link);
        struct stat st {};
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << "mode " << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, c.owner == Case::kNobodys ? 65534 : geteuid());
        EXPECT_EQ(st.st_gid, c.owner == Case::kNobodys ? 65534 : getegid());
        // Its lock, made now or left by an earlier version, is as private as the file and the
        // file's owner's, so that one who may not read the settings cannot hold up their stores,
        // and their owner still may take it.
        struct stat lock {};
        ASSERT_EQ(stat((real.string() + ".lock").c_str(), &lock), 0);
        EXPECT_EQ(lock.st_mode & 0777, c.mode) << std::oct << "mode " << (lock.st_mode & 0777);
        EXPECT_EQ(lock.st_uid, st.st_uid);
        EXPECT_EQ(lock.st_gid, st.st_gid);
        if (c.owner == Case::kWithAcl) {
            char value[256];
            ssize_t size = lgetxattr(real.c_str(), kAccessAcl, value, sizeof value);
            EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(size, 0))), kDaemonMayWrite);
            size = lgetxattr(real.c_str(), "user.note", value, sizeof value);
            EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(size, 0))), "kept");
        }
        IniFile ini_file;
        ASSERT_EQ(ini_file.load(real), 0);
        EXPECT_EQ(ini_file.read("Other", "Key", ""), "Value") << "the file the settings' name leads to gets them";
        loaded.LoadSettings(c.type, target);
        EXPECT_EQ(loaded.Port(), "/dev/ttyUSB7");
        if (planted_link) {
            EXPECT_EQ(read_file("victim"), "untouched");
            EXPECT_TRUE(fs::is_symlink(planted)) << "what the store did not make stays";
        }
        // Nothing else is left beside the settings but the stores' lock, beside the file the
        // settings' name leads to: no temporary of the store's own.
        std::vector<std::string> names, expected = {settings.filename().string()};
        expected.push_back(fs::path(real).filename().string() + ".lock");
        if (c.settings_link)
            expected.push_back("real.ini");
        if (planted_link)
            expected.push_back(fs::path(planted).filename().string());
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    umask(old_mask);
}

// A new settings file's lock gets the mode the file gets, 0666 less the umask: a narrower one
// would keep out the later stores of those the file lets in, a wider one would let those it keeps
// out hold up its stores. Where the umask cannot be read, both are owner-only.
TEST_F(SettingsTest, ANewSettingsFilesLockGetsTheModeTheFileGets)
{
    struct Case {
        const char *what;
        mode_t umask;
        bool umask_unreadable;
        mode_t mode;   // of the file and its lock
    };
    const Case cases[] = {
        {"under the umask 022", 022, false, 0644},
        {"under the umask 002", 002, false, 0664},
        {"under the umask 077", 077, false, 0600},
        {"where the umask cannot be read (no /proc)", 022, true, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file("new.ini"));
        fs::remove(file("new.ini.lock"));
        const mode_t was = umask(c.umask);
        s_faults.umask_unreadable = c.umask_unreadable;
        TComPort port;
        port.SetName("ComPort1");
        EXPECT_EQ(code_of([&] { port.StoreSettings(stIniFile, "new.ini"); }), 0);
        s_faults.umask_unreadable = false;
        umask(was);
        for (const char *name : {"new.ini", "new.ini.lock"}) {
            struct stat st {};
            ASSERT_EQ(stat(file(name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 07777, c.mode) << name << std::oct << " mode 0" << (st.st_mode & 07777);
        }
    }
}

// Another user who opens the lock as it is made and again once it has its identity is refused
// where the settings file would refuse it: a descriptor opened in between would hold the lock.
namespace {

std::vector<std::string> s_lock_opened;   // the moments ("made", "taken") nobody opened the lock

} // namespace


TEST_F(SettingsTest, AnotherUserOpensNoLockBeforeItIsAsWideAsItsFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to open the lock as nobody";
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    struct Case {
        const char *what;
        bool existed;   // root's 0600 file, else a new one
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"root's private file", true, {}},
        {"a new file", false, {"taken"}},
    };
    const mode_t was = umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file("port.ini"));
        fs::remove(file("port.ini.lock"));
        if (c.existed) {
            write_file("port.ini", "[Other]\nKey=Value\n");
            ASSERT_EQ(chmod(file("port.ini").c_str(), 0600), 0);
        }
        s_lock_opened.clear();
        s_lock_seen.clear();
        s_faults.lock_identity = [](const std::string &lock, const char *moment) {
            if (opened_by_nobody(lock))
                s_lock_opened.push_back(moment);
        };
        TComPort port;
        port.SetName("ComPort1");
        EXPECT_EQ(code_of([&] { port.StoreSettings(stIniFile, "port.ini"); }), 0);
        s_faults.lock_identity = nullptr;
        EXPECT_EQ(s_lock_opened, c.opened);
    }
    umask(was);
}

namespace {

// Another program that opens the stores' lock `lock` and holds it until it is killed, or -1.
pid_t holder_of(const std::string &lock)
{
    int held[2];
    if (pipe(held) != 0)
        return -1;
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) < 0 || write(held[1], "h", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(held[1]);
    char byte;
    const bool holds = holder > 0 && read(held[0], &byte, 1) == 1;
    close(held[0]);
    return holds ? holder : pid_t(-1);
}

// How child `pid` has ended, or "" while it runs. It is left to be waited for, so that its number
// stays its own until the test ends it; `waitable`, where given, says whether it is such a child.
std::string how_it_ended(pid_t pid, bool *waitable = nullptr)
{
    siginfo_t info {};
    const bool child = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    if (waitable)
        *waitable = child;
    if (!child)
        return std::string("is no child to wait for (") + std::strerror(errno) + ")";
    if (info.si_pid == 0)
        return "";
    return info.si_code == CLD_EXITED ? "exited with status " + std::to_string(info.si_status)
                                      : "was killed by signal " + std::to_string(info.si_status);
}

// Ends the test's own holder of a lock and says so where it had ended before, "" where it still
// held the lock. A store judged while the holder held it says something of the lock; one whose
// holder ended first, by itself or by another program's signal, says nothing.
std::string end_holder(pid_t holder)
{
    bool waitable = false;
    const std::string before = how_it_ended(holder, &waitable);
    if (waitable) {
        kill(holder, SIGKILL);   // not waited for yet, so the number is still the holder's
        waitpid(holder, nullptr, 0);
    }
    return before.empty() ? before
                          : "the test's own holder of the lock " + before +
                                " before the test ended it, so the store's outcome tells nothing";
}

pid_t s_holder = -1;   // another program that took the lock a store had just opened

void another_program_locks_it_first(const std::string &lock)
{
    g_store_lock_opened = nullptr;
    s_holder = holder_of(lock);
}

} // namespace

// One failing system call at a time. A change of mode or owner that the file system refuses for a
// file the store made itself (EPERM from exFAT mounted for everybody, ENOSYS from a FUSE driver
// without chmod or chown, EOPNOTSUPP from one without them at all) only means that the file system
// fixes them: the store succeeds. Any other failure fails the store, with the file as it was and no
// lock left that the file's owner could not take, also where another program locks the lock this
// store made before it could and holds it past its wait; a store never goes on without knowing
// what stands at the settings' name, nor renames without knowing that its lock is still there.
TEST_F(SettingsTest, AStoreTakesAModeOrOwnerTheFileSystemFixesAndFailsOnAnyOtherFailedCall)
{
    struct Case {
        const char *what;
        int mode_and_owner;   // errno of every change of mode or owner
        int lock_owner;       // errno of the lock's change of owner
        int status;           // errno of the store's first look at the settings' name
        int error;            // the store's
        int settings_mode = 0;   // errno of the settings' change of mode (the lock's goes through)
        int lock_look = 0;       // errno of the store's look at its lock just before its rename
        bool held = false;       // another program opens and locks the lock the store has made
                                 // before the store locks it, and holds it past the store's wait
    };
    const Case cases[] = {
        {"mode and owner refused (EPERM), as on exFAT mounted for everybody", EPERM, 0, 0, 0},
        {"mode and owner refused (ENOSYS), as by a FUSE driver without them", ENOSYS, 0, 0, 0},
        {"mode and owner refused (EOPNOTSUPP), as by a file system without them", EOPNOTSUPP, 0, 0, 0},
        {"the settings' mode not set for an I/O error", 0, 0, 0, EIO, EIO},
        {"the lock's owner not set for an I/O error", 0, EIO, 0, EIO},
        {"the first look at the settings' name fails with an I/O error", 0, 0, EIO, EIO},
        {"the look at the lock just before the rename refused (EACCES)", 0, 0, 0, EACCES, 0, EACCES},
        {"the lock the store made, locked first by another program and held past the store's wait", 0, 0, 0,
         EWOULDBLOCK, 0, 0, true},
    };
    // As root the settings are nobody's, who stores again after a failed store.
    const bool root = geteuid() == 0;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string before = "[Other]\nKey=Value\n";
    const std::string stored = before + "\n[ComPort1]\nPort=COM1\nBaudRate=9600\nStopBits=1\nDataBits=8\n"
                                        "Parity=None\nFlowControl=None\n\n";
    auto store = [](int *os_error) {
        TComPort port;
        port.SetName("ComPort1");
        return code_of([&] { port.StoreSettings(stIniFile, "owner/port.ini"); }, os_error);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file("owner"));
        fs::create_directory(file("owner"));
        write_file("owner/port.ini", before);
        ASSERT_EQ(chmod(file("owner/port.ini").c_str(), 0600), 0);
        if (root) {
            ASSERT_EQ(chown(file("owner").c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(chown(file("owner/port.ini").c_str(), NOBODY, NOBODY), 0);
        }
        g_refuse_mode_and_owner = c.mode_and_owner;
        s_faults.lock_owner = c.lock_owner;
        s_faults.settings_mode = c.settings_mode;
        if (c.status) {
            s_faults.status_of = file("owner/port.ini");
            s_faults.status_error = c.status;
        }
        if (c.lock_look) {
            s_faults.look_at = file("owner/port.ini.lock");
            s_faults.look_error = c.lock_look;
            // The store's next look at its lock once its temporary is made is the one just before
            // the rename.
            g_output_temporary_created = [](const std::string &) { s_faults.look_fails = 1; };
        }
        if (c.held) {
            g_store_lock_opened = another_program_locks_it_first;
            g_store_lock_wait_ms = 100;   // held until the store has given up
        }
        int os_error = 0;
        const int code = store(&os_error);
        s_faults = {};
        g_refuse_mode_and_owner = 0;
        g_output_temporary_created = nullptr;
        g_store_lock_opened = nullptr;
        g_store_lock_wait_ms = IniFile::kLockWaitMs;
        if (c.held) {
            ASSERT_GT(s_holder, 0) << "the other program could not take the lock";
            const std::string ended = end_holder(s_holder);
            s_holder = -1;
            if (!ended.empty()) {
                ADD_FAILURE() << ended;
                continue;
            }
        }
        EXPECT_EQ(code, c.error ? 16 : 0);
        EXPECT_EQ(os_error, c.error);
        EXPECT_EQ(read_file("owner/port.ini"), c.error ? before : stored);
        if (!c.error)
            continue;
        std::vector<std::string> names, left = {"port.ini"};
        for (const auto &entry : fs::directory_iterator(file("owner")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (c.settings_mode || c.lock_look || c.held) {
            // Made whole before the failure: the file's owner's, as private as the file.
            left.push_back("port.ini.lock");
            struct stat settings {}, lock {};
            ASSERT_EQ(stat(file("owner/port.ini").c_str(), &settings), 0);
            ASSERT_EQ(stat(file("owner/port.ini.lock").c_str(), &lock), 0);
            EXPECT_EQ(lock.st_uid, settings.st_uid);
            EXPECT_EQ(lock.st_gid, settings.st_gid);
            EXPECT_EQ(lock.st_mode & 0777, 0600u) << std::oct << "mode " << (lock.st_mode & 0777);
        }
        EXPECT_EQ(names, left) << "no lock left but one the file's owner may take, no temporary";
        if (root) {
            const ChildEnd end = in_child(true, [&]() -> std::string {
                int error = 0;
                return store(&error) == 0 ? "" : std::string("the owner's store failed: ") + std::strerror(error);
            });
            EXPECT_EQ(end.status, 0) << end.wrong;
            EXPECT_EQ(read_file("owner/port.ini"), stored);
        }
    }
}

namespace {

// As long as a serial test may run (its deadline in the build): what many stores one after another
// may take on a machine busy syncing its disks.
constexpr int kWholeTestMs = 300000;

// Waits up to `ms` for child `pid` to end and gives its exit status; a child still running then is
// killed, and -1 says so. A number that is no child of this program's waiting to be waited for
// gives -1 too, with no signal: it may be another program's by now.
int exit_status_of(pid_t pid, int ms = kEventMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() > end)
            break;
        struct pollfd none {};
        poll(&none, 0, 10);
    }
    // Not waited for yet, so the number is still this child's.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST_F(SettingsTest, ProgramsStoringAtOnceAllSucceedKeepEachOthersKeysAndALoadBetweenReadsOneWholeFile)
{
    struct Writer {
        const char *component;
        TBaudRate baud;
    };
    struct Case {
        const char *what;
        TStoreType type;
        const char *target;
        const char *file;   // where the stores land, below the configuration folder
        std::vector<Writer> writers;
    };
    const std::vector<Writer> own = {{"ComPort1", br19200}, {"ComPort2", br38400}, {"ComPort3", br57600},
                                     {"ComPort4", br4800}};
    const Case cases[] = {
        {"two programs storing one component: the last store stands", stIniFile, "shared.ini", "shared.ini",
         {{"ComPort1", br19200}, {"ComPort1", br38400}}},
        {"programs storing their own components in one ini file", stIniFile, "shared.ini", "shared.ini", own},
        {"programs storing their own keys in the registry", stRegistry, "HKEY_CURRENT_USER\\Software\\Efis",
         "efis-registry/HKEY_CURRENT_USER.ini", own},
    };
    constexpr int kStores = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir_))
            fs::remove_all(entry.path());
        const size_t count = c.writers.size();
        // Writer i names the port of its n-th store "wI-N", so that a load tells whose store it
        // found and which.
        auto port_name = [](size_t i, int n) { return "w" + std::to_string(i) + "-" + std::to_string(n); };
        auto store = [&](size_t i, int n, int *os_error = nullptr) {
            TComPort port;
            port.SetName(c.writers[i].component);
            port.SetPort(port_name(i, n));
            port.SetBaudRate(c.writers[i].baud);
            return code_of([&] { port.StoreSettings(c.type, c.target); }, os_error);
        };
        // The number of the store of a writer of `component` that a load finds whole (the port
        // and the rate of one store), -1 for a failed load or any other values, and whose it was.
        auto found = [&](const char *component, size_t &writer) {
            TComPort port;
            port.SetName(component);
            if (code_of([&] { port.LoadSettings(c.type, c.target); }) != 0)
                return -1;
            for (size_t i = 0; i < count; i++) {
                const std::string prefix = port_name(i, 0).substr(0, port_name(i, 0).size() - 1);
                if (std::string(c.writers[i].component) != component || port.BaudRate() != c.writers[i].baud ||
                    port.Port().rfind(prefix, 0) != 0)
                    continue;
                writer = i;
                return std::atoi(port.Port().c_str() + prefix.size());
            }
            return -1;
        };
        bool shared = false;   // one component for all: each store replaces the others'
        for (size_t i = 1; i < count; i++)
            shared = shared || std::string(c.writers[i].component) == c.writers[0].component;
        for (size_t i = 0; i < count; i++)
            ASSERT_EQ(store(i, 0), 0);

        // The reader loads every component until the pipe tells it that the writers are done; its
        // status is the number of loads that found an empty or torn file.
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t reader = fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            close(done[1]);
            fcntl(done[0], F_SETFL, O_NONBLOCK);
            int bad = 0;
            char byte;
            while (read(done[0], &byte, 1) < 0 && bad < 100) {
                // Every store leaves a file that ends with the blank line after its last section.
                const std::string text = read_file(c.file);
                bad += text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0;
                for (const Writer &w : c.writers) {
                    size_t whose = 0;
                    bad += found(w.component, whose) < 0;
                }
            }
            _exit(bad);
        }
        close(done[0]);

        // Each writer waits for the lock as long as the test waits for it, so that a busy machine
        // only makes it slower, and tells what went wrong: the first of its stores that failed,
        // with the reason, and, where the component is its own, the first time it found its last
        // store that said ok gone before the next. Each says it in one write, which a pipe keeps
        // whole.
        int said[2];
        ASSERT_EQ(pipe(said), 0);
        std::vector<pid_t> writer_pids(count);
        for (size_t i = 0; i < count; i++) {
            writer_pids[i] = fork();
            ASSERT_GE(writer_pids[i], 0);
            if (writer_pids[i] == 0) {
                close(done[1]);
                close(said[0]);
                g_store_lock_wait_ms = kWholeTestMs;
                std::string failed, lost;
                int kept = 0;   // its last store that said ok
                for (int n = 1; n <= kStores; n++) {
                    size_t whose = i;
                    const int last = shared ? kept : found(c.writers[i].component, whose);
                    if ((last != kept || whose != i) && lost.empty())
                        lost = "; its key was lost: before store " + std::to_string(n) + " a load found " +
                               (last < 0 ? "no writer's store whole" : port_name(whose, last)) + ", not " +
                               port_name(i, kept);
                    int os_error = 0;
                    const int code = store(i, n, &os_error);
                    if (code == 0)
                        kept = n;
                    else if (failed.empty())
                        failed = "; store " + std::to_string(n) + " failed with code " + std::to_string(code) +
                                 ", error " + std::to_string(os_error) + " (" + std::strerror(os_error) + ")";
                }
                if (failed.empty() && lost.empty())
                    _exit(0);
                const std::string wrong = "writer " + std::to_string(i) + failed + lost + "\n";
                _exit(write(said[1], wrong.data(), wrong.size()) == ssize_t(wrong.size()) ? 1 : 2);
            }
        }
        close(said[1]);
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(exit_status_of(writer_pids[i], kWholeTestMs), 0) << "writer " << i << " (-1: it did not end in time)";
        std::string wrong;
        char part[512];
        for (ssize_t n; (n = read(said[0], part, sizeof part)) > 0;)
            wrong.append(part, size_t(n));
        close(said[0]);
        EXPECT_EQ(wrong, "") << "stores that failed or lost a program's own keys";
        close(done[1]);
        EXPECT_EQ(exit_status_of(reader, kWholeTestMs), 0) << "loads that found an empty or torn file";

        for (size_t i = 0; i < count; i++) {
            size_t whose = 0;
            EXPECT_EQ(found(c.writers[i].component, whose), kStores) << c.writers[i].component;
            if (!shared) {
                EXPECT_EQ(whose, i) << c.writers[i].component;
            }
        }
        // Nothing is left beside the file but the stores' lock: no temporary.
        const fs::path file_path = file(c.file);
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(file_path.parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        const std::string name = file_path.filename().string();
        EXPECT_EQ(names, (std::vector<std::string>{name, name + ".lock"}));
    }
}

namespace {

// Until then the lock a store has just opened is removed before the store locks it, as another
// program that removes it over and over would at some moment of every try of the store's.
std::chrono::steady_clock::time_point s_removed_until;

void remove_lock_until_then(const std::string &lock)
{
    if (std::chrono::steady_clock::now() < s_removed_until)
        unlink(lock.c_str());
}

} // namespace

TEST_F(SettingsTest, AStoreWaitsWhileAnotherProgramStoresButNotForOneThatDiedNorLongForOneStuckAndLoadsNeverWait)
{
    struct Case {
        TStoreType type;
        const char *target;
        const char *file;
        int wait_ms;   // for the lock: the test's shorter one, or 0 for the program's own
    };
    const Case cases[] = {
        {stIniFile, "held.ini", "held.ini", 0},
        {stRegistry, "HKEY_CURRENT_USER\\Software\\Efis", "efis-registry/HKEY_CURRENT_USER.ini", 100},
    };
    auto store = [](const Case &c, const char *name, int *os_error = nullptr) {
        TComPort port;
        port.SetName("ComPort1");
        port.SetPort(name);
        return code_of([&] { port.StoreSettings(c.type, c.target); }, os_error);
    };
    auto loaded = [](const Case &c) {
        TComPort port;
        port.SetName("ComPort1");
        return code_of([&] { port.LoadSettings(c.type, c.target); }) == 0 ? port.Port() : "(load failed)";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(store(c, "before"), 0);

        // Another program in the middle of its store: it holds the stores' lock until it dies.
        const std::string lock = file(std::string(c.file) + ".lock");
        const pid_t holder = holder_of(lock);
        ASSERT_GT(holder, 0) << "the other program could not take the lock";
        const pid_t storer = fork();
        ASSERT_GE(storer, 0);
        if (storer == 0) {
            g_store_lock_wait_ms = kEventMs;   // as long as the test waits for it, busy as the machine may be
            _exit(store(c, "after"));
        }
        const pid_t loader = fork();
        ASSERT_GE(loader, 0);
        if (loader == 0)
            _exit(loaded(c) == "before" ? 0 : 1);
        EXPECT_EQ(exit_status_of(loader), 0) << "a load waited for the store, or did not find the file before it";
        // The store is looked at before the holder: a holder still there then held the lock all along.
        const std::string store_end = how_it_ended(storer);
        if (const std::string ended = end_holder(holder); !ended.empty())
            ADD_FAILURE() << ended;
        else
            EXPECT_EQ(store_end, "") << "the store went on while another held the lock";
        EXPECT_EQ(exit_status_of(storer), 0) << "the store failed, or waited for a program that died";
        EXPECT_EQ(loaded(c), "after");

        // A program stopped while it holds the lock, or another that removes the lock at every try
        // of the store's for far longer than its wait: the store gives up after its wait, five
        // seconds or the test's shorter one, with the system's "try again" and the file as it was.
        const int wait_ms = c.wait_ms ? c.wait_ms : IniFile::kLockWaitMs;
        constexpr int kLateMs = 5000;   // a loaded machine takes some seconds more, never minutes
        for (const bool removed : {false, true}) {
            SCOPED_TRACE(removed ? "the lock removed at every try" : "the lock held by a stopped program");
            const std::string kept = read_file(c.file);
            const pid_t stuck = removed ? 0 : holder_of(lock);
            ASSERT_GE(stuck, 0) << "the other program could not take the lock";
            if (stuck)
                kill(stuck, SIGSTOP);
            const auto start = std::chrono::steady_clock::now();
            const pid_t gives_up = fork();
            ASSERT_GE(gives_up, 0);
            if (gives_up == 0) {
                g_store_lock_wait_ms = wait_ms;
                if (removed) {
                    s_removed_until = start + std::chrono::milliseconds(wait_ms + 2 * kLateMs);
                    g_store_lock_opened = remove_lock_until_then;
                }
                int os_error = 0;
                _exit(store(c, "never", &os_error) == 16 ? os_error : 0);
            }
            const int given_up = exit_status_of(gives_up);
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (const std::string ended = stuck ? end_holder(stuck) : ""; !ended.empty()) {
                ADD_FAILURE() << ended;
                continue;
            }
            EXPECT_EQ(given_up, EWOULDBLOCK) << "the store waited without end, or did not fail";
            EXPECT_GE(waited, wait_ms);
            EXPECT_LT(waited, wait_ms + kLateMs) << "the store went on past its wait";
            EXPECT_EQ(read_file(c.file), kept);
        }
    }
}

// Stores that race another program removing their lock. The other stores run in processes of
// their own, as programs do, and tell through a pipe where they are, so that each removal and each
// other store comes exactly where a row puts it.
namespace {

struct Race {
    int news[2] = {-1, -1};   // from the other stores: 'h' the lock one opened is held, 'f' it is
                              // free, 'i' one is inside its lock (its temporary made)
    int go[2] = {-1, -1};     // a store paused inside its lock goes on at a byte here
    bool pauses = false;      // this process's store pauses once inside its lock
    bool paused = false;
    int changes = 0;          // of this process's store, and the temporaries it made
    int temporaries = 0;
    // The parent's own store: where the lock is removed under it ("opened": between its open and
    // its lock; "inside": between its lock and its rename; "renaming": between its last look at
    // the lock and its rename; "inside, another done": there, and another store runs whole before
    // the parent's goes on), and whether that was done.
    std::string lock;
    const char *removed_at = nullptr;
    bool removed = false;
    pid_t other = -1;          // the other store that the parent's started, and whether it got
    bool other_inside = false; // inside its lock
    int other_status = -1;     // that store's exit status, once it has ended
};
Race s_race;

void tell(int fd, char c)
{
    if (write(fd, &c, 1) != 1)
        std::abort();   // the pipe outlives every store of a row
}

// The next byte from `fd`, or 0 when none came within kEventMs.
char next_byte(int fd)
{
    struct pollfd p {fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, kEventMs) == 1 && read(fd, &c, 1) == 1 ? c : 0;
}

// The next news that is one of `wanted`, or 0.
char next_news(const char *wanted)
{
    for (;;) {
        const char c = next_byte(s_race.news[0]);
        if (!c || std::strchr(wanted, c))
            return c;
    }
}

// Whether some store holds the lock at `lock` now.
bool held(const std::string &lock)
{
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return busy;
}

// A store that has opened its lock says whether it is held, and, where it is, lets a store paused
// inside it go on: this one waits for it now.
void other_opened(const std::string &lock)
{
    const bool busy = held(lock);
    tell(s_race.news[1], busy ? 'h' : 'f');
    if (busy)
        tell(s_race.go[1], 'g');
}

void count_temporary(const std::string &)
{
    s_race.temporaries++;
    if (!s_race.pauses || s_race.paused)
        return;
    s_race.paused = true;
    tell(s_race.news[1], 'i');
    next_byte(s_race.go[0]);
}

int store_key(const std::string &path, const std::string &key)
{
    return IniFile::update(path, [&key](IniFile &ini) {
        s_race.changes++;
        ini.write("Keys", key, "v" + key);
    });
}

// Stores `key` in another process; its status is the store's errno, else 0 where it made its
// change once, 100 + the changes where it made it again (it worked under a lock that was removed).
pid_t store_elsewhere(const std::string &path, const std::string &key, bool pauses)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Another program holds none of this one's descriptors: an inherited one of a lock held here
    // would hold it for both.
    for (int fd = 3; fd < 1024; fd++)
        if (fd != s_race.news[1] && fd != s_race.go[0] && fd != s_race.go[1])
            close(fd);
    g_mode_or_owner_changing = nullptr;
    g_store_lock_opened = other_opened;
    g_output_temporary_created = count_temporary;
    s_race.pauses = pauses;
    s_race.paused = false;
    s_race.changes = 0;
    const int error = store_key(path, key);
    _exit(error ? error : s_race.changes == 1 ? 0 : 100 + s_race.changes);
}

// Another program removes the parent's lock, and another store makes a new one and goes in, where
// it waits until the parent's store waits for it or has ended; or, `whole`, it stores and ends
// before the parent's store goes on.
void remove_lock_under_store(bool whole = false)
{
    s_race.removed = true;
    ASSERT_EQ(unlink(s_race.lock.c_str()), 0);
    s_race.other = store_elsewhere(folder_of(s_race.lock) + "/s.ini", "kc", !whole);
    if (whole)
        s_race.other_status = exit_status_of(s_race.other);
    else
        ASSERT_EQ(next_news("i"), 'i') << "the other store did not get in";
}

void parent_opened(const std::string &)
{
    if (s_race.removed)
        tell(s_race.go[1], 'g');   // the parent's store started over and waits for the other's lock
    else if (std::strcmp(s_race.removed_at, "opened") == 0)
        remove_lock_under_store();
}

void parent_temporary(const std::string &)
{
    s_race.temporaries++;
    if (!s_race.removed && std::strcmp(s_race.removed_at, "inside") == 0)
        remove_lock_under_store();
    else if (!s_race.removed && std::strcmp(s_race.removed_at, "inside, another done") == 0)
        remove_lock_under_store(true);
}

void parent_renaming(const std::string &)
{
    if (!s_race.removed && std::strcmp(s_race.removed_at, "renaming") == 0)
        remove_lock_under_store();
}

// The test's hooks, and the race's pipes, for one row. Every store of the row waits for the lock
// as long as the test waits for it, so that a busy machine only makes the row slower.
struct RaceRow {
    RaceRow()
    {
        s_race = {};
        if (pipe(s_race.news) != 0 || pipe(s_race.go) != 0)
            std::abort();
        g_store_lock_wait_ms = kEventMs;
    }
    ~RaceRow()
    {
        g_store_lock_wait_ms = IniFile::kLockWaitMs;
        g_store_lock_opened = nullptr;
        g_output_temporary_created = nullptr;
        g_output_renaming = nullptr;
        for (int fd : {s_race.news[0], s_race.news[1], s_race.go[0], s_race.go[1]})
            close(fd);
    }
};

std::string stored_value(const std::string &path, const std::string &section, const std::string &key)
{
    IniFile ini;
    return ini.load(path) == 0 ? ini.read(section, key, "(missing)") : "(load failed)";
}

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A lock removed while a store waits for it or holds it (a person clearing what looks stale, a
// clean-up script): another store makes a new one and goes in. The store whose lock lost its name
// starts over, even once its rename is done, so that each keeps its key; one whose lock is removed
// before it holds it does nothing under it.
TEST_F(SettingsTest, AStoreWhoseLockIsRemovedStartsOverAndEveryStoreKeepsItsKey)
{
    struct Case {
        const char *what;
        bool lock_there;        // from an earlier store, else the store makes it
        const char *removed_at;
        int changes;            // the store's, the one under the removed lock included
    };
    const Case cases[] = {
        {"removed between the store's open and its lock", true, "opened", 1},
        {"the lock the store made, removed before it locked it", false, "opened", 1},
        {"removed between the store's lock and its rename", true, "inside", 2},
        {"removed between the store's lock and its rename, another store done meanwhile", true,
         "inside, another done", 2},
        {"removed between the store's last look at it and its rename", true, "renaming", 2},
    };
    const std::string path = file("s.ini");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path + ".lock");
        write_file("s.ini", "[Other]\nKey=Value\n");
        if (c.lock_there) {
            ASSERT_EQ(IniFile::update(path, [](IniFile &) {}), 0);
        }
        RaceRow row;
        s_race.lock = path + ".lock";
        s_race.removed_at = c.removed_at;
        g_store_lock_opened = parent_opened;
        g_output_temporary_created = parent_temporary;
        g_output_renaming = parent_renaming;
        EXPECT_EQ(store_key(path, "kb"), 0);
        ASSERT_TRUE(s_race.removed);
        tell(s_race.go[1], 'g');   // where the other store still waits
        if (s_race.other_status < 0)
            s_race.other_status = exit_status_of(s_race.other);
        EXPECT_EQ(s_race.other_status, 0) << "the other store failed or worked under a removed lock";
        EXPECT_EQ(s_race.changes, c.changes);
        EXPECT_EQ(s_race.temporaries, c.changes) << "a temporary made under a lock that had lost its name";
        EXPECT_EQ(stored_value(path, "Keys", "kb"), "vkb");
        EXPECT_EQ(stored_value(path, "Keys", "kc"), "vkc");
        EXPECT_EQ(stored_value(path, "Other", "Key"), "Value");
        EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"s.ini", "s.ini.lock"})) << "a temporary left";
    }
}

// A store whose new lock cannot take the settings' identity (an I/O error of fchown) removes it
// again, but only once it holds it: a store that went in before it could lock it ends its store
// first, and never works inside a lock that is removed under it while a third store makes a new
// one and stores.
namespace {

int refuse_lock_owner_while_another_store_comes(int fd, bool owner)
{
    if (!is_lock(name_of(fd)))
        return 0;
    if (!s_race.removed) {
        s_race.removed = true;
        // It finds the lock free and goes in, and stays there until this store has opened the lock
        // and goes on to wait for it.
        s_race.other = store_elsewhere(folder_of(s_race.lock) + "/s.ini", "kb", true);
        s_race.other_inside = next_news("i") == 'i';
    }
    return owner ? EIO : 0;
}

void let_the_other_store_go_on(const std::string &)
{
    tell(s_race.go[1], 'g');
}

} // namespace

TEST_F(SettingsTest, AStoreRemovesOnlyALockItHoldsAndNoStoreLosesItsKey)
{
    const std::string path = file("s.ini");
    write_file("s.ini", "[Other]\nKey=Value\n");
    RaceRow row;
    s_race.lock = path + ".lock";
    g_mode_or_owner_changing = refuse_lock_owner_while_another_store_comes;
    g_store_lock_opened = let_the_other_store_go_on;
    EXPECT_EQ(store_key(path, "ka"), EIO);
    g_mode_or_owner_changing = nullptr;
    ASSERT_TRUE(s_race.removed);
    ASSERT_TRUE(s_race.other_inside) << "the other store did not get in";
    EXPECT_EQ(exit_status_of(store_elsewhere(path, "kc", false)), 0) << "the third store";
    tell(s_race.go[1], 'g');
    EXPECT_EQ(exit_status_of(s_race.other), 0) << "the store that had opened the removed lock failed or worked under it";
    EXPECT_EQ(stored_value(path, "Keys", "ka"), "(missing)");
    EXPECT_EQ(stored_value(path, "Keys", "kb"), "vkb");
    EXPECT_EQ(stored_value(path, "Keys", "kc"), "vkc");
    EXPECT_EQ(stored_value(path, "Other", "Key"), "Value");
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"s.ini", "s.ini.lock"})) << "a temporary left";
}

// Programs storing their own keys while another removes their lock every millisecond or so:
// every store says ok and keeps its key.
TEST_F(SettingsTest, ProgramsStoringWhileTheirLockIsRemovedAgainAndAgainKeepEveryKey)
{
    constexpr int kWriters = 3, kKeys = 15;
    const std::string path = file("s.ini"), lock = path + ".lock";
    write_file("s.ini", "[Other]\nKey=Value\n");
    int stop[2], said[2];   // said: for each store, its key's number and its error
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(said), 0);
    std::fflush(nullptr);
    const pid_t remover = fork();
    ASSERT_GE(remover, 0);
    if (remover == 0) {
        // For a second at most: a store slower than that on a loaded machine, with every try of
        // it thrown back, then still ends well within its wait.
        close(stop[1]);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        struct pollfd p {stop[0], POLLIN, 0};
        while (poll(&p, 1, 1) == 0 && std::chrono::steady_clock::now() < end)
            unlink(lock.c_str());
        _exit(0);
    }
    close(stop[0]);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; w++) {
        writers.push_back(fork());
        ASSERT_GE(writers.back(), 0);
        if (writers.back() == 0) {
            g_store_lock_wait_ms = kEventMs;   // as long as the test waits for it, busy as the machine may be
            for (int k = 0; k < kKeys; k++) {
                const int key = w * kKeys + k;
                const char result[2] = {char(key), char(store_key(path, "k" + std::to_string(key)))};
                if (write(said[1], result, 2) != 2)
                    _exit(1);
            }
            _exit(0);
        }
    }
    close(said[1]);
    for (pid_t pid : writers)
        EXPECT_EQ(exit_status_of(pid), 0);
    close(stop[1]);
    EXPECT_EQ(exit_status_of(remover), 0);
    int stores = 0;
    char result[2];
    while (read(said[0], result, 2) == 2) {
        const std::string key = "k" + std::to_string(int(result[0]));
        stores++;
        EXPECT_EQ(result[1], 0) << key << ": " << std::strerror(result[1]);
        if (result[1] == 0) {
            EXPECT_EQ(stored_value(path, "Keys", key), "v" + key) << "a store that said ok lost its key";
        }
    }
    close(said[0]);
    EXPECT_EQ(stores, kWriters * kKeys);
    EXPECT_EQ(stored_value(path, "Other", "Key"), "Value");
}

// On ntfs-3g a rename over an existing file is no single step: a store that runs into another
// program's finds the settings by one look and misses them by the next. It looks again and stores,
// the file keeping its mode; a descriptor's link to a deleted file, missed at every look, is
// refused with nothing made.
TEST_F(SettingsTest, AStoreLooksAgainAtSettingsMissedForAMomentButRefusesALinkToADeletedFile)
{
    struct Case {
        const char *what;
        int misses;     // of the settings' name, by the store's look after it found them
        bool deleted;   // the store's name is a descriptor's link to the settings, deleted
        int error;
    };
    const Case cases[] = {
        {"missed once", 1, false, 0},
        {"missed three times in a row", 3, false, 0},
        {"a descriptor's link to a deleted file", 0, true, EINVAL},
    };
    const std::string before = "[Other]\nKey=Value\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir_))
            fs::remove_all(entry.path());
        write_file("ntfs.ini", before);
        ASSERT_EQ(chmod(file("ntfs.ini").c_str(), 0640), 0);
        std::string target = file("ntfs.ini");
        int gone = -1;
        if (c.deleted) {
            gone = open(target.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(gone, 0);
            ASSERT_EQ(unlink(target.c_str()), 0);
            target = "/proc/self/fd/" + std::to_string(gone);
        }
        // Missed as the name of a file that another program's store renames over reads for a moment.
        s_faults.look_at = file("ntfs.ini");
        s_faults.look_fails = c.misses;
        s_faults.look_error = ENOENT;
        EXPECT_EQ(store_key(target, "k"), c.error);
        EXPECT_EQ(s_faults.look_fails, 0);
        s_faults = {};
        if (gone >= 0)
            close(gone);
        if (c.error) {
            EXPECT_EQ(names_in(dir_), std::vector<std::string>{}) << "no lock made beside no file";
            continue;
        }
        EXPECT_EQ(read_file("ntfs.ini"), before + "\n[Keys]\nk=vk\n\n");
        for (const char *name : {"ntfs.ini", "ntfs.ini.lock"}) {
            struct stat st {};
            ASSERT_EQ(stat(file(name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
        }
    }
}

TEST_F(SettingsTest, AFailedSaveGivesTheSystemsReason)
{
    // A device that refuses every write: as root one of the test's own, never the machine's.
    std::string full = "/dev/full";
    if (geteuid() == 0) {
        full = file("full");
        ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
    }
    fs::create_directory(file("folder.ini"));
    fs::create_symlink("folder.ini", file("link.ini"));
    write_file("plain", "not a folder");
    struct Case {
        const char *what;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"a folder at the file's name", file("folder.ini"), EISDIR},
        {"a link to a folder", file("link.ini"), EISDIR},
        {"a file where its folder should be", file("plain/port.ini"), ENOTDIR},
        {"a device that refuses writes", full, ENOSPC},
    };
    IniFile ini;
    ASSERT_TRUE(ini.write("ComPort1", "Port", "COM1"));
    for (const Case &c : cases)
        EXPECT_EQ(ini.save(c.path), c.error) << c.what;
}

TEST_F(SettingsTest, AStoreOrLoadThatTheSystemRefusesCarriesItsReason)
{
    fs::create_directories(file("folder.ini"));
    fs::create_symlink("folder.ini", file("link.ini"));
    fs::create_directories(file("efis-registry"));
    fs::create_symlink("../folder.ini", file("efis-registry/HKEY_LOCAL_MACHINE.ini"));
    write_file("plain", "not a folder");
    struct Case {
        const char *what;
        TStoreType type;
        const char *target;
        int error;
    };
    const Case cases[] = {
        {"a folder at the settings' name", stIniFile, "folder.ini", EISDIR},
        {"a link to a folder", stIniFile, "link.ini", EISDIR},
        {"a registry file that is a link to a folder", stRegistry, "HKEY_LOCAL_MACHINE\\Software\\Efis", EISDIR},
        {"a file where the settings' folder should be", stIniFile, "plain/port.ini", ENOTDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TComPort port;
        port.SetName("ComPort1");
        const std::string reason = " (win error code: " + std::to_string(c.error) + ")";
        try {
            port.StoreSettings(c.type, c.target);
            ADD_FAILURE() << "stored";
        } catch (const EComPort &e) {
            EXPECT_EQ(e.ErrorCode(), 16);
            EXPECT_EQ(e.OSErrorCode(), c.error);
            EXPECT_EQ(std::string(e.what()), "Failed to store settings" + reason);
        }
        try {
            port.LoadSettings(c.type, c.target);
            ADD_FAILURE() << "loaded";
        } catch (const EComPort &e) {
            EXPECT_EQ(e.ErrorCode(), 17);
            EXPECT_EQ(e.OSErrorCode(), c.error);
            EXPECT_EQ(std::string(e.what()), "Failed to load settings" + reason);
        }
    }
    // What stands at the lock's name is neither followed nor waited for: the store fails at once,
    // says why and leaves the file as it was. Each store runs in a child of its own, so that one
    // that hangs fails at the deadline.
    struct Planted {
        const char *what;
        const char *settings;
        std::function<int(const std::string &lock)> plant;
        int error;
    };
    const Planted planted[] = {
        {"a link", "kept.ini", [this](const std::string &lock) { return symlink(file("victim").c_str(), lock.c_str()); },
         ELOOP},
        {"a FIFO", "fifo.ini", [](const std::string &lock) { return mkfifo(lock.c_str(), 0644); }, EINVAL},
    };
    for (const Planted &p : planted) {
        SCOPED_TRACE(p.what);
        write_file(p.settings, "[Other]\nKey=Value\n");
        ASSERT_EQ(p.plant(file(std::string(p.settings) + ".lock")), 0) << std::strerror(errno);
        const pid_t storer = fork();
        ASSERT_GE(storer, 0);
        if (storer == 0) {
            TComPort port;
            int os_error = 0;
            _exit(code_of([&] { port.StoreSettings(stIniFile, p.settings); }, &os_error) == 16 ? os_error : 0);
        }
        EXPECT_EQ(exit_status_of(storer), p.error);
        EXPECT_EQ(read_file(p.settings), "[Other]\nKey=Value\n");
    }
    EXPECT_FALSE(fs::exists(file("victim")));

    // A descriptor of a file that has been removed leads to no file a store could replace: its
    // link reads "NAME (deleted)", and no lock is made beside that.
    write_file("gone.ini", "[Other]\nKey=Value\n");
    const int gone = open(file("gone.ini").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(gone, 0);
    ASSERT_EQ(unlink(file("gone.ini").c_str()), 0);
    {
        TComPort port;
        int os_error = 0;
        EXPECT_EQ(code_of([&] { port.StoreSettings(stIniFile, "/proc/self/fd/" + std::to_string(gone)); }, &os_error),
                  16);
        EXPECT_EQ(os_error, EINVAL);
    }
    close(gone);

    // Nothing was made beside what is no settings file: no lock, no temporary.
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(dir_))
        names.push_back(entry.path().lexically_relative(dir_).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"efis-registry", "efis-registry/HKEY_LOCAL_MACHINE.ini", "fifo.ini",
                                               "fifo.ini.lock", "folder.ini", "kept.ini", "kept.ini.lock", "link.ini",
                                               "plain"}));
}

TEST_F(SettingsTest, EveryPortNameRoundTripsThroughBothStores)
{
    const std::string names[] = {
        "  lead", "trail  ", " both ", " ", "\tCOM1", "COM1\t", "a=b", "=lead", "a;b", ";lead", "#lead",
        "[section]", "[", "]", "\"quoted\"", "\"", "\"\"", "\"half", "half\"", "'single'", "back\\slash\\",
        "\"C:\\temp\"", "\"\\x41\"", "new\nline", "cr\r", "COM1\nBaudRate=110", std::string("nul\0x", 5),
        "\x01\x7f", "\xc3\xbc", "", "COM1", "/dev/ttyUSB0", "sz:x", "dword:5",
    };
    struct Store {
        const char *how;
        TStoreType type;
        const char *target;
    };
    const Store stores[] = {{"ini file", stIniFile, "names.ini"},
                            {"registry", stRegistry, "HKEY_CURRENT_USER\\Software\\Efis"}};
    for (const auto &store : stores) {
        for (const auto &name : names) {
            TComPort stored, loaded;
            stored.SetName("ComPort1");
            loaded.SetName("ComPort1");
            stored.SetPort(name);
            stored.SetBaudRate(br19200);
            EXPECT_EQ(code_of([&] { stored.StoreSettings(store.type, store.target); }), 0)
                << store.how << ": \"" << name << "\"";
            EXPECT_EQ(code_of([&] { loaded.LoadSettings(store.type, store.target); }), 0)
                << store.how << ": \"" << name << "\"";
            EXPECT_EQ(loaded.Port(), name) << store.how;
            EXPECT_EQ(loaded.BaudRate(), br19200) << store.how << ": the keys after \"" << name << "\"";
        }
    }
}

TEST_F(SettingsTest, IniFilesWrittenBeforeReadAsBefore)
{
    struct Case {
        const char *line;
        std::string port;
    };
    const Case cases[] = {
        {"Port=COM1", "COM1"},
        {"Port = /dev/ttyUSB0 \r", "/dev/ttyUSB0"},
        {"Port=a=b;c", "a=b;c"},
        {"Port=\"half", "\"half"},
        {"Port=half\"", "half\""},
        {"Port=\"C:\\temp\"", "\"C:\\temp\""},   // not a quoted text: stays as it was
        {"Port=\"a\"b\"", "\"a\"b\""},
        {"Port=\"", "\""},
        {"Port=", ""},
    };
    for (const auto &c : cases) {
        write_file("old.ini", std::string("[ComPort1]\n") + c.line + "\nBaudRate=4800\n");
        TComPort port;
        port.SetName("ComPort1");
        port.LoadSettings(stIniFile, "old.ini");
        EXPECT_EQ(port.Port(), c.port) << c.line;
        EXPECT_EQ(port.BaudRate(), br4800) << c.line;
    }
    fs::create_directory(file("efis-registry"));
    write_file("efis-registry/HKEY_CURRENT_USER.ini", "[Software\\Efis\\ComPort1]\nPort=sz:  lead\nBaudRate=sz:4800\n"
                                                     "StopBits=sz:1\nDataBits=sz:8\nParity=sz:None\n"
                                                     "FlowControl=sz:None\n");
    TComPort port;
    port.SetName("ComPort1");
    port.LoadSettings(stRegistry, "HKEY_CURRENT_USER\\Software\\Efis");
    EXPECT_EQ(port.Port(), "  lead");
    EXPECT_EQ(port.BaudRate(), br4800);
}

TEST_F(SettingsTest, RegistryFailuresRaiseTheStoreAndLoadCodes)
{
    TComPort port;
    port.SetName("ComPort1");
    EXPECT_EQ(code_of([&] { port.StoreSettings(stRegistry, "NoSeparatorHere"); }), 16);
    EXPECT_EQ(code_of([&] { port.LoadSettings(stRegistry, "NoSeparatorHere"); }), 17);
    EXPECT_EQ(code_of([&] { port.LoadSettings(stRegistry, "HKEY_CURRENT_USER\\Never\\Stored"); }), 17);

    // A value of the wrong type, or a missing one, ends the load; what came before it stays set.
    fs::create_directory(file("efis-registry"));
    port.SetStoredProps({spBasic});
    struct Case {
        const char *values;
        const char *port_name;
        TBaudRate baud;
        TStopBits stop;
    };
    const Case cases[] = {
        {"Port=sz:COM4\nBaudRate=sz:Custom\nCustomBaudRate=sz:31250\nStopBits=sz:2\n", "COM4", brCustom,
         sbOneStopBit},
        {"Port=sz:COM5\nBaudRate=sz:38400\nStopBits=sz:2\nDataBits=dword:7\n", "COM5", br38400, sbTwoStopBits},
        {"Port=dword:6\nBaudRate=sz:110\n", "COM5", br38400, sbTwoStopBits},
    };
    for (const auto &c : cases) {
        write_file("efis-registry/HKEY_CURRENT_USER.ini", std::string("[Software\\Efis\\ComPort1]\n") + c.values);
        EXPECT_EQ(code_of([&] { port.LoadSettings(stRegistry, "HKEY_CURRENT_USER\\Software\\Efis"); }), 17)
            << c.values;
        EXPECT_EQ(port.Port(), c.port_name) << c.values;
        EXPECT_EQ(port.BaudRate(), c.baud) << c.values;
        EXPECT_EQ(port.StopBits(), c.stop) << c.values;
    }
}

TEST_F(SettingsTest, LoadingIntoAnOpenPortAppliesOnceAtTheEnd)
{
    TComPort stored;
    stored.SetName("ComPort1");
    stored.SetPort(device_);
    stored.SetBaudRate(br19200);
    stored.SetStopBits(sbTwoStopBits);
    stored.StoreSettings(stIniFile, "open.ini");

    TComPort port;
    port.SetName("ComPort1");
    port.SetPort(device_);
    port.SetEvents({});
    port.Open();
    port.LoadSettings(stIniFile, "open.ini");
    struct termios t {};
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(port.Connected());

    // A device that refuses what was loaded: the load fails, the port stays usable.
    write_file("bad.ini", "[ComPort1]\nBaudRate=Custom\nCustomBaudRate=0\n");
    EXPECT_EQ(code_of([&] { port.LoadSettings(stIniFile, "bad.ini"); }), 17);
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.WriteStr("ok"), 2);
}
