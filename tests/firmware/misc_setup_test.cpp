// MISCELLANEOUS SETUP and the settings file: save and recall round trips, damaged and hostile
// files, a card that refuses the write, the page's rows and the registration entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "display/alarm_banner.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "host/core/card.h"
#include "menus/menu_framework.h"
#include "menus/misc_setup.h"
#include "menus/settings_file.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "unitdata/engine.h"
#include "unitdata/fuel_system.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class MiscSetupTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        // The card is marked as mounted and the misc page is put on screen, so press and card_row
        // act on it.
        g_sd_card_mounted = 1;
        g_current_screen = menu_misc_setup;
    }
    void TearDown() override
    {
        ScratchCardTest::TearDown();
        // The RPM constant and the fuel system type are derived from the record again, so values
        // derived from a recalled record don't reach later tests.
        ems_rpm_constant_update();
        ems_fuel_system_type_update();
    }

    // Runs SAVE or RECALL from the page as the user would.
    static void card_row(uint8_t row)
    {
        // open puts the cursor on the row out of edit mode; PUSH on SAVE or RECALL runs it.
        open(menu_misc_setup, row);
        press(KEY_PUSH);
    }

    // SETTINGS.VQ in the scratch card directory is the file SAVE writes and RECALL reads.
    fs::path file() const { return dir_ / "SETTINGS.VQ"; }

    void write_file(const Bytes &bytes) const
    {
        std::ofstream out(file(), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    Bytes read_file() const
    {
        std::ifstream in(file(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // The first SETTINGS_SIZE bytes of g_settings, laid out as the file holds them.
    static Bytes record()
    {
        Bytes b(SETTINGS_SIZE);
        std::memcpy(b.data(), &g_settings, SETTINGS_SIZE);
        return b;
    }
};

// Rows 0, 1, 5 and 6 toggle a choice, and row 2 opens the registration entry.
constexpr uint8_t ROW_SAVE = 3;
constexpr uint8_t ROW_RECALL = 4;

TEST_F(MiscSetupTest, SaveThenRecallGivesBackTheRecordByteForByte)
{
    std::memcpy(g_settings.registration, "G-TALV  ", 8);
    g_settings.hobbs_code = 352;
    g_settings.wind_display = 1;
    g_settings.vne = 181;
    g_settings.utc_offset = -330;
    Bytes saved = record();

    card_row(ROW_SAVE);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_return_screen, menu_misc_setup);
    EXPECT_EQ(read_file(), saved) << "the file is the record's 1288 bytes, nothing more";
    // No other file is left on the card after the save.
    EXPECT_EQ(names(), std::vector<std::string>{"SETTINGS.VQ"});

    // The defaults are put back so that the recall, not what is left in memory, restores the
    // record.
    cfg_set_defaults();
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(record(), saved);

    press(KEY_SOFT5);   // any key leaves the box
    EXPECT_EQ(g_current_screen, menu_misc_setup);
}

// A file written elsewhere with marks no page could set: the recall brings each back within what
// its page allows, the airspeed marks into their order and the span up to Vne.
TEST_F(MiscSetupTest, RecallHoldsAFilesValuesToWhatThePagesAllow)
{
    // Starts from the current record, so only the fields set below are out of range.
    SettingsRecord file = g_settings;
    file.vne = 60000;
    file.vs0 = 0;
    file.wpt_alert = 200;
    file.volts_low_alarm = 5000;
    file.oat_display_max = -1000;
    for (int i = 0; i < TANK_CAL_POINTS; i++)
        file.tank1_cal[i] = 500;   // flat: TANK CALIBRATE refuses it
    write_file(Bytes(reinterpret_cast<const uint8_t *>(&file), reinterpret_cast<const uint8_t *>(&file) + SETTINGS_SIZE));
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    // Each field is held to the nearest bound its page allows: 60000 comes down to 450, 0 goes up
    // to 10, 200 comes down to 100, 5000 comes down to 300 and -1000 goes up to -58.
    EXPECT_EQ(+g_settings.vne, 450) << "Vne comes down to the highest speed";
    EXPECT_EQ(+g_settings.asi_span, 450) << "the span makes room for Vne";
    EXPECT_EQ(+g_settings.vs0, 10);
    EXPECT_EQ(+g_settings.wpt_alert, 100);
    EXPECT_EQ(+g_settings.volts_low_alarm, 300);
    EXPECT_EQ(+g_settings.oat_display_max, -58);
    // A flat tank curve is replaced by these points.
    const int16_t factory_curve[TANK_CAL_POINTS] = {809, 680, 520, 427, 356, 251};
    for (int i = 0; i < TANK_CAL_POINTS; i++)
        EXPECT_EQ(+g_settings.tank1_cal[i], factory_curve[i]) << "point " << i;
}

TEST_F(MiscSetupTest, SaveReplacesAnEarlierFile)
{
    // The 0x55 bytes stand in for an earlier file; after the save the file is exactly the current
    // record.
    write_file(Bytes(SETTINGS_SIZE, 0x55));
    card_row(ROW_SAVE);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(read_file(), record());
    EXPECT_EQ(names(), std::vector<std::string>{"SETTINGS.VQ"});
}

TEST_F(MiscSetupTest, RecallOfAMissingEmptyOrUnreadableFileShowsFileErrorAndChangesNothing)
{
    g_settings.wind_display = 0;
    Bytes before = record();

    // An empty file, a missing file and a file that can't be read each lead to the error box, with
    // g_settings unchanged byte for byte.
    write_file({});
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_file_error) << "empty";
    EXPECT_EQ(record(), before) << "empty";

    fs::remove(file());
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_file_error) << "no file";
    EXPECT_EQ(record(), before) << "no file";

    // Opens, but every read fails.
    fs::create_directory(file());
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_file_error) << "unreadable";
    EXPECT_EQ(record(), before) << "unreadable";

    // PUSH leaves the error box for the page.
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_misc_setup);
}

