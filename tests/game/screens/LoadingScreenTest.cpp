// The loading screen as the game loop shows it between two levels: not a
// black picture, but "Loading..." and the name of the level on its way,
// over the misty backdrop.

#include "support/LevelScriptsSupport.h"

#include "core/window/WindowSystem2.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/GraphicsSystem2.h"
#include "render/text/TextComponent2.h"

#include <algorithm>

using namespace frametest;

namespace {

class LoadingScreenTest : public DrawnLevelTest {
protected:
    // The brightest and the mean green of a band of the screen between the
    // heights fy0 and fy1 (fractions of the window from the bottom).
    void band(float fy0, float fy1, int& brightest, int& mean) {
        GraphicsSystem2* graphics = GraphicsSystem2::current();
        WindowSystem2* window = getSystemDeref<WindowSystem2>();
        ASSERT_TRUE(graphics && window);
        const auto it = graphics->getRenderTargets().find(str("screen"));
        ASSERT_NE(it, graphics->getRenderTargets().end());
        const int w = window->getWidth();
        const int y0 = int(fy0 * float(window->getHeight()));
        const int h = int(fy1 * float(window->getHeight())) - y0;
        const std::vector<uint8_t> px = graphics->getDevice()->readPixels(it->second.surf, 0, y0, w, h);
        brightest = 0;
        long sum = 0;
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            brightest = std::max<int>(brightest, px[i * 4 + 1]);
            sum += px[i * 4 + 1];
        }
        mean = int(sum / (long(w) * h));
    }
};

TEST_F(LoadingScreenTest, ItShowsThatALevelIsLoading) {
    // The game loop builds the screen while the change waits in its queue.
    GameLoop()->queueLoadLevel(str("Beta"));
    Handle<Coordinator> screen = load("LoadingScreen");
    GameLoop()->queueLoadLevel(String());
    ASSERT_TRUE(screen.lookup());
    TextComponent2* name =
        checked_handle_cast<TextComponent2>(get(screen)->getDescendantByPath(str("LevelName/graphics2")))
            .lookup()
            .get();
    TextComponent2* loading =
        checked_handle_cast<TextComponent2>(get(screen)->getDescendantByPath(str("Loading/graphics2"))).lookup().get();
    ASSERT_TRUE(loading && name);
    EXPECT_EQ(loading->getText().view(), "Loading...");
    EXPECT_EQ(name->getText().view(), "Beta");
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    ASSERT_NE(graphics, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(graphics->beginFrame().succeeded());
        get(screen)->doFrame();
        ASSERT_TRUE(graphics->endFrame().succeeded());
    }
    // The words stand out of the backdrop across the middle of the screen;
    // the backdrop itself is not black either.
    int brightest = 0, mean = 0;
    band(0.35f, 0.65f, brightest, mean);
    EXPECT_GT(brightest, 150);
    EXPECT_GT(mean, 3);
}

}  // namespace
