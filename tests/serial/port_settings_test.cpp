// Storing and loading port settings through ini files and the registry stand-in, including
// damaged files.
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
#include <sstream>

#include "pty_fixture.h"
#include "serial/ini_store.h"
#include "serial/serial_port.h"
#include "tests/acl_bytes.h"

namespace {

namespace fs = std::filesystem;

// A private configuration folder for each test.
class SettingsTest : public PtyTest {
protected:
    void SetUp() override
    {
        PtyTest::SetUp();
        char tmpl[] = "/tmp/efis-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char *old = std::getenv("XDG_CONFIG_HOME");
        had_old_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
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
}

TEST_F(SettingsTest, AStoreFollowsNoPlantedLinkAndKeepsTheFilesLinkAndMode)
{
    struct Case {
        const char *what;
        TStoreType type;
        bool settings_link;    // the settings' name is a link to real.ini beside it
        bool planted_link;     // NAME.tmp leads to a file elsewhere
        mode_t mode;           // of the settings file before and after
        enum Owner { kUsers, kNobodys, kWithAcl } owner = kUsers;
                               // the file's and the test's, nobody's (only where the tests run as
                               // root), or the test's with kDaemonMayWrite and a user.note, kept
    };
    const Case cases[] = {
        {"a link planted at the old temporary's name", stIniFile, false, true, 0644},
        {"a link planted beside the registry's file", stRegistry, false, true, 0644},
        {"a settings file that is a link", stIniFile, true, false, 0644},
        {"a registry file that is a link", stRegistry, true, false, 0644},
        {"a private settings file", stIniFile, false, false, 0600},
        {"a private registry file", stRegistry, false, false, 0600},
        {"a private settings file behind a link", stIniFile, true, false, 0600},
        {"another user's private settings file", stIniFile, false, false, 0600, Case::kNobodys},
        {"another user's private registry file", stRegistry, false, false, 0600, Case::kNobodys},
        {"a settings file with an ACL and a note", stIniFile, false, false, 0660, Case::kWithAcl},
    };
    // A new file would be 0644: only a kept mode makes a private one stay private.
    const mode_t old_mask = umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner == Case::kNobodys && geteuid() != 0)
            continue;   // only root gives a file away
        for (const auto &entry : fs::directory_iterator(dir_))
            fs::remove_all(entry.path());
        const bool ini = c.type == stIniFile;
        const std::string target = ini ? "store/port.ini" : "HKEY_CURRENT_USER\\Software\\Efis";
        const fs::path settings = ini ? file("store/port.ini") : file("efis-registry/HKEY_CURRENT_USER.ini");
        const fs::path folder = settings.parent_path();
        const fs::path real = c.settings_link ? folder / "real.ini" : settings;
        const std::string planted = settings.string() + ".tmp";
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
        if (c.settings_link)
            fs::create_symlink("real.ini", settings);
        if (c.planted_link) {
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
        if (c.planted_link) {
            EXPECT_EQ(read_file("victim"), "untouched");
            EXPECT_TRUE(fs::is_symlink(planted)) << "what the store did not make stays";
        }
        // Nothing else is left beside the settings but the stores' lock, beside the file the
        // settings' name leads to: no temporary of the store's own.
        std::vector<std::string> names, expected = {settings.filename().string()};
        expected.push_back(fs::path(real).filename().string() + ".lock");
        if (c.settings_link)
            expected.push_back("real.ini");
        if (c.planted_link)
            expected.push_back(fs::path(planted).filename().string());
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    umask(old_mask);
}

namespace {

// Waits up to kEventMs for child `pid` to end and gives its exit status; a child still running
// then is killed, and -1 says so.
int exit_status_of(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 || std::chrono::steady_clock::now() > end)
            break;
        struct pollfd none {};
        poll(&none, 0, 10);
    }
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
        auto store = [&](size_t i, int n) {
            TComPort port;
            port.SetName(c.writers[i].component);
            port.SetPort(port_name(i, n));
            port.SetBaudRate(c.writers[i].baud);
            return code_of([&] { port.StoreSettings(c.type, c.target); });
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

        // Each writer's status is the number of its stores that failed, and, where the component
        // is its own, of the times it found its previous store gone before the next.
        std::vector<pid_t> writer_pids(count);
        for (size_t i = 0; i < count; i++) {
            writer_pids[i] = fork();
            ASSERT_GE(writer_pids[i], 0);
            if (writer_pids[i] == 0) {
                close(done[1]);
                int failed = 0;
                for (int n = 1; n <= kStores; n++) {
                    size_t whose = 0;
                    if (!shared)
                        failed += found(c.writers[i].component, whose) != n - 1 || whose != i;
                    failed += store(i, n) != 0;
                }
                _exit(std::min(failed, 100));
            }
        }
        for (pid_t pid : writer_pids)
            EXPECT_EQ(exit_status_of(pid), 0) << "stores that failed or lost a program's own keys";
        close(done[1]);
        EXPECT_EQ(exit_status_of(reader), 0) << "loads that found an empty or torn file";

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

TEST_F(SettingsTest, AStoreWaitsWhileAnotherProgramStoresButNotForOneThatDiedAndLoadsNeverWait)
{
    struct Case {
        TStoreType type;
        const char *target;
        const char *file;
    };
    const Case cases[] = {
        {stIniFile, "held.ini", "held.ini"},
        {stRegistry, "HKEY_CURRENT_USER\\Software\\Efis", "efis-registry/HKEY_CURRENT_USER.ini"},
    };
    auto store = [](const Case &c, const char *name) {
        TComPort port;
        port.SetName("ComPort1");
        port.SetPort(name);
        return code_of([&] { port.StoreSettings(c.type, c.target); });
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
        int held[2];
        ASSERT_EQ(pipe(held), 0);
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int fd = open(file(std::string(c.file) + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) < 0 || write(held[1], "h", 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(held[1]);
        char byte;
        ASSERT_EQ(read(held[0], &byte, 1), 1) << "the other program could not take the lock";
        close(held[0]);

        const pid_t storer = fork();
        ASSERT_GE(storer, 0);
        if (storer == 0)
            _exit(store(c, "after"));
        const pid_t loader = fork();
        ASSERT_GE(loader, 0);
        if (loader == 0)
            _exit(loaded(c) == "before" ? 0 : 1);
        EXPECT_EQ(exit_status_of(loader), 0) << "a load waited for the store, or did not find the file before it";
        int status = 0;
        EXPECT_EQ(waitpid(storer, &status, WNOHANG), 0) << "the store went on while another held the lock";

        kill(holder, SIGKILL);
        waitpid(holder, &status, 0);
        EXPECT_EQ(exit_status_of(storer), 0) << "the store failed, or waited for a program that died";
        EXPECT_EQ(loaded(c), "after");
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
    // A link planted at the lock's name is followed nowhere: the store fails and says why.
    write_file("kept.ini", "[Other]\nKey=Value\n");
    fs::create_symlink(file("victim"), file("kept.ini.lock"));
    TComPort port;
    int os_error = 0;
    EXPECT_EQ(code_of([&] { port.StoreSettings(stIniFile, "kept.ini"); }, &os_error), 16);
    EXPECT_EQ(os_error, ELOOP);
    EXPECT_FALSE(fs::exists(file("victim")));
    EXPECT_EQ(read_file("kept.ini"), "[Other]\nKey=Value\n");

    // Nothing was made beside what is no settings file: no lock, no temporary.
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(dir_))
        names.push_back(entry.path().lexically_relative(dir_).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"efis-registry", "efis-registry/HKEY_LOCAL_MACHINE.ini", "folder.ini",
                                               "kept.ini", "kept.ini.lock", "link.ini", "plain"}));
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