// Records written by firmware with a shorter record load over the leading bytes; a longer file
// gives its first record's worth. Either way the version word ends up 136 and what depends on
// the record is derived again.
TEST_F(MiscSetupTest, RecallLoadsTheLeadingBytesOfShortExactAndLongFiles)
{
    cfg_set_defaults();
    g_settings.wind_display = 0;
    Bytes current = record();

    SettingsRecord other = g_settings;
    // The version and these fields differ from the current record, so the bytes the recall copies
    // can be told apart from those it leaves.
    other.version = 99;
    other.rec_gps = 0;
    other.slip_zero = -300;
    other.vne = 181;
    other.rpm1_pulses_per_rev = 20;
    other.flow2_on = 1;
    other.nav_gforce_display = 0;
    Bytes file_record(SETTINGS_SIZE);
    std::memcpy(file_record.data(), &other, SETTINGS_SIZE);

    struct Case { size_t size; size_t loaded; };
    // loaded is how many leading bytes reach the record: the whole file when it is shorter than
    // SETTINGS_SIZE, and one record's worth when it is longer.
    const Case cases[] = {{1, 1}, {10, 10}, {SETTINGS_SIZE - 1, SETTINGS_SIZE - 1}, {SETTINGS_SIZE, SETTINGS_SIZE},
                          {SETTINGS_SIZE + 1, SETTINGS_SIZE}, {3 * SETTINGS_SIZE, SETTINGS_SIZE}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "file of " << c.size << " bytes");
        Bytes bytes(file_record);
        // Bytes past the record are 0xEE, so any of a longer file's extra bytes read into the
        // record would show.
        bytes.resize(c.size, 0xEE);
        write_file(bytes);
        // The record and its derived values are put back before each case, so a case can't pass on
        // what the previous one recalled.
        std::memcpy(&g_settings, current.data(), SETTINGS_SIZE);
        ems_rpm_constant_update();
        ems_fuel_system_type_update();

        card_row(ROW_RECALL);
        EXPECT_EQ(g_current_screen, scr_msg_done);
        Bytes expected(current);
        // The loaded bytes replace the leading part of the current record and the rest stays as it
        // was.
        std::memcpy(expected.data(), file_record.data(), c.loaded);
        // Bytes 0 and 1 are the version word, low byte first, and the recall sets them to
        // SETTINGS_VERSION whatever the file held.
        expected[0] = SETTINGS_VERSION & 0xFF;
        expected[1] = SETTINGS_VERSION >> 8;
        EXPECT_EQ(record(), expected);

        SettingsRecord derived;
        std::memcpy(&derived, expected.data(), SETTINGS_SIZE);
        // The derived values are checked against the expected record, not the file, so a short
        // file that stops before these fields leaves them as the current record had them.
        EXPECT_EQ(g_rpm_constant, int32_t(6000 / derived.rpm1_pulses_per_rev) * 15586);
        EXPECT_EQ(g_fuel_system_type, derived.flow2_on ? 9 : 0) << "two flow senders on tank 1";
    }
}

