#include "support/RenderTestSupport.h"

#include "platform/devbar/DevBar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using rendertest::RenderTest;

class DevBarFrameTest : public RenderTest {
protected:
    void TearDown() override {
        TwDeleteAllBars();
        RenderTest::TearDown();
    }

    // A whole frame as the game loop runs it, read back before presenting.
    std::vector<uint8_t> frame() {
        EXPECT_TRUE(graphics->beginFrame().succeeded());
        EXPECT_TRUE(graphics->endFrame().succeeded());
        std::vector<uint8_t> pixels = device->readPixels(target("screen"), 0, 0, Width, Height);
        EXPECT_TRUE(graphics->present().succeeded());
        return pixels;
    }
    static const uint8_t* at(const std::vector<uint8_t>& pixels, int x, int y) {
        return &pixels[(size_t(y) * Width + size_t(x)) * 4];
    }
    static int litPixels(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = at(pixels, x, y);
                lit += (p[0] | p[1] | p[2]) != 0;
            }
        return lit;
    }
};

TEST_F(DevBarFrameTest, AVisibleBarDrawsOverTheFrameOnlyWhileTheBarsAreShown) {
    TwBar* bar = TwNewBar("pixels");
    ASSERT_EQ(TwDefine("pixels position='4 4' size='100 60' color='255 0 0' iconified=false"), 1);
    float value = 0.25f;
    ASSERT_EQ(TwAddVarRW(bar, "value", TW_TYPE_FLOAT, &value, nullptr), 1);

    graphics->setShowAntTweakBar(false);
    EXPECT_EQ(litPixels(frame(), 0, 0, Width, Height), 0);

    graphics->setShowAntTweakBar(true);
    frame();  // a new window settles over its first frame
    const std::vector<uint8_t> shown = frame();
    // The bar's rectangle is painted, its red title row at the top (rows
    // are stored top first), and nothing outside it.
    EXPECT_GT(litPixels(shown, 4, 4, 104, 64), 100 * 60 / 2);
    const uint8_t* title = at(shown, 60, 9);
    EXPECT_GT(title[0], 150);
    EXPECT_LT(title[1], 100);
    EXPECT_EQ(litPixels(shown, 110, 0, Width, Height), 0);
    EXPECT_EQ(litPixels(shown, 0, 70, Width, Height), 0);

    // Deleted, it leaves the frame black again.
    TwDeleteBar(bar);
    EXPECT_EQ(litPixels(frame(), 0, 0, Width, Height), 0);
}

}  // namespace
