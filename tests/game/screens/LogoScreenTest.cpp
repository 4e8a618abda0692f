// The logo screen as the game's script builds it: it queues "Beta" once the
// wall clock passes its wait (also while its level is stopped) or at once on
// a key press or release or a mouse press; the game loop then changes to
// "Beta", whose pause menu answers Escape.

#include "reflected/ScreenTestClasses.h"
#include "support/LevelScriptsSupport.h"

#include "audio/sound/SoundManager.h"
#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "core/time/TimeSystem.h"
#include "game/menus/PauseMenuComponent.h"
#include "game/screens/TavrinLogoComponent.h"

#include <cstdlib>

using namespace frametest;

namespace {

class LogoScreenTest : public DrawnLevelTest {
protected:
    void SetUp() override {
        DrawnLevelTest::SetUp();
        TimeSystem* time = getSystemDeref<TimeSystem>();
        Handle<ManualTimeSource> source = construct<ManualTimeSource>(defaultAllocationCategory);
        get(source)->setParent(time->getHandle());
        time->setSource(unchecked_handle_cast<TimeSource>(source));
        manualClock() = 1000;
    }

    TavrinLogoComponent* logoOf(Handle<Coordinator> level) {
        return checked_handle_cast<TavrinLogoComponent>(get(level)->getDescendantByPath(str("Logo/tvlogo")))
            .lookup()
            .get();
    }
    static std::string queued() { return std::string(GameLoop()->getQueuedLevel().view()); }
    static void cancel() { GameLoop()->queueLoadLevel(String()); }
};

TEST_F(LogoScreenTest, WallClockEndsTheScreenEvenInAStoppedLevel) {
    Handle<Coordinator> level = makeCurrent("Logo");
    TavrinLogoComponent* logo = logoOf(level);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getStopTime(), 3000) << "2 s of 1000 ticks after the load";

    manualClock() = 3000;
    logo->doFrame();
    EXPECT_EQ(queued(), "") << "not past the stop time yet";
    manualClock() = 3001;
    logo->doFrame();
    EXPECT_EQ(queued(), "Beta");

    // Stopped, the level still runs the logo's manager.
    cancel();
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    frame(level);
    EXPECT_EQ(queued(), "Beta");
}

TEST_F(LogoScreenTest, AnyKeyOrMousePressEndsTheScreenAndTheGameReachesBeta) {
    Handle<Coordinator> level = makeCurrent("Logo");
    ASSERT_NE(logoOf(level), nullptr);
    KeyUpMessage.call(int64_t(65));  // released: pressed before the screen loaded
    EXPECT_EQ(queued(), "Beta");
    cancel();
    MouseDownMessage.call(int64_t(3), 0.5, 0.5);
    EXPECT_EQ(queued(), "Beta");
    cancel();
    KeyDownMessage.call(int64_t(32));
    KeyDownMessage.call(int64_t(33));
    EXPECT_EQ(queued(), "Beta");

    // The next frame changes level (through the loading screen).
    GameLoop()->doFrame();
    Coordinator* beta = GameLoop()->getCurrentlyActiveCoordinator().lookup().get();
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(std::string(beta->getLevelName().view()), "Beta");
    EXPECT_FALSE(level.lookup()) << "the logo level is gone";
    EXPECT_EQ(queued(), "");
    KeyDownMessage.call(int64_t(32));
    EXPECT_EQ(queued(), "") << "the dead logo's handlers are gone";

    // Beta's pause menu: hidden until Escape, which stops the level.
    PauseMenuComponent* menu =
        checked_handle_cast<PauseMenuComponent>(beta->getDescendantByPath(str("PauseMenu/menu"))).lookup().get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getState(), MenuComponent::MS_HIDDEN);
    KeyDownMessage.call(int64_t(27));
    EXPECT_EQ(menu->getState(), MenuComponent::MS_VISIBLE);
    EXPECT_EQ(beta->getLoopState(), Coordinator::LOOP_STOP);
    KeyDownMessage.call(int64_t(27));
    EXPECT_EQ(beta->getLoopState(), Coordinator::LOOP_RUN);
}

}  // namespace