// A recalled record is checked before anything uses it; the check is what the pages and the
// sensor steps rely on, so a second check finds nothing left to mend.
void expect_checked_record(const char *what)
{
    // Each check is a bound the pages or the sensor steps rely on: terminated text fields, no more
    // EGT and CHT channels together than TC_CHANNELS, at least one pulse per revolution, a hobbs
    // code of at most four digits, a wind choice of 0 or 1 and a fuel system type of at most 14.
    EXPECT_EQ(g_settings.version, SETTINGS_VERSION) << what;
    EXPECT_EQ(g_settings.registration[8], 0) << what;
    EXPECT_EQ(g_settings.callsign[8], 0) << what;
    EXPECT_EQ(g_settings.doc_file[sizeof g_settings.doc_file - 1], 0) << what;
    EXPECT_LE(g_settings.egt_channels + g_settings.cht_channels, TC_CHANNELS) << what;
    EXPECT_GE(+g_settings.rpm1_pulses_per_rev, 1) << what;
    EXPECT_LE(+g_settings.hobbs_code, 9999) << what;
    EXPECT_LE(g_settings.wind_display, 1) << what;
    EXPECT_LE(g_fuel_system_type, 14) << what;
    SettingsRecord again;
    std::memcpy(&again, &g_settings, sizeof again);
    // cfg_check runs again on a copy; if the copy comes back unchanged, the first check left
    // nothing to mend.
    cfg_check(again);
    EXPECT_EQ(std::memcmp(&again, &g_settings, sizeof again), 0) << what;
}

TEST_F(MiscSetupTest, RecallOfAllOnesOrRandomBytesGivesACheckedRecord)
{
    // A record of all 0xFF bytes sets every byte to its top value.
    write_file(Bytes(SETTINGS_SIZE, 0xFF));
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    expect_checked_record("all 0xFF");

    // A fixed seed makes the twenty random records the same on each run.
    std::mt19937 rng(1288);
    for (int round = 0; round < 20; round++) {
        Bytes hostile(SETTINGS_SIZE);
        for (auto &b : hostile)
            b = uint8_t(rng());
        write_file(hostile);
        card_row(ROW_RECALL);
        std::string what = "random record " + std::to_string(round);
        EXPECT_EQ(g_current_screen, scr_msg_done) << what;
        expect_checked_record(what.c_str());
        // The pages draw whatever the record now holds.
        g_current_screen = menu_misc_setup;
        g_current_screen();
        g_current_screen = menu_registration_entry;
        g_current_screen();
    }
}

TEST_F(MiscSetupTest, RecallForcesTheVersionWord)
{
    cfg_set_defaults();
    Bytes image = record();
    image[0] = 99;
    image[1] = 0;
    write_file(image);
    // Zeroed in memory so that only the recall can produce the expected version.
    g_settings.version = 0;
    card_row(ROW_RECALL);
    EXPECT_EQ(g_current_screen, scr_msg_done);
    EXPECT_EQ(g_settings.version, SETTINGS_VERSION);
}

// Card services that fail where a real card might: the write, the open, the replace.
// The file is created on the card, but nothing written to it arrives.
FILE *open_full_card(const char *unit_path, const char *mode)
{
    // Opens for reading go to the real card service.
    if (!std::strchr(mode, 'w'))
        return card_open(unit_path, mode);
    // The file is created on the card and closed at once. The caller then gets a stream on
    // /dev/full, where every write fails for lack of space.
    if (FILE *created = card_open(unit_path, mode))
        std::fclose(created);
    return std::fopen("/dev/full", "wb");
}

FILE *open_read_only_card(const char *unit_path, const char *mode)
{
    // Any mode with 'w' is refused with a null stream; reading still works.
    return std::strchr(mode, 'w') ? nullptr : card_open(unit_path, mode);
}

int refuse_replace(const char *, const char *)
{
    // Every replace request fails.
    return -1;
}

TEST_F(MiscSetupTest, SaveThatTheCardRefusesShowsFileErrorAndKeepsTheOldFile)
{
    // Each case fails in one way, by swapping the card services held in g_hal_host.
    struct Case { const char *what; FILE *(*open)(const char *, const char *); int (*replace)(const char *, const char *); };
    const Case cases[] = {
        {"card full", open_full_card, card_replace},
        {"card write-protected", open_read_only_card, card_replace},
        {"replace refused", card_open, refuse_replace},
    };
    Bytes old_file(SETTINGS_SIZE, 0x55);
    g_settings.wind_display = 1;
    for (auto c : cases) {
        // The old file is written through the test's own stream, not the hooks, so it is present
        // for each case.
        write_file(old_file);
        g_hal_host.card_open = c.open;
        g_hal_host.card_replace = c.replace;
        card_row(ROW_SAVE);
        EXPECT_EQ(g_current_screen, scr_msg_file_error) << c.what;
        EXPECT_EQ(g_return_screen, menu_misc_setup) << c.what;
        // The old file survives byte for byte and no second file is left beside it.
        EXPECT_EQ(read_file(), old_file) << c.what;
        EXPECT_EQ(names(), std::vector<std::string>{"SETTINGS.VQ"}) << c.what;
    }
}

