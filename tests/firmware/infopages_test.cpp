// Info pages and checklists: the checklist reader, the card list pop-up and page 8's text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/alarm_banner.h"
#include "display/flight_pages.h"
#include "display/main_display.h"
#include "display/screen.h"
#include "gfx/text.h"
#include "host/core/card.h"
#include "menus/menu_framework.h"
#include "nav/infopages.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace fs = std::filesystem;

namespace {

// Every test works in ScratchCardTest's directory dir_, starting on the main display with no
// pop-up, no pending key and an empty name list, so no test inherits another's list or screen.
class InfoPagesTest : public ScratchCardTest<FrameTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        // Reset each time because choosing a file writes doc_kind and doc_file into g_settings,
        // which ChoosingAFileShowsItAndRemembersIt checks.
        cfg_set_defaults();
        // Mounted by default so sd_infolist_open reads the folders; the missing-card case clears
        // this flag itself.
        g_sd_card_mounted = 1;
        g_current_screen = scr_main_display;
        g_return_screen = nullptr;
        g_popup_screen = nullptr;
        g_popup_timeout = 0;
        g_key_event = KEY_NONE;
        g_info_display_mode = 0;
        // Zeroed so that slots() sees only the names the code under test writes, since a slot
        // whose first byte is 0 counts as empty.
        std::memset(g_infolist_names, 0, sizeof g_infolist_names);
    }
    // Creates the folder if needed and replaces any file of that name, so a loop can rewrite T.ECL
    // for each case. Binary mode keeps CR bytes as given, and the temporary stream closes at the
    // end of the statement, so the file is complete before it is loaded.
    void put_file(const std::string &folder, const std::string &name, const std::string &bytes)
    {
        fs::create_directories(dir_ / folder);
        std::ofstream(dir_ / folder / name, std::ios::binary) << bytes;
    }

    // strnlen bounds each line by CHECKLIST_LINE_SIZE, so even a line without a terminator gives a
    // finite string; the binary-file case relies on this.
    static std::vector<std::string> lines()
    {
        std::vector<std::string> v;
        for (int i = 0; i < g_checklist_count; i++)
            v.emplace_back(g_checklist_lines[i], strnlen(g_checklist_lines[i], CHECKLIST_LINE_SIZE));
        return v;
    }

    // Keeps slot order and skips cleared slots, so a list of 3 files gives 3 strings whatever the
    // number of slots.
    static std::vector<std::string> slots()
    {
        std::vector<std::string> v;
        for (auto &s : g_infolist_names)
            if (s[0])
                v.emplace_back(s);
        return v;
    }

    // Runs the list pop-up once with the key and checks that the pop-up consumed it.
    static void press(uint8_t key)
    {
        g_key_event = key;
        pop_info_list();
        EXPECT_EQ(g_key_event, KEY_NONE);
    }
};

