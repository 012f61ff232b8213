// Storing and loading port settings through ini files and the registry stand-in, including
// damaged files.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pty_fixture.h"
#include "serial/ini_store.h"
#include "serial/serial_port.h"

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
    // Not a file at all: a folder, and a device that never ends. As root the device is a node of
    // the test's own, so that a store broken to replace what it is given never replaces the
    // machine's /dev/zero.
    fs::create_directory(file("folder.ini"));
    std::string zero = "/dev/zero";
    if (geteuid() == 0) {
        zero = file("zero");
        ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0) << std::strerror(errno);
    }
    for (const std::string &target : {file("folder.ini"), zero}) {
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
