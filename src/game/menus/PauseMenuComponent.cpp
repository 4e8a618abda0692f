/*
 * Toggles the pause menu on Escape, but only for the game's current level. toggle works out one
 * flag, opening, from the state being MS_HIDDEN. From that flag it sets the menu state and
 * visibility, the cursor mode, the level's loop state and the sound silencing together.
 */
#include "game/menus/PauseMenuComponent.h"

#include "audio/sound/SoundManager.h"
#include "core/level/Coordinator.h"
#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"

namespace {

constexpr int kPauseEscape = 27;

}  // namespace

PauseMenuComponent::PauseMenuComponent() = default;

PauseMenuComponent::~PauseMenuComponent() = default;

void PauseMenuComponent::handleKeyMessage(const ReflectorPtr& messageType, int key) {
    if (messageType.get() != &KeyDownMessage || key != kPauseEscape)
        return;
    // A level in the background must not take the pointer or start running.
    GameLoopSystem* loop = GameLoop();
    // The nearest Coordinator ancestor must be the loop's current level. The two handles are
    // compared by id without being resolved.
    if (!loop || loop->getCurrentlyActiveCoordinator().getId() != getAncestorOfType<Coordinator>().getId())
        return;
    toggle();
}

void PauseMenuComponent::toggle() {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    SoundManager* sound = checked_handle_cast<SoundManager>(level->getManager("sound"_s)).lookup().get();
    // Only MS_HIDDEN opens the menu; MS_VISIBLE and MS_CONFIRMATION both close it.
    const bool opening = state == MS_HIDDEN;
    setState(opening ? MS_VISIBLE : MS_HIDDEN);
    setVisible(opening);
    // A missing window or sound manager skips only its own step. The level's loop state is still
    // switched.
    if (window)
        window->setCursorMode(opening ? WindowSystem2::CURSOR_ABSOLUTE : WindowSystem2::CURSOR_RELATIVE);
    level->setLoopState(opening ? Coordinator::LOOP_STOP : Coordinator::LOOP_RUN);
    if (sound)
        sound->setSilenced(opening);
}
