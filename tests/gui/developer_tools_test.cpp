// The window started with the developer tools: the buttons the form keeps hidden show and work.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "host/core/card.h"
#include "host/core/host.h"
#include "host/core/serial_link.h"
#include "host/window/frm_main.h"
#include "nav/nav_state.h"
#include "nav/navdb.h"
#include "tests/serial/pty_fixture.h"
#include "unitdata/gps.h"
#include "unitdata/nmea_buffers.h"
#include "unitdata/settings.h"

namespace {

// All tests in this suite share one form. Its state, such as the memo, the serial port name and
// the current tab, carries over from one test to the next.
class DeveloperTools : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_form = new TfrmMain(nullptr, true);
        s_form->show();
        // Visibility and clicks are checked on a window that is mapped, so this waits until the
        // server has exposed it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_form));
    }
    static void TearDownTestSuite()
    {
        delete s_form;
        s_form = nullptr;
    }
    void SetUp() override
    {
        // The serial buttons sit on the first tab; a page that is not shown hides its buttons.
        s_form->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(0);
    }

    // A name that is not found is recorded as a failure, and the null that comes back is skipped
    // by the first test.
    static QPushButton *button(const char *name)
    {
        auto *b = s_form->findChild<QPushButton *>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // A memo that ends with a newline gives an empty last line.
    static QString memo_last_line()
    {
        QStringList lines = s_form->findChild<QPlainTextEdit *>("Memo1")->toPlainText().split('\n');
        return lines.isEmpty() ? QString() : lines.last();
    }

    static TfrmMain *s_form;
};

TfrmMain *DeveloperTools::s_form;

TEST_F(DeveloperTools, HiddenButtonsShowWithTheirCaptionsClearOfTheSensorControls)
{
    struct Case { const char *name; const char *caption; bool on_first_tab; };
    const Case cases[] = {
        {"Button11", "&AHRS Connect", true}, {"Button5", "&GPS Connect", true}, {"Button12", "&Disconnect", true},
        {"Button6", "All", true},            {"Button7", "In Long", true},      {"Button8", "Internal Memory", true},
        {"Button9", "Search", true},         {"BitBtn1", "Icons", false},
    };
    // The first tab page is the area that buttons with on_first_tab set must lie inside. BitBtn1
    // lies elsewhere and is checked against a fixed rectangle instead.
    QWidget *sheet = s_form->findChild<QTabWidget *>("PageControl1")->widget(0);
    for (const auto &c : cases) {
        QPushButton *b = button(c.name);
        if (!b)
            continue;
        EXPECT_TRUE(b->isVisible()) << c.name;
        EXPECT_EQ(b->text(), c.caption) << c.name;
        EXPECT_EQ(sheet->isAncestorOf(b), c.on_first_tab) << c.name;
        if (!c.on_first_tab)
            continue;
        // A button over a bar or a check box would take the clicks meant for it.
        QRect r(b->mapTo(sheet, QPoint(0, 0)), b->size());
        EXPECT_TRUE(sheet->rect().contains(r)) << c.name;
        for (QWidget *w : sheet->findChildren<QWidget *>()) {
            // Skips the button itself, its ancestors (which contain it), the other buttons and
            // hidden widgets. Only the scroll bars and check boxes left after this count as being
            // covered.
            if (w == b || w->isAncestorOf(b) || qobject_cast<QPushButton *>(w) || !w->isVisible())
                continue;
            if (w->objectName().startsWith("ScrollBar") || w->objectName().startsWith("CheckBox")) {
                EXPECT_FALSE(r.intersects(QRect(w->mapTo(sheet, QPoint(0, 0)), w->size())))
                    << c.name << " covers " << w->objectName().toStdString();
            }
        }
    }
    QPushButton *icons = button("BitBtn1");
    ASSERT_NE(icons, nullptr);
    // Placed in the client area, below the menu bar, as every control of the form.
    const QPoint client = s_form->centralWidget()->mapTo(s_form, QPoint(0, 0));
    // The position is measured from the central widget, so the height of the menu bar does not
    // move the expected rectangle at (152, 336, 75 × 25).
    EXPECT_EQ(QRect(icons->mapTo(s_form, QPoint(0, 0)) - client, icons->size()), QRect(152, 336, 75, 25));
}

