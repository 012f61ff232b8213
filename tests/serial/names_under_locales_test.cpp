// The serial component's names in any letter case, alike under every locale: settings sections
// and keys, registry roots, port names and their order, and the data packet's start and stop
// strings, with "i" and "I" in them, which a Turkish locale's case rules take for two letters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/com_data_packet.h"
#include "serial/com_stream.h"
#include "serial/ini_store.h"
#include "serial/posix_serial.h"
#include "serial/serial_port.h"
#include "tests/turkish_locale.h"

namespace {

namespace fs = std::filesystem;

// A private configuration folder, and the test's body run under each locale.
class SerialNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal.
        char tmpl[] = "/tmp/efis-names-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The caller's configuration folder is kept so TearDown can put it back; an empty copy
        // leads TearDown to unset the variable instead.
        if (const char *old = std::getenv("XDG_CONFIG_HOME"))
            old_config_ = old;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        if (old_config_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        fs::remove_all(dir_);
    }
    template <typename Body>
    void under_every_locale(Body body)
    {
        for (const char *name : kLocalesOfNames) {
            SCOPED_TRACE(std::string("locale ") + name);
            ProgramLocale locale(name);
            // A failed assertion returns from this helper only, which skips the remaining locales
            // and the body.
            ASSERT_TRUE(locale.in_force()) << name << " was not built under " << EFIS_TEST_LOCPATH;
            // The C locale needs no Turkish case rules; every other listed locale must have them,
            // or the run proves nothing about them.
            if (std::string(name) != "C") {
                ASSERT_TRUE(ProgramLocale::letters_part()) << name << " is not Turkish";
            }
            body();
        }
    }
    std::string file(const std::string &name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string old_config_;
};

TEST_F(SerialNamesTest, SettingsSectionsKeysAndRootsMatchInAnyLetterCase)
{
    // The file is written once, before the loop, so every locale reads the same mixed-case text.
    std::ofstream(file("case.ini")) << "[portin]\ndiscardnull=yes\nFLOWCONTROL.XONXOFFIN=YES\nEventChar=i\n";
    under_every_locale([&] {
        IniFile ini;
        ASSERT_EQ(ini.load(file("case.ini")), 0);
        struct Case { const char *section, *key, *value; };
        const Case cases[] = {
            {"PortIn", "DiscardNull", "yes"},
            {"PORTIN", "DISCARDNULL", "yes"},
            {"portin", "FlowControl.XonXoffIn", "YES"},
            {"PortIn", "eventchar", "i"},
        };
        for (const Case &c : cases)
            EXPECT_EQ(ini.read(c.section, c.key, "(none)"), c.value) << c.section << " / " << c.key;

        TComPort port;
        port.SetName("PortIn");
        // Only these two groups are loaded, so the file's missing basic keys cannot change the
        // port.
        port.SetStoredProps({spFlowControl, spOthers});
        port.LoadSettings(stIniFile, file("case.ini"));
        EXPECT_TRUE(port.DiscardNull());
        EXPECT_TRUE(port.FlowControl().XonXoffIn());

        // The registry stand-in's roots are named in any letter case too.
        fs::remove_all(dir_ / "efis-registry");
        port.StoreSettings(stRegistry, "hkey_local_machine\\Software\\Efis");
        EXPECT_TRUE(fs::exists(file("efis-registry/HKEY_LOCAL_MACHINE.ini")));
        // The lowercase root has to map to HKEY_LOCAL_MACHINE and never fall back to another root.
        EXPECT_FALSE(fs::exists(file("efis-registry/HKEY_CURRENT_USER.ini")));
    });
}

TEST_F(SerialNamesTest, PortNamesAreReadAndListedAlike)
{
    const fs::path tty = dir_ / "class/tty";
    fs::create_directories(dir_ / "devices/usb");
    // Real drivers' names, in the order a Turkish locale's case rules would change.
    for (const char *name : {"ttyJSM0", "ttyIFX0", "ttyACM0", "ttyS0"}) {
        fs::create_directories(tty / name);
        // Three levels up from class/tty/NAME/device leads to dir_/devices/usb, so each entry gets
        // a device link that resolves inside the test folder.
        fs::create_directory_symlink("../../../devices/usb", tty / name / "device");
    }
    under_every_locale([&] {
        EXPECT_EQ(serial_device_path("com1"), "/dev/ttyS0");
        // The COM number counts from one and the ttyS number from zero: Com12 gives ttyS11,
        // whatever the letter case.
        EXPECT_EQ(serial_device_path("Com12"), "/dev/ttyS11");
        std::vector<std::string> ports;
        EnumComPorts(ports, tty.string());
        // This is plain byte order, since "A" < "I" < "J" < "S"; a listing that followed the
        // locale's case rules could order them differently.
        EXPECT_EQ(ports, (std::vector<std::string>{"ttyACM0", "ttyIFX0", "ttyJSM0", "ttyS0"}));
    });
}

TEST_F(SerialNamesTest, DataPacketStringsIgnoreOnlyAsciiLetterCase)
{
    struct Case {
        const char *what;
        std::string start, stop, received;
        std::vector<std::string> packets;
    };
    // The start and stop strings are left out of each packet, and bytes before a start string are
    // discarded: "xx$GPGSI,1\r" gives "D:xx" and then "P:,1".
    const Case cases[] = {
        {"start string in the other letter case", "$gpgsi", "\r", "xx$GPGSI,1\r", {"D:xx", "P:,1"}},
        {"stop string in the other letter case", "<", "FIN", "<data fin<more fIn", {"P:data ", "P:more "}},
        {"a letter outside ASCII is itself only", "\xDD", "\r", "i1\r\xFD" "2\r\xDD" "3\r", {"D:i1\r\xFD" "2\r", "P:3"}},
    };
    under_every_locale([&] {
        for (const Case &c : cases) {
            TComDataPacket framer;
            std::vector<std::string> log;
            framer.OnPacket = [&](TObject *, const std::string &s) { log.push_back("P:" + s); };
            framer.OnDiscard = [&](TObject *, const std::string &s) { log.push_back("D:" + s); };
            framer.SetStartString(c.start);
            framer.SetStopString(c.stop);
            // Case-insensitive matching is switched on after both strings are set, and all the
            // data arrives in one AddData call.
            framer.SetCaseInsensitive(true);
            framer.AddData(c.received);
            EXPECT_EQ(log, c.packets) << c.what;
        }
    });
}

} // namespace
