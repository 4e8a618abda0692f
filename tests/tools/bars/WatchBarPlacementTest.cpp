// Where the developer configuration opens Beta's watch bars: at the
// window's right edge, clear of the level editor's toolbox, which the
// editor shows at the top left over the same level.

#include "support/LevelScriptsSupport.h"

#include "platform/devbar/DevBar.h"

using namespace frametest;

namespace {

class WatchBarPlacementTest : public DrawnLevelTest {
protected:
    void TearDown() override {
        PyRun_SimpleString("import serialization\nserialization.DEVELOPER = False\n");
        DrawnLevelTest::TearDown();
    }

    struct Rect {
        int x, y, w, h;
    };
    // A bar's place on the window; a bar without a size of its own opens
    // at the overlay's default of 280 by 320.
    static Rect place(const char* name) {
        devbar::BarInfo info;
        TwBar* bar = devbar::findBar(name);
        if (!bar || !devbar::describeBar(bar, info)) {
            ADD_FAILURE() << "no bar " << name;
            return {0, 0, 0, 0};
        }
        EXPECT_TRUE(info.hasPosition) << name;
        return {info.position[0], info.position[1], info.hasSize ? info.size[0] : 280,
                info.hasSize ? info.size[1] : 320};
    }
    static bool overlap(const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
};

TEST_F(WatchBarPlacementTest, TheWatchBarsLeaveTheEditorsToolboxFree) {
    PyRun_SimpleString("import serialization\nserialization.DEVELOPER = True\n");
    Handle<Coordinator> level = load("Editor");
    ASSERT_TRUE(level.lookup());
    frame(level);  // the edited Beta loads and opens its watch bars
    const Rect toolbox = place("toolbox");
    for (const char* name : {"watch", "perf"}) {
        SCOPED_TRACE(name);
        const Rect bar = place(name);
        EXPECT_FALSE(overlap(bar, toolbox)) << bar.x << ", " << bar.y << " " << bar.w << " x " << bar.h;
        EXPECT_GE(bar.x, 0);
    }
    EXPECT_FALSE(overlap(place("watch"), place("perf")));
}

}  // namespace
