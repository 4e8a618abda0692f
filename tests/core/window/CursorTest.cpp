// The cursor component: the level's pointer picture follows the mouse while
// the cursor is free.

#include "reflected/CursorTestClasses.h"
#include "support/LevelTestSupport.h"
#include "support/WindowTestSupport.h"

#include "core/level/TransformComponent.h"
#include "core/window/CursorComponent.h"

namespace {

using leveltest::get;
using leveltest::str;

class CursorTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        // The last argument 0 keeps a video driver already chosen in the environment; it is set
        // before the level is set up.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        LevelTest::SetUp();
        // The configurator returned here is put back in TearDown, so tests after this one get the
        // former one.
        previous = SystemSystem::setSystemConfigurator(&windowtest::configureWindowed);
        input = getSystemDeref<InputSystem>();
        window = getSystemDeref<WindowSystem2>();
        ASSERT_NE(input, nullptr);
        ASSERT_NE(window, nullptr);
        // Empties SDL's event queue and the pump's quit flag, here and again after teardown, so no
        // test sees events or a quit left by another.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
    }
    void TearDown() override {
        SystemSystem::setSystemConfigurator(previous);
        LevelTest::TearDown();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
    }

    // The cursor is at client pixel (x, y) (y down from the top).
    void moveMouse(int x, int y) {
        // Pushes a synthetic motion event and pumps it at once, so the input system holds the new
        // position before the caller runs a frame; SDL_PushEvent returns 1 only when the event was
        // queued.
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        window->pumpMessages();
    }

    InputSystem* input = nullptr;
    WindowSystem2* window = nullptr;
    SystemSystem::SystemConfigurator previous = nullptr;
};

TEST_F(CursorTest, PictureShowsOnlyWhileTheCursorIsFreeAndFollowsTheMouse) {
    Handle<Entity> pointer = make("Pointer");
    CursorComponent* cursor = get(add<CursorComponent>(pointer, "cursor"));
    TestPicture* picture = get(add<TestPicture>(pointer, "graphics2"));
    TransformComponent* transform = get(add<TransformComponent>(pointer, "transform"));
    ASSERT_TRUE(cursor && picture && transform);
    transform->setScale(Vec4(2, 3, 4, 1));

    // Mouse look: hidden, and still moved to the input system's position.
    ASSERT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_RELATIVE);
    moveMouse(100, 40);
    cursor->doFrame();
    EXPECT_FALSE(picture->getVisible());
    const float f = window->getNormalizationFactor();
    // Positions are pixels divided by the window's normalization factor: with f = 1280, x = 100 /
    // 1280 = 0.078125; z is 0.02.
    EXPECT_EQ(transform->getPosition(), Vec4(100 / f, 40 / f, 0.02f, 1.0f));
    EXPECT_EQ(transform->getScale(), Vec4(2, 3, 4, 1)) << "only the position is written";

    // Free cursor: shown from the next frame, at the bottom-left corner (0, 0).
    window->setCursorMode(WindowSystem2::CURSOR_ABSOLUTE);
    // Drops any motion event the mode switch may have queued, so the position read next frame
    // comes only from moveMouse.
    SDL_FlushEvent(SDL_MOUSEMOTION);
    EXPECT_FALSE(picture->getVisible());
    // Client y equal to the height is the bottom edge, which the component places at level y 0.
    moveMouse(0, window->getHeight());
    cursor->doFrame();
    EXPECT_TRUE(picture->getVisible());
    EXPECT_EQ(transform->getPosition(), Vec4(0, 0, 0.02f, 1.0f));
}

TEST_F(CursorTest, FollowsTheMouseInAStoppedLevel) {
    Handle<Entity> pointer = make("Pointer");
    add<CursorComponent>(pointer, "cursor");
    TransformComponent* transform = get(add<TransformComponent>(pointer, "transform"));
    ASSERT_NE(transform, nullptr);

    get(level)->setLoopState(Coordinator::LOOP_STOP);
    moveMouse(30, 60);
    get(level)->doFrame();
    const float f = window->getNormalizationFactor();
    EXPECT_EQ(transform->getPosition(), Vec4(30 / f, 60 / f, 0.02f, 1.0f));
}

// Alone has neither sibling and Half lacks only the transform; over three frames each missing
// sibling is warned about once per component, not once per frame.
TEST_F(CursorTest, MissingSiblingsAreSkippedWithOneWarningEach) {
    CursorComponent* alone = get(add<CursorComponent>(make("Alone"), "cursor"));
    ASSERT_NE(alone, nullptr);
    Handle<Entity> half = make("Half");
    CursorComponent* noTransform = get(add<CursorComponent>(half, "cursor"));
    TestPicture* picture = get(add<TestPicture>(half, "graphics2"));
    ASSERT_TRUE(noTransform && picture);
    window->setCursorMode(WindowSystem2::CURSOR_ABSOLUTE);

    windowtest::LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
        alone->doFrame();
        noTransform->doFrame();
    }
    EXPECT_EQ(log.count("no \"graphics2\""), 1);
    EXPECT_EQ(log.count("no \"transform\""), 2) << "once per component";
    EXPECT_TRUE(picture->getVisible()) << "the sibling that is there is still updated";
}

}  // namespace
