// Menus over their item entities: showing and hiding, Escape on a plain menu,
// the pause menu stopping and resuming its level with the pointer and the
// sound, tabbed menus running the active tab's function, and quitting.

#include "support/MenuTestSupport.h"
#include "support/WindowTestSupport.h"

#include "audio/sound/SoundManager.h"
#include "core/system/GameLoopSystem.h"
#include "core/window/WindowSystem2.h"
#include "game/menus/ButtonComponent.h"
#include "game/menus/MenuComponent.h"
#include "game/menus/PauseMenuComponent.h"
#include "game/menus/TabbedMenuComponent.h"
#include "platform/input/EventPump.h"

using namespace menutest;

namespace {

class MenuComponentTest : public MenuTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        MenuTest::SetUp();
        previous = SystemSystem::setSystemConfigurator(&windowtest::configureWindowed);
        EventPump::clearQuit();
    }
    void TearDown() override {
        if (WindowSystem2* window = getSystemDeref<WindowSystem2>())
            window->setCursorMode(WindowSystem2::CURSOR_RELATIVE);
        SystemSystem::setSystemConfigurator(previous);
        MenuTest::TearDown();
        EventPump::clearQuit();
    }

    // A menu entity of class T with a background, a button item (with a
    // label), a picture item, an item with neither, and a graphics component
    // hung directly below the menu entity (not an entity).
    template <class T>
    T* buildMenu() {
        menuEntity = make("Menu");
        background = get(add<QuadComponent2>(menuEntity, "graphics2"));
        T* m = get(add<T>(menuEntity, "menu"));
        playEntity = widget("Play", Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0), up(menuEntity));
        play = button<ButtonComponent>(playEntity, &fn);
        playLabel = label(playEntity);
        picture = get(add<QuadComponent2>(make("Picture", up(menuEntity)), "graphics2"));
        make("Empty", up(menuEntity));
        Handle<QuadComponent2> loose = construct<QuadComponent2>(defaultAllocationCategory);
        get(loose)->setParent(up(menuEntity));
        looseGraphics = get(loose);
        m->onLoadComplete();
        return m;
    }

    bool shown() const {
        return background->getVisible() && picture->getVisible() && playLabel->getVisible() && play->getActive();
    }
    bool hidden() const {
        return !background->getVisible() && !picture->getVisible() && !playLabel->getVisible() && !play->getActive();
    }

    Handle<Entity> menuEntity, playEntity;
    QuadComponent2* background = nullptr;
    QuadComponent2* picture = nullptr;
    GraphicsComponent2* playLabel = nullptr;
    GraphicsComponent2* looseGraphics = nullptr;
    ButtonComponent* play = nullptr;
    // Members: the buttons keep them until the level is cremated.
    RecordingFunction fn, first, second;
    SystemSystem::SystemConfigurator previous = nullptr;
};

TEST_F(MenuComponentTest, StateShowsAndHidesEveryItemAndEscapeClosesAVisibleMenu) {
    MenuComponent* menu = buildMenu<MenuComponent>();
    EXPECT_EQ(menu->getState(), MenuComponent::MS_HIDDEN);
    menu->setState(MenuComponent::MS_VISIBLE);
    EXPECT_TRUE(shown());
    EXPECT_EQ(play->getState(), ButtonComponent::ENABLED);

    // Escape hides the items, the background, and switches the button off;
    // non-entity children of the menu are left alone.
    looseGraphics->setVisible(true);
    key(65);
    EXPECT_TRUE(shown()) << "other keys do nothing";
    key(27);
    EXPECT_EQ(menu->getState(), MenuComponent::MS_HIDDEN);
    EXPECT_TRUE(hidden());
    EXPECT_EQ(play->getState(), ButtonComponent::DISABLED);
    EXPECT_TRUE(looseGraphics->getVisible());

    // MS_CONFIRMATION hides like MS_HIDDEN, and Escape leaves it there.
    menu->setState(MenuComponent::MS_CONFIRMATION);
    EXPECT_TRUE(hidden());
    key(27);
    EXPECT_EQ(menu->getState(), MenuComponent::MS_CONFIRMATION);

    // setVisible alone does not touch the state.
    menu->setVisible(true);
    EXPECT_TRUE(shown());
    EXPECT_EQ(menu->getState(), MenuComponent::MS_CONFIRMATION);
    menu->setActive(false);
    EXPECT_FALSE(play->getActive());
    EXPECT_TRUE(playLabel->getVisible());
}

