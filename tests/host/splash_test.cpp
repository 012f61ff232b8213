// Power-on pictures: the splash with its texts over the card's SPLASH.MIF, and the two timer
// notices. The splash is compared with tests/golden/splash.png; EFIS_UPDATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/output_files.h"
#include "gfx/draw.h"
#include "host/core/card.h"
#include "host/core/host.h"
#include "host/core/png_image.h"
#include "unitdata/hal.h"

namespace {

// One whole copy per presented frame: the host draws the next picture into the same buffer, so
// each frame must be kept.
std::vector<std::vector<uint8_t>> s_presented;

void keep_frame()
{
    s_presented.emplace_back(g_frame_buffer, g_frame_buffer + GFX_PIXELS);
}

// A key after every presented frame ends each picture after its first frame.
void press_a_key(bool)
{
    // Because every event pass clicks, each of the three power-on pictures shows exactly one
    // frame, which the tests rely on.
    host_key_click(1);
}

const HostFrontEnd kFront = {keep_frame, press_a_key};

// Each test starts with the card root pointed at the source tree's card and power-on already run,
// and finds the three pictures in s_presented.
class PowerOnPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The card root, host HAL and frame buffer are process-wide, so they are saved here and
        // restored in TearDown for the tests that run after these.
        old_root_ = card_root();
        old_hal_ = g_hal_host;
        card_set_root(std::string(EFIS_SOURCE_DIR) + "/card/SDCARD");
        old_frame_ = g_frame_buffer;
        g_frame_buffer = nullptr;   // the host allocates its own
        host_create(&kFront);
        s_presented.clear();
        // Power-on runs in SetUp, so each test only inspects the frames it left behind.
        host_power_on();
    }
    void TearDown() override
    {
        host_destroy();
        g_frame_buffer = old_frame_;   // whoever made it still owns it
        card_set_root(old_root_);
        g_hal_host = old_hal_;
    }

    uint8_t *old_frame_ = nullptr;
    std::string old_root_;
    HalHost old_hal_{};
};

// White ink inside a notice box: its leftmost and rightmost columns in a band of rows.
std::pair<int, int> ink_span(const std::vector<uint8_t> &f, int x0, int x1, int y0, int y1)
{
    // lo starts past the right edge and hi before the left, so a band without white ink returns lo
    // > hi, which the caller's ASSERT_LT catches.
    int lo = GFX_WIDTH, hi = -1;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (f[size_t(x + GFX_WIDTH * y)] == 15) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

TEST_F(PowerOnPictures, SplashShowsTheCardPictureWithRegistrationSerialNumberAndVersion)
{
    ASSERT_EQ(s_presented.size(), 3u) << "splash, maintenance notice, airframe notice";
    const std::string golden = std::string(EFIS_SOURCE_DIR) + "/tests/golden/splash.png";
    // With EFIS_UPDATE_GOLDEN set, the first frame becomes the new reference and nothing is
    // compared.
    if (std::getenv("EFIS_UPDATE_GOLDEN")) {
        ASSERT_EQ(write_outputs({{golden, [](int fd) { return png_write_frame(fd, s_presented[0].data()); }}}), "");
        return;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    std::string why;
    ASSERT_TRUE(png_read_rgb(golden, w, h, want, why)) << golden << ": " << why;
    ASSERT_EQ(w, GFX_WIDTH);
    ASSERT_EQ(h, GFX_HEIGHT);
    // The comparison is on RGB bytes. On a mismatch the actual frame is written beside the golden
    // file so the two can be viewed side by side.
    if (frame_rgb(s_presented[0].data()) != want) {
        write_outputs({{golden + ".actual.png", [](int fd) { return png_write_frame(fd, s_presented[0].data()); }}});
        FAIL() << "the splash differs from " << golden << " (frame written to " << golden << ".actual.png)";
    }
}

TEST_F(PowerOnPictures, TimerNoticesCentreTheirTextsInRedBoxes)
{
    ASSERT_EQ(s_presented.size(), 3u);
    struct Notice {
        int box_x0, box_x1;
    };
    // Left and right border columns of the maintenance and airframe boxes; both boxes span rows 96
    // to 176.
    const Notice notices[] = {{69, 411}, {95, 385}};
    for (int i = 0; i < 2; i++) {
        const auto &f = s_presented[size_t(i + 1)];
        const Notice &n = notices[i];
        SCOPED_TRACE(i ? "airframe" : "maintenance");
        // Corners of the border are white (15); the pixels just inside them are the box's red fill
        // (247).
        EXPECT_EQ(f[size_t(n.box_x0 + GFX_WIDTH * 96)], 15);
        EXPECT_EQ(f[size_t(n.box_x1 + GFX_WIDTH * 176)], 15);
        EXPECT_EQ(f[size_t(n.box_x0 + 1 + GFX_WIDTH * 97)], 247);
        EXPECT_EQ(f[size_t(n.box_x1 - 1 + GFX_WIDTH * 175)], 247);
        // Two bands of text rows, each checked on its own.
        for (auto [y0, y1] : {std::pair{104, 136}, {138, 170}}) {
            auto [lo, hi] = ink_span(f, n.box_x0 + 1, n.box_x1 - 1, y0, y1);
            ASSERT_LT(lo, hi) << "text at row " << y0;
            // The midpoint between the leftmost and rightmost white pixels must lie within 3
            // pixels of column 240.
            EXPECT_NEAR((lo + hi) / 2.0, 240, 3) << "text at row " << y0;
        }
    }
}

} // namespace