// Every case rewrites and reloads the same file, so the cases also check that a load replaces the
// previous lines rather than adding to them: after ONE and TWO, the CR-only file must give no
// lines.
TEST_F(InfoPagesTest, ChecklistReaderKeepsWhatFitsAndNeverTrustsTheFile)
{
    std::string long_line(70, 'L');
    std::string many;
    // 35 numbered lines, 5 more than the 30 kept, so the last line kept can be named.
    for (int i = 0; i < 35; i++)
        many += "LINE " + std::to_string(i) + "\n";
    // 37 is odd, so any 256 steps of i*37+11 mod 256 visit every byte value; NULs, CRs and LFs
    // therefore turn up at scattered places in the 4000 bytes.
    std::string binary;
    for (int i = 0; i < 4000; i++)
        binary += char((i * 37 + 11) % 256);
    struct Case { const char *what; std::string bytes; std::vector<std::string> want; };
    const Case cases[] = {
        {"LF line ends", "ONE\nTWO\n", {"ONE", "TWO"}},
        {"CR LF line ends give the same lines", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
        {"CR alone ends no line", "ONE\rTWO\r", {}},
        {"a last line without LF is not shown", "ONE\nTWO", {"ONE"}},
        {"a 70-character line keeps its first 59", long_line + "\nNEXT\n", {std::string(59, 'L'), "NEXT"}},
        {"an empty file has no lines", "", {}},
        {"empty lines count", "\n\nA\n", {"", "", "A"}},
    };
    for (const auto &c : cases) {
        put_file("CHECKLST", "T.ECL", c.bytes);
        sd_checklist_load("SDCARD\\CHECKLST\\T.ECL");
        EXPECT_EQ(lines(), c.want) << c.what;
    }

    put_file("CHECKLST", "T.ECL", many);
    sd_checklist_load("SDCARD\\CHECKLST\\T.ECL");
    ASSERT_EQ(g_checklist_count, 30) << "35 lines load their first 30";
    EXPECT_STREQ(g_checklist_lines[29], "LINE 29");

    put_file("CHECKLST", "T.ECL", binary);
    sd_checklist_load("SDCARD\\CHECKLST\\T.ECL");
    // The content is not checked, only that the count stays within 30 and that each line ends
    // inside its buffer.
    EXPECT_LE(g_checklist_count, 30);
    for (int i = 0; i < g_checklist_count; i++)
        EXPECT_LT(strnlen(g_checklist_lines[i], CHECKLIST_LINE_SIZE), size_t(CHECKLIST_LINE_SIZE)) << "line " << i;

    // A good load followed by a load of a missing file: the failing load must leave the first
    // file's lines in place.
    put_file("CHECKLST", "T.ECL", "KEPT\n");
    sd_checklist_load("SDCARD\\CHECKLST\\T.ECL");
    sd_checklist_load("SDCARD\\CHECKLST\\MISSING.ECL");
    EXPECT_EQ(lines(), std::vector<std::string>{"KEPT"}) << "a missing file changes nothing";
}

TEST_F(InfoPagesTest, ListOffersMatchingNamesSortedWhateverTheirCase)
{
    for (const char *n : {"zeta.Mif", "page1.mif", "Alpha.MIF", "notes.txt", "beta.ecl", "MIFFED.TXT",
                          "a-name-far-too-long-for-the-list.mif"})
        put_file("INFOPAGE", n, "x");
    g_infolist_kind = INFOLIST_INFO_PAGES;
    sd_infolist_open();
    EXPECT_EQ(g_popup_screen, pop_info_list);
    EXPECT_EQ(g_infolist_count, 3);
    EXPECT_EQ(g_infolist_dir_entries, 7);
    EXPECT_EQ(slots(), (std::vector<std::string>{"Alpha.MIF", "page1.mif", "zeta.Mif"}));

    // The same call reads CHECKLST once the kind is switched; the INFOPAGE files play no part.
    g_infolist_kind = INFOLIST_CHECKLISTS;
    put_file("CHECKLST", "Before.Ecl", "x");
    put_file("CHECKLST", "after.ECL", "x");
    sd_infolist_open();
    // Byte order would put 'B' (66) before 'a' (97); after.ECL coming first shows that the sort
    // ignores case.
    EXPECT_EQ(slots(), (std::vector<std::string>{"after.ECL", "Before.Ecl"}));
}

// Each case must switch to a message screen with the main display as the return screen, and must
// open no pop-up.
TEST_F(InfoPagesTest, MissingCardOrFolderAsksForTheCardAndNoMatchSaysNoFiles)
{
    struct Case { const char *what; bool mounted; const char *file; ScreenFn want; };
    const Case cases[] = {
        {"no folder", true, nullptr, scr_msg_insert_sd_card},
        {"card not mounted", false, "A.MIF", scr_msg_insert_sd_card},
        {"folder without pictures", true, "README.TXT", scr_msg_no_files},
    };
    for (const auto &c : cases) {
        // remove_all so that a file from the previous case cannot leak into this one.
        fs::remove_all(dir_ / "INFOPAGE");
        if (c.file)
            put_file("INFOPAGE", c.file, "x");
        g_sd_card_mounted = c.mounted ? 1 : 0;
        g_current_screen = scr_main_display;
        g_popup_screen = nullptr;
        g_infolist_kind = INFOLIST_INFO_PAGES;
        sd_infolist_open();
        EXPECT_EQ(g_current_screen, c.want) << c.what;
        EXPECT_EQ(g_return_screen, scr_main_display) << c.what;
        EXPECT_EQ(g_popup_screen, nullptr) << c.what;
    }
    // After the loop the return screen is still scr_main_display, and an arbitrary key such as
    // KEY_SOFT3 must take the box there.
    g_key_event = KEY_SOFT3;
    scr_msg_no_files();
    EXPECT_EQ(g_current_screen, scr_main_display) << "any key leaves the box";
}

TEST_F(InfoPagesTest, KnobWalksALongListAPageAtATime)
{
    // 15 files against a window of 11 rows, the slot count expected below, so the window has to
    // scroll.
    for (int i = 0; i < 15; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "P%02d.MIF", i);
        put_file("INFOPAGE", name, "x");
    }
    g_infolist_kind = INFOLIST_INFO_PAGES;
    sd_infolist_open();
    // Twelve steps from 0 land on file 12. The cursor rests on the last row, 10, so the rows hold
    // files 2..12 (12 - 10 = 2).
    for (int i = 0; i < 12; i++)
        press(KEY_PLUS);
    EXPECT_EQ(g_infolist_index, 12);
    EXPECT_EQ(g_menu_pos, 10) << "the cursor rests on the last row";
    auto s = slots();
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s.front(), "P02.MIF");
    EXPECT_EQ(s.back(), "P12.MIF");

    // Five more steps would reach 17, past the last file 14, so the index stops at 14 with the
    // cursor row holding it.
    for (int i = 0; i < 5; i++)
        press(KEY_PLUS);
    EXPECT_EQ(g_infolist_index, 14) << "the last file stops the knob";
    EXPECT_EQ(std::string(g_infolist_names[g_menu_pos]), "P14.MIF");

    // Twenty steps back from 14 overrun 0; index and cursor stop at 0 and the window returns to
    // the top.
    for (int i = 0; i < 20; i++)
        press(KEY_MINUS);
    EXPECT_EQ(g_infolist_index, 0);
    EXPECT_EQ(g_menu_pos, 0);
    EXPECT_EQ(std::string(g_infolist_names[0]), "P00.MIF");

    press(KEY_SOFT1);
    EXPECT_EQ(g_popup_timeout, 0) << "EXIT closes the list";
}

