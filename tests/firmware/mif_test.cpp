// MIF images: packet decoding by both decoders, the file decoder's header checks and block
// reading, and damaged files that must stop where they end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "firmware/test_images.h"
#include "gfx/mif.h"
#include "host/core/card.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/hal.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Both layers are filled with this before each decode, so changed counts the pixels that a decode
// wrote.
constexpr uint8_t UNTOUCHED = 99;

Bytes header(int width, int height)
{
    // Four header bytes: the width, then the height, each 16 bits with the low byte first, so
    // header(300, 1) is 44 1 1 0.
    return {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MifTest : public ScratchCardTest<FrameTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        std::memset(g_frame_buffer, UNTOUCHED, GFX_PIXELS);
        std::memset(g_background, UNTOUCHED, GFX_PIXELS);
    }
    void write_card_file(const Bytes &bytes)
    {
        // dir_ is the scratch card's directory; the decoders reach this file as SDCARD\IMG.MIF.
        std::ofstream out(dir_ / "IMG.MIF", std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Decodes through the card file into the background layer.
    void load_file(const Bytes &bytes, int16_t x = 0, int16_t y = 0)
    {
        write_card_file(bytes);
        gfx_load_mif_background(x, y, "SDCARD\\IMG.MIF");
    }

    // Decodes from memory into the frame; the copy is exactly the image, so reading past it
    // is caught by the sanitizers.
    void draw_memory(const Bytes &bytes, int16_t x = 0, int16_t y = 0)
    {
        Bytes copy = bytes;
        gfx_draw_mif(x, y, MifImage{copy.data(), uint32_t(copy.size())});
    }

    // The first n pixels of row y as numbers separated by spaces, so whole rows can be compared at
    // once.
    static std::string row(const uint8_t *layer, int y, int n)
    {
        std::string s;
        for (int x = 0; x < n; x++)
            s += (x ? " " : "") + std::to_string(layer[x + GFX_WIDTH * y]);
        return s;
    }

    static int changed(const uint8_t *layer)
    {
        int n = 0;
        for (int i = 0; i < GFX_PIXELS; i++)
            n += layer[i] != UNTOUCHED;
        return n;
    }
};

struct StreamCase {
    const char *what;
    Bytes mif;
    std::vector<std::string> rows;   // the first rows, 8 pixels each
};

TEST_F(MifTest, PacketStreamsDecodeTheSameFromFileAndMemory)
{
    // A control byte with the top bit set is a run: its low seven bits give the count of the next
    // colour, so 0x83, 5 draws three 5s. Below 0x80 it is a literal of that many colours. A packet
    // longer than what is left of the row is drawn whole, and the next packet starts the next row.
    const StreamCase cases[] = {
        {"run", header(3, 1) + Bytes{0x83, 5}, {"5 5 5 99 99 99 99 99"}},
        {"literal", header(3, 1) + Bytes{3, 7, 8, 9}, {"7 8 9 99 99 99 99 99"}},
        {"colour 0 and 255 are drawn", header(2, 1) + Bytes{2, 0, 255}, {"0 255 99 99 99 99 99 99"}},
        {"control 0x00 draws nothing", header(2, 1) + Bytes{0x00, 0x82, 4}, {"4 4 99 99 99 99 99 99"}},
        {"control 0x80 eats one colour", header(2, 1) + Bytes{0x80, 9, 0x82, 4}, {"4 4 99 99 99 99 99 99"}},
        {"run past the row end is not split",
         header(4, 2) + Bytes{2, 1, 2, 0x85, 3, 0x84, 7},
         {"1 2 3 3 3 3 3 99", "7 7 7 7 99 99 99 99"}},
        {"literal past the row end is not split",
         header(2, 2) + Bytes{3, 1, 2, 3, 0x82, 6},
         {"1 2 3 99 99 99 99 99", "6 6 99 99 99 99 99 99"}},
        {"mixed packets across rows",
         header(5, 2) + Bytes{1, 10, 0x83, 11, 1, 12, 0x85, 13},
         {"10 11 11 11 12 99 99 99", "13 13 13 13 13 99 99 99"}},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(g_frame_buffer, UNTOUCHED, GFX_PIXELS);
        std::memset(g_background, UNTOUCHED, GFX_PIXELS);
        // The same bytes go through both decoders, one into each layer, and the layers are
        // compared row by row.
        load_file(c.mif);
        draw_memory(c.mif);
        for (size_t r = 0; r < c.rows.size(); r++) {
            EXPECT_EQ(row(g_background, int(r), 8), c.rows[r]) << "file, row " << r;
            EXPECT_EQ(row(g_frame_buffer, int(r), 8), c.rows[r]) << "memory, row " << r;
        }
        // Nothing may spill onto the row after the last expected one.
        EXPECT_EQ(row(g_background, int(c.rows.size()), 8), "99 99 99 99 99 99 99 99");
    }
}

TEST_F(MifTest, FileHeaderOutsideTheScreenDrawsNothing)
{
    const Bytes packets = {0x85, 1};
    // Zero sizes and sizes beyond 480 x 272 are refused before any packet is read.
    for (auto [w, h] : {std::pair{0, 1}, {481, 1}, {1, 0}, {1, 273}, {65535, 65535}}) {
        load_file(header(w, h) + packets);
        EXPECT_EQ(changed(g_background), 0) << w << " x " << h;
    }
    // A run of five on the full-screen image changes exactly five pixels.
    load_file(header(480, 272) + Bytes{0x85, 1});
    EXPECT_EQ(changed(g_background), 5) << "the largest image is allowed";
}

TEST_F(MifTest, MissingOrHeaderlessFileLeavesTheBackgroundAsItWas)
{
    gfx_load_mif_background(0, 0, "SDCARD\\NOSUCH.MIF");
    // Three bytes are one short of a header.
    load_file(Bytes{4, 0, 1});
    EXPECT_EQ(changed(g_background), 0);
}

TEST_F(MifTest, RunWhoseControlByteEndsABlockTakesItsColourFromTheNext)
{
    // A literal of 126 pixels fills stream bytes 0..126, the run's control byte is byte 127 (the
    // block's last) and its colour the first byte of the next block.
    Bytes literal(127, 5);
    literal[0] = 126;
    // A width of 129 holds the 126 literal pixels and the run of three at 126 to 128.
    Bytes mif = header(129, 1) + literal + Bytes{0x83, 42};
    load_file(mif);
    draw_memory(mif);
    for (const uint8_t *layer : {g_background, g_frame_buffer}) {
        EXPECT_EQ(layer[125], 5);
        EXPECT_EQ(layer[126], 42);
        EXPECT_EQ(layer[128], 42);
        EXPECT_EQ(layer[129], UNTOUCHED);
    }
}

TEST_F(MifTest, LiteralAcrossABlockBoundaryReadsOn)
{
    Bytes mif = header(300, 1);
    // Three literals of 100 colours make 303 stream bytes, so the second literal crosses the
    // 128-byte block boundary. Colours run 1 to 200 and then 1 to 100, so a byte read from the
    // wrong place in a block shows as a wrong pixel.
    for (int x = 0; x < 300;) {
        int n = std::min(100, 300 - x);
        mif.push_back(uint8_t(n));
        for (int i = 0; i < n; i++, x++)
            mif.push_back(uint8_t(x % 200 + 1));
    }
    load_file(mif);
    for (int x = 0; x < 300; x++)
        ASSERT_EQ(g_background[x], x % 200 + 1) << x;
}

TEST_F(MifTest, TruncatedFileStopsAtItsEndWithoutStaleBytes)
{
    // 20 rows of 20 literal pixels promised, 6 rows and a half delivered. The first block is full,
    // the second short: what the full block held must not be drawn again.
    Bytes mif = header(20, 20);
    // Six rows of one control byte and 20 colours are 126 bytes. With the seventh row's 11 the
    // stream is 137 bytes: a full 128-byte block and a second block of 9.
    for (int r = 0; r < 6; r++) {
        mif.push_back(20);
        for (int i = 0; i < 20; i++)
            mif.push_back(uint8_t(r + 1));
    }
    mif.push_back(20);
    for (int i = 0; i < 10; i++)
        mif.push_back(7);
    load_file(mif);
    // Only the bytes actually present are drawn: 120 pixels of full rows and 10 of the seventh
    // row.
    EXPECT_EQ(changed(g_background), 6 * 20 + 10);
    EXPECT_EQ(row(g_background, 6, 12), "7 7 7 7 7 7 7 7 7 7 99 99");

    // Ending right after a run's control byte, and right after the header.
    std::memset(g_background, UNTOUCHED, GFX_PIXELS);
    // The trailing 0x84 has no colour byte, so only the first run's four pixels are drawn; the
    // header-only file then adds nothing to them.
    load_file(header(4, 4) + Bytes{0x84, 3, 0x84});
    EXPECT_EQ(changed(g_background), 4);
    load_file(header(4, 4));
    EXPECT_EQ(changed(g_background), 4);
}

TEST_F(MifTest, TruncatedImageInMemoryStopsAtItsEnd)
{
    draw_memory(header(10, 10) + Bytes{10, 1, 2, 3});
    EXPECT_EQ(changed(g_frame_buffer), 3);
    // Two bytes are too short for a header, and a null pointer draws nothing, whatever size it
    // claims.
    draw_memory(Bytes{10, 0});
    EXPECT_EQ(changed(g_frame_buffer), 3);
    gfx_draw_mif(0, 0, MifImage{nullptr, 100});
    EXPECT_EQ(changed(g_frame_buffer), 3);
}

TEST_F(MifTest, ImageOffTheScreenEdgeIsCut)
{
    // 100 x 50 at (430, 250): only its top-left 50 x 22 pixels are on the screen.
    Bytes mif = header(100, 50);
    for (int r = 0; r < 50; r++)
        mif = mif + Bytes{0xE4, 8};
    // 430 + 50 = 480 and 250 + 22 = 272, the screen's right and bottom edges.
    draw_memory(mif, 430, 250);
    EXPECT_EQ(changed(g_frame_buffer), 50 * 22);
    EXPECT_EQ(at(430, 250), 8);
    EXPECT_EQ(at(479, 271), 8);

    load_file(mif, 430, 250);
    EXPECT_EQ(changed(g_background), 50 * 22);
    std::memset(g_background, UNTOUCHED, GFX_PIXELS);
    // Negative origins drop the first 90 columns and 40 rows, leaving 10 x 10 pixels at the
    // top-left corner.
    load_file(mif, -90, -40);
    EXPECT_EQ(changed(g_background), 10 * 10);
    EXPECT_EQ(g_background[0], 8);
}

TEST_F(MifTest, FileIsClosedAfterEveryDecode)
{
    load_file(header(2, 1) + Bytes{0x82, 1});
    // g_mif_file is null both after a full decode and after a refused header.
    EXPECT_EQ(g_mif_file, nullptr);
    load_file(header(0, 1));
    EXPECT_EQ(g_mif_file, nullptr);
}

TEST_F(MifTest, ImageCompiledIntoTheProgramDrawsFromItsArray)
{
    // 15 bytes: a four-byte header and eleven bytes of packets giving three rows of four pixels.
    EXPECT_EQ(g_test_pattern_mif.size, 15u);
    gfx_draw_mif(10, 20, g_test_pattern_mif);
    // Rows are read from the image's origin at (10, 20); the untouched fifth pixel shows the width
    // is four.
    EXPECT_EQ(row(g_frame_buffer + 10 + GFX_WIDTH * 20, 0, 5), "9 9 9 9 99");
    EXPECT_EQ(row(g_frame_buffer + 10 + GFX_WIDTH * 20, 1, 5), "1 2 3 4 99");
    EXPECT_EQ(row(g_frame_buffer + 10 + GFX_WIDTH * 20, 2, 5), "5 5 6 6 99");
    EXPECT_EQ(changed(g_frame_buffer), 12);
}

} // namespace