TEST_F(MenuComponentTest, PauseMenuStopsTheLevelFreesThePointerAndSilences) {
    PauseMenuComponent* menu = buildMenu<PauseMenuComponent>();
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    ASSERT_NE(window, nullptr);
    GameLoop()->setCurrentlyActiveCoordinator(level);
    SoundManager* sound = checked_handle_cast<SoundManager>(get(level)->getManager(str("sound"))).lookup().get();
    ASSERT_NE(sound, nullptr);

    const Coordinator::LoopControlState before[] = {Coordinator::LOOP_RUN, Coordinator::LOOP_STEP,
                                                    Coordinator::LOOP_ALL_STOP};
    for (Coordinator::LoopControlState start : before) {
        get(level)->setLoopState(start);
        key(27);
        EXPECT_EQ(menu->getState(), MenuComponent::MS_VISIBLE);
        EXPECT_TRUE(shown());
        EXPECT_EQ(get(level)->getLoopState(), Coordinator::LOOP_STOP);
        EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_ABSOLUTE);
        EXPECT_TRUE(sound->isSilenced());

        key(27);
        EXPECT_EQ(menu->getState(), MenuComponent::MS_HIDDEN);
        EXPECT_TRUE(hidden());
        EXPECT_EQ(get(level)->getLoopState(), Coordinator::LOOP_RUN) << "whatever it was before: " << start;
        EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_RELATIVE);
        EXPECT_FALSE(sound->isSilenced());
    }

    // Open, its buttons work while the level is stopped (the resume button
    // of the game closes the menu this way).
    key(27);
    fn.during = [&] { menu->toggle(); };
    pointer(0.5f, 0.5f);
    press(0.5f, 0.5f);
    release(0.5f, 0.5f);
    EXPECT_EQ(fn.calls.size(), 1u);
    EXPECT_EQ(get(level)->getLoopState(), Coordinator::LOOP_RUN);

    // MS_CONFIRMATION counts as open.
    key(27);
    menu->setState(MenuComponent::MS_CONFIRMATION);
    key(27);
    EXPECT_EQ(menu->getState(), MenuComponent::MS_HIDDEN);
    EXPECT_EQ(get(level)->getLoopState(), Coordinator::LOOP_RUN);
}

TEST_F(MenuComponentTest, PauseMenuOfALevelInTheBackgroundIgnoresEscape) {
    PauseMenuComponent* menu = buildMenu<PauseMenuComponent>();
    Handle<Coordinator> other = construct<Coordinator>(defaultAllocationCategory);
    extraRoots.push_back(up(other));
    GameLoop()->setCurrentlyActiveCoordinator(other);
    key(27);
    EXPECT_EQ(menu->getState(), MenuComponent::MS_HIDDEN);
    EXPECT_EQ(get(level)->getLoopState(), Coordinator::LOOP_RUN);
    EXPECT_EQ(getSystemDeref<WindowSystem2>()->getCursorMode(), WindowSystem2::CURSOR_RELATIVE);
}

TEST_F(MenuComponentTest, TabbedMenuRunsTheActiveTabOnEveryShowAndHide) {
    TabbedMenuComponent* menu = buildMenu<TabbedMenuComponent>();
    // Two tabs, each with its tab button under "Tab".
    Handle<Entity> tabA = make("TabA", up(menuEntity));
    ButtonComponent* a = button<ButtonComponent>(widget("Tab", Vec4(0, 2, 0, 1), Vec4(1, 1, 1, 0), up(tabA)), &first);
    Handle<Entity> tabB = make("TabB", up(menuEntity));
    ButtonComponent* b = button<ButtonComponent>(widget("Tab", Vec4(2, 2, 0, 1), Vec4(1, 1, 1, 0), up(tabB)), &second);

    // Without an active tab nothing is called, and the items still change.
    menu->setState(MenuComponent::MS_VISIBLE);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(first.calls.empty() && second.calls.empty());

    menu->setCurrentlyActiveTab(tabB);
    EXPECT_EQ(menu->getCurrentlyActiveTab(), tabB);
    menu->setVisible(false);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_FALSE(a->getActive());
    EXPECT_FALSE(b->getActive());
    EXPECT_FALSE(looseGraphics->getVisible()) << "the menu's own graphics components follow too";
    EXPECT_TRUE(hidden());

    menu->setState(MenuComponent::MS_VISIBLE);
    EXPECT_EQ(second.calls.size(), 2u);
    EXPECT_TRUE(a->getActive() && b->getActive());
    // Escape: setState(MS_HIDDEN) and setVisible(false) once more, two calls.
    key(27);
    EXPECT_EQ(second.calls.size(), 4u);
    EXPECT_TRUE(hidden());
}

TEST_F(MenuComponentTest, QuitPostsTheQuitRequestAndSetCoordinatorSwitchesAtOnce) {
    MenuComponent* menu = buildMenu<MenuComponent>();
    menu->quitGame();
    getSystemDeref<WindowSystem2>()->pumpMessages();  // the main loop's next pass
    EXPECT_TRUE(EventPump::quitRequested());
    EXPECT_EQ(EventPump::quitCode(), 0);

    GameLoop()->setCurrentlyActiveCoordinator(level);
    Handle<Coordinator> other = construct<Coordinator>(defaultAllocationCategory);
    extraRoots.push_back(up(other));
    menu->setCoordinator(other);
    EXPECT_EQ(GameLoop()->getCurrentlyActiveCoordinator(), other);
    EXPECT_FALSE(get(level)->isDying()) << "the previous level is left alone";

    // A level that does not exist is refused.
    get(other)->murder();
    cremateDeadObjects();
    menu->setCoordinator(other);
    menu->setCoordinator(level);
    menu->setCoordinator(Handle<Coordinator>());
    EXPECT_EQ(GameLoop()->getCurrentlyActiveCoordinator(), level);
}

}  // namespace