TEST_F(MiscSetupTest, WithoutACardSaveAndRecallAskForIt)
{
    // Without a card both rows show the insert-card box, and SOFT3 returns to the page with the
    // cursor on the row that was pressed.
    g_sd_card_mounted = 0;
    for (uint8_t row : {ROW_SAVE, ROW_RECALL}) {
        card_row(row);
        EXPECT_EQ(g_current_screen, scr_msg_insert_sd_card) << "row " << int(row);
        press(KEY_SOFT3);
        EXPECT_EQ(g_current_screen, menu_misc_setup);
        EXPECT_EQ(g_menu_pos, row);
    }
    // Nothing was written to the card.
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(MiscSetupTest, RowsToggleTheirChoiceAndTheCursorWraps)
{
    struct Case { uint8_t row; uint8_t SettingsRecord::*field; };
    const Case cases[] = {{0, &SettingsRecord::wind_display}, {1, &SettingsRecord::gforce_display},
                          {5, &SettingsRecord::kova_protocol}, {6, &SettingsRecord::nav_gforce_display}};
    for (auto c : cases) {
        g_menu_pos = c.row;
        // Each row's field is read through a member pointer, so one loop covers all four rows.
        uint8_t before = g_settings.*c.field;
        // PUSH enters edit mode, PLUS flips the choice, MINUS flips it back, and PUSH then leaves
        // edit mode on the same row.
        press(KEY_PUSH);
        EXPECT_EQ(g_menu_edit, 1) << "row " << int(c.row);
        press(KEY_PLUS);
        EXPECT_EQ(g_settings.*c.field, before ? 0 : 1) << "row " << int(c.row);
        press(KEY_MINUS);
        EXPECT_EQ(g_settings.*c.field, before) << "row " << int(c.row);
        press(KEY_PUSH);
        EXPECT_EQ(g_menu_edit, 0);
        EXPECT_EQ(g_menu_pos, c.row);
    }

    // The page has seven rows: PLUS from 6 wraps to 0 and MINUS from 0 wraps back to 6.
    g_menu_pos = 6;
    press(KEY_PLUS);
    EXPECT_EQ(g_menu_pos, 0);
    press(KEY_MINUS);
    EXPECT_EQ(g_menu_pos, 6);

    // SOFT2 goes back to the main menu with its cursor on this page's entry; SOFT1 goes to the
    // main display.
    press(KEY_SOFT2);
    EXPECT_EQ(g_menu_pos, MAIN_MENU_MISC_ENTRY);
    g_current_screen = menu_misc_setup;
    press(KEY_SOFT1);
    EXPECT_EQ(g_current_screen, scr_main_display);
}

TEST_F(MiscSetupTest, RegistrationCharactersWrapBetweenBlankAndTilde)
{
    struct Case { char from; uint8_t key; char to; };
    // Characters run from ' ' to '~' and wrap at both ends. A character outside that range goes to
    // ' ' on PLUS and to '~' on MINUS.
    const Case cases[] = {{'~', KEY_PLUS, ' '}, {' ', KEY_MINUS, '~'}, {'A', KEY_PLUS, 'B'}, {'!', KEY_MINUS, ' '},
                          {'\x10', KEY_MINUS, '~'}, {'\x10', KEY_PLUS, ' '}, {'\x7f', KEY_PLUS, ' '},
                          {'\0', KEY_MINUS, '~'}};
    g_current_screen = menu_registration_entry;
    for (auto c : cases) {
        // Character 3 is edited; the cursor is the character's index.
        g_menu_pos = 3;
        g_settings.registration[3] = c.from;
        press(c.key);
        EXPECT_EQ(g_settings.registration[3], c.to) << "from " << int(c.from) << " key " << int(c.key);
    }
}

TEST_F(MiscSetupTest, PushOnTheEighthCharacterReturnsToAircraftRegistration)
{
    // Row 2 opens the entry with the cursor on character 0, and each PUSH moves on by one
    // character.
    g_menu_pos = 2;
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_registration_entry);
    EXPECT_EQ(g_menu_pos, 0);
    for (int i = 0; i < 7; i++)
        press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_registration_entry);
    EXPECT_EQ(g_menu_pos, 7);
    // The eighth PUSH returns to the page with the cursor back on row 2.
    press(KEY_PUSH);
    EXPECT_EQ(g_current_screen, menu_misc_setup);
    EXPECT_EQ(g_menu_pos, 2);

    // BACK keeps what was changed.
    press(KEY_PUSH);
    press(KEY_PLUS);
    press(KEY_SOFT2);
    EXPECT_EQ(g_current_screen, menu_misc_setup);
    EXPECT_EQ(g_menu_pos, 2);
    // The PLUS on character 0 was kept when SOFT2 left the entry.
    EXPECT_EQ(g_settings.registration[0], 'S');
}

} // namespace