TEST_F(InfoPagesTest, ChoosingAFileShowsItAndRemembersIt)
{
    // A 2 x 1 picture of colour 252 at the top left.
    put_file("INFOPAGE", "small.mif", std::string("\x02\x00\x01\x00\x82\xfc", 6));
    put_file("CHECKLST", "RUN.ECL", "ONE\nTWO\n");
    // Pixel 5 lies outside a 2 x 1 picture at the top left, so only clearing the background before
    // the draw can turn it to 0.
    g_background[0] = 7;
    g_background[5] = 9;

    g_infolist_kind = INFOLIST_INFO_PAGES;
    sd_infolist_open();
    // There is a single .mif file, so the cursor starts on it and the push chooses it.
    press(KEY_PUSH);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_info_display_mode, INFO_SHOWS_PICTURE);
    EXPECT_EQ(g_background[0], 252);
    EXPECT_EQ(g_background[5], 0) << "the old picture is cleared first";
    // doc_kind is 1 after a picture and 2 after a checklist, and doc_file keeps the full SDCARD
    // path.
    EXPECT_EQ(g_settings.doc_kind, 1);
    EXPECT_STREQ(g_settings.doc_file, "SDCARD\\INFOPAGE\\small.mif");

    // A stale scroll position and check mark, which loading a new checklist must reset.
    g_checklist_scroll = 5;
    g_checklist_checked[3] = 1;
    g_infolist_kind = INFOLIST_CHECKLISTS;
    sd_infolist_open();
    press(KEY_PUSH);
    EXPECT_EQ(g_info_display_mode, INFO_SHOWS_CHECKLIST);
    EXPECT_EQ(lines(), (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(g_checklist_scroll, 0);
    EXPECT_EQ(g_checklist_checked[3], 0);
    EXPECT_EQ(g_settings.doc_kind, 2);
    EXPECT_STREQ(g_settings.doc_file, "SDCARD\\CHECKLST\\RUN.ECL");
}

// B.ECL is listed, then removed before it is chosen, so its load fails after the list offered it.
TEST_F(InfoPagesTest, ChecklistGoneFromTheCardLeavesThePreviousDocumentWhole)
{
    put_file("CHECKLST", "A.ECL", "FIRST\n");
    put_file("CHECKLST", "B.ECL", "OTHER\n");
    g_infolist_kind = INFOLIST_CHECKLISTS;
    sd_infolist_open();
    press(KEY_PUSH);
    ASSERT_STREQ(g_settings.doc_file, "SDCARD\\CHECKLST\\A.ECL");
    g_checklist_scroll = 0;
    g_checklist_checked[0] = 1;

    // In sorted order, one step moves the cursor from A.ECL to B.ECL.
    sd_infolist_open();
    press(KEY_PLUS);
    fs::remove(dir_ / "CHECKLST" / "B.ECL");
    press(KEY_PUSH);
    EXPECT_EQ(g_popup_timeout, 0);
    EXPECT_EQ(g_info_display_mode, INFO_SHOWS_CHECKLIST);
    EXPECT_EQ(g_settings.doc_kind, 2);
    EXPECT_STREQ(g_settings.doc_file, "SDCARD\\CHECKLST\\A.ECL");
    EXPECT_EQ(lines(), std::vector<std::string>{"FIRST"});
    EXPECT_EQ(g_checklist_checked[0], 1) << "the check marks belong to the lines kept";
}

// Page 8's checklist: which line sits at which row and in which colour.
class ChecklistPageTest : public FrameTest {
protected:
    // Line i holds i + 1 letters 'I', so the width of the ink on a row tells which line is drawn
    // there.
    void SetUp() override
    {
        FrameTest::SetUp();
        for (int i = 0; i < CHECKLIST_MAX_LINES; i++)
            std::snprintf(g_checklist_lines[i], CHECKLIST_LINE_SIZE, "%s", std::string(i + 1, 'I').c_str());
        g_info_display_mode = INFO_SHOWS_CHECKLIST;
    }

    // Rightmost lit column of n letters 'I' drawn in font 10 from x 0.
    static int right_edge(int n)
    {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        gfx_text(0, 0, std::string(size_t(n), 'I').c_str(), 0, 10, GFX_ALIGN_LEFT, 15);
        int right = -1;
        ink(0, &right);
        return right;
    }

    // Colour of the ink in the row band of screen line r, 0 when the band is empty.
    static int ink(int r, int *right = nullptr)
    {
        int colour = 0, last = -1;
        // Bands are 20 pixels apart and 18 tall, a 2-pixel gap between rows.
        for (int y = 20 * r; y < 20 * r + 18 && y < GFX_HEIGHT; y++)
            for (int x = 0; x < GFX_WIDTH; x++)
                if (at(x, y)) {
                    colour = at(x, y);
                    last = std::max(last, x);
                }
        if (right)
            *right = last;
        return colour;
    }
};

TEST_F(ChecklistPageTest, SelectionStaysOnScreenInRed)
{
    struct Case { uint8_t count, scroll; int first_shown, red_row, rows_lit; };
    // Case 1: with 13 rows and the selection last, the page starts at 20 - 12 = 8. Case 3: 5 lines
    // fit, so the selection stays on its own row 2.
    const Case cases[] = {
        {30, 20, 8, 12, 13},   // lines 8..20, the selection last
        {30, 0, 0, 0, 13},
        {5, 2, 0, 2, 5},
        {0, 0, 0, -1, 0},      // an empty checklist is a blank page
    };
    // The reference edges are computed first because right_edge clears the frame.
    std::vector<int> edges(CHECKLIST_MAX_LINES + 1);
    for (int n = 1; n <= CHECKLIST_MAX_LINES; n++)
        edges[size_t(n)] = right_edge(n);
    for (auto c : cases) {
        std::memset(g_frame_buffer, 0, GFX_PIXELS);
        g_checklist_count = c.count;
        g_checklist_scroll = c.scroll;
        scr_info_display();
        int lit = 0;
        // 14 bands, one more than the 13 rows the page shows, so a stray fourteenth line would be
        // counted.
        for (int r = 0; r < 14; r++) {
            int right = -1;
            int colour = ink(r, &right);
            if (!colour)
                continue;
            lit++;
            EXPECT_EQ(colour, r == c.red_row ? 247 : 15) << "scroll " << int(c.scroll) << " row " << r;
            // Line i has i + 1 letters: its width tells which line sits on the row.
            EXPECT_EQ(right, edges[size_t(c.first_shown + r + 1)]) << "scroll " << int(c.scroll) << " row " << r;
        }
        EXPECT_EQ(lit, c.rows_lit) << "scroll " << int(c.scroll);
    }
}

TEST_F(ChecklistPageTest, UnterminatedLineStopsAtItsSixtiethCharacterAndTheRightEdge)
{
    std::memset(g_checklist_lines[0], '.', CHECKLIST_LINE_SIZE);
    std::memset(g_checklist_lines[1], 'I', CHECKLIST_LINE_SIZE);   // runs on into the next line
    g_checklist_count = 1;
    g_checklist_scroll = 1;
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    // The reference is the right edge of exactly 60 dots in the same font.
    gfx_text(0, 0, std::string(60, '.').c_str(), 0, 10, GFX_ALIGN_LEFT, 15);
    int sixty = -1;
    ink(0, &sixty);
    std::memset(g_frame_buffer, 0, GFX_PIXELS);
    scr_info_display();
    int right = -1;
    ink(0, &right);
    EXPECT_EQ(right, sixty) << "the 60 characters of the line and no more";
    EXPECT_LT(right, 470) << "nothing starts past x 460";
}

} // namespace
