/*
 * Runs a menu by walking its entity's child items afresh on each call. setState turns the state
 * into activity and visibility, and setVisible passes that to button items, picture items and the
 * background. The Escape handler is subscribed at load and withdrawn at murder through the
 * component's subscription list, so the post office keeps no handler past the menu's death.
 * quitGame and setCoordinator only pass on to the window and game-loop systems.
 */
#include "game/menus/MenuComponent.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "game/menus/ButtonComponent.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/scene/GraphicsComponent2.h"

namespace {

// Compared with the key of each KeyDownMessage. Only this code closes the menu.
constexpr int kEscape = 27;

}  // namespace

MenuComponent::MenuComponent() : state(MS_HIDDEN) {}

MenuComponent::~MenuComponent() = default;

void MenuComponent::doFrame() {}

void MenuComponent::onLoadComplete() {
    SimpleComponent::onLoadComplete();
    subscriptions.subscribe(*this, KeyDownMessage, "handleKeyMessage");
}

void MenuComponent::onMurder() {
    // The handler is withdrawn before the base murder step runs, so no key message reaches the
    // menu while it is torn down.
    subscriptions.withdrawAll();
    SimpleComponent::onMurder();
}

void MenuComponent::forEachItem(const std::function<void(Entity&)>& fn) {
    Entity* menu = checked_handle_cast<Entity>(getParent()).lookup().get();
    if (!menu)
        return;
    const Object::ChildList children = menu->getChildren();
    for (const Handle<Object>& child : children)
        if (Entity* item = checked_handle_cast<Entity>(child).lookup().get())
            fn(*item);
}

void MenuComponent::setActive(bool act) {
    forEachItem([act](Entity& item) {
        if (ButtonComponent* button = checked_handle_cast<ButtonComponent>(item.getChild("button"_s)).lookup().get())
            button->setActive(act);
    });
}

void MenuComponent::setVisible(bool vis) {
    Entity* menu = checked_handle_cast<Entity>(getParent()).lookup().get();
    if (!menu)
        return;
    forEachItem([vis](Entity& item) {
        // A button item shows its own picture and label.
        if (ButtonComponent* button = checked_handle_cast<ButtonComponent>(item.getChild("button"_s)).lookup().get())
            button->setVisible(vis);
        else if (GraphicsComponent2* picture =
                     checked_handle_cast<GraphicsComponent2>(item.getChild("graphics2"_s)).lookup().get())
            picture->setVisible(vis);
    });
    // The background belongs to the menu entity itself, not to a child item, so it is handled
    // outside the item walk.
    if (GraphicsComponent2* background = menu->getComponentAs<GraphicsComponent2>("graphics2"_s).lookup().get())
        background->setVisible(vis);
}

void MenuComponent::setState(MenuState state_) {
    state = state_;
    // Every state other than MS_VISIBLE closes the menu. setState(MS_CONFIRMATION) therefore
    // deactivates and hides all items.
    const bool open = state_ == MS_VISIBLE;
    setActive(open);
    setVisible(open);
}

void MenuComponent::handleKeyMessage(const ReflectorPtr& messageType, int key) {
    if (messageType.get() != &KeyDownMessage || key != kEscape || state != MS_VISIBLE)
        return;
    setState(MS_HIDDEN);
    setVisible(false);
}

void MenuComponent::quitGame() {
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>())
        window->postQuit(0);
}

void MenuComponent::setCoordinator(Handle<Coordinator> c) {
    Coordinator* level = c.lookup().get();
    // For a null or dying level the check logs the warning and leaves the method, so the game loop
    // is never told.
    KV_CHECK_LOG(level && !level->isDying(), Logger_::I_WARNING, ,
                 "%s: no live level to make current (handle %u); the current level stays.", toString(), c.getId());
    // When there is no game loop system, nothing changes and nothing is logged.
    if (GameLoopSystem* loop = GameLoop())
        loop->setCurrentlyActiveCoordinator(c);
}