TEST_F(DeveloperTools, GpsConnectClickedReceivesASentenceFromAPseudoTerminal)
{
    int master = -1, slave = -1;
    char name[256] = {};
    // The port is opened on the slave side and the test writes to the master, as a receiver on the
    // line would.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    host_set_serial_port(name);
    g_nmea_rmc_ready = 0;
    QTest::mouseClick(button("Button5"), Qt::LeftButton);
    EXPECT_TRUE(host_serial_connected());
    const char sentence[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    EXPECT_EQ(write(master, sentence, sizeof sentence - 1), ssize_t(sizeof sentence - 1));
    EXPECT_TRUE(QTest::qWaitFor([] { return g_nmea_rmc_ready == 1; }, 30000));
    // The sentence is stored without its '$', its '*6A' checksum and its CR LF.
    EXPECT_STREQ(g_nmea_rmc, "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    QTest::mouseClick(button("Button12"), Qt::LeftButton);
    EXPECT_FALSE(host_serial_connected());
    g_nmea_rmc_ready = 0;
    close(slave);
    close(master);
    // The shared form and the following tests find the port name they began with.
    host_set_serial_port("COM1");
}

TEST_F(DeveloperTools, ReceiverUnpluggedIsReportedInTheMemoAndGpsConnectOpensItAgain)
{
    Receiver receiver;
    ASSERT_GE(receiver.far, 0) << "no pseudo-terminal";
    host_set_serial_port(receiver.device);
    QTest::mouseClick(button("Button5"), Qt::LeftButton);
    ASSERT_TRUE(host_serial_connected());
    receiver.unplug();
    const QString lost = QString("Port %1 lost: I/O error, disconnected").arg(QString::fromStdString(receiver.device));
    (void)QTest::qWaitFor([&] { return memo_last_line() == lost; }, 30000);
    EXPECT_EQ(memo_last_line(), lost);
    EXPECT_FALSE(host_serial_connected());

    // A fresh pseudo-terminal is used, so the reconnect opens a device that is really present.
    Receiver again;
    ASSERT_GE(again.far, 0) << "no pseudo-terminal";
    host_set_serial_port(again.device);
    QTest::mouseClick(button("Button5"), Qt::LeftButton);
    EXPECT_TRUE(host_serial_connected());
    QTest::mouseClick(button("Button12"), Qt::LeftButton);
    EXPECT_FALSE(host_serial_connected());
    host_set_serial_port("COM1");
}

// Each tool writes its own listing: the sample nav database in the tools' sub-folder of a
// scratch card, and a 25-byte icon file in the working directory.
TEST_F(DeveloperTools, EachToolButtonWritesItsListingToTheMemo)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::filesystem::path dir = scratch.path().toStdString();
    std::filesystem::create_directories(dir / "SDCARD" / "NAVIDATA");
    std::filesystem::copy_file(std::filesystem::path(EFIS_SOURCE_DIR) / "card/SDCARD/NAVIDATA.EWD",
                               dir / "SDCARD" / "NAVIDATA" / "NAVIDATA.EWD");
    // The 25 bytes of 0x11 give the icon dump a known pattern, followed by zero padding past the
    // end of the file.
    std::ofstream(dir / "icon.MIF", std::ios::binary) << std::string(25, '\x11');
    // Whatever fails, the window tests after this one find the card and folder they had.
    struct Restore {
        std::string root;
        QString dir;
        ~Restore()
        {
            host_memo_clear();
            g_navdata_open = 0;
            g_nearest_count = 0;
            QDir::setCurrent(dir);
            card_set_root(root);
        }
    } restore{card_root(), QDir::currentPath()};
    card_set_root((dir / "SDCARD").string());
    ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    // The settings are reset to their defaults so that the tools read the same settings on every
    // run.
    cfg_set_defaults();
    g_nearest_count = 0;
    g_gps_lat = 47.25f;   // in the sample database's valley
    g_gps_lon = 8.3f;

    // The listings of records show their positions with the unit's degree sign, decoded as such.
    auto memo_positions_readable = [] {
        const QString memo = s_form->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        // The degree sign is U+00B0. Together with the absence of any replacement character, this
        // shows that the unit's bytes were decoded as text.
        return memo.contains(QChar(0x00B0)) && !memo.contains(QChar::ReplacementCharacter);
    };
    struct Case { const char *name; const char *in_memo; const char *not_in_memo; bool positions; };
    const Case cases[] = {
        {"Button6", "Longitude:-180, WP:", nullptr, true},
        {"Button7", "Tile Number", nullptr, true},
        {"Button9", "Num Waypoint:", "Longitude:", false},
        {"BitBtn1", "0x11,0x11,0x11,0x11,0x11,0x00,0x00,0x00,0x00,0x00,", nullptr, false},
    };
    // The order of the cases matters. BitBtn1 comes last, so the last line of the memo after the
    // loop is its count. "In Long" runs earlier and fills the nearest list that Button8 reads
    // afterwards.
    for (const auto &c : cases) {
        host_memo_clear();
        QTest::mouseClick(button(c.name), Qt::LeftButton);
        const QString memo = s_form->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        EXPECT_TRUE(memo.contains(c.in_memo)) << c.name;
        if (c.not_in_memo) {
            EXPECT_FALSE(memo.contains(c.not_in_memo)) << c.name;
        }
        if (c.positions) {
            EXPECT_TRUE(memo_positions_readable()) << c.name;
        }
    }
    EXPECT_EQ(memo_last_line(), "5") << "Icons ends with the count of positions past the file's end";
    // "In Long" filled the unit's nearest list; "Internal Memory" lists it and ends with its count.
    ASSERT_GT(g_nearest_count, 0);
    QTest::mouseClick(button("Button8"), Qt::LeftButton);
    // "Internal Memory" ends its listing with the number of entries in the nearest list.
    EXPECT_EQ(memo_last_line(), QString::number(g_nearest_count));
    EXPECT_TRUE(memo_positions_readable()) << "Internal Memory";
}

} // namespace
