/*
 * An AI action that controls a HUD element's visibility. On its first update it hides the element
 * and subscribes to Tab key messages and DisplayHUD messages. Each later update counts down how
 * long the element has been shown and hides it after four seconds. The message handlers find the
 * element again through findHud on every call, rather than using the stored handle.
 */
#include "game/actions/ActDisplayHUD.h"

#include "core/level/Entity.h"
#include "core/message/MessageType.h"
#include "game/hud/HudComponent.h"

namespace {
// Virtual-key code of Tab.
constexpr int32_t kTabKey = 9;
// How long a shown element stays.
constexpr Seconds kShowTime = 4.0;
}  // namespace

ActDisplayHUD::ActDisplayHUD() : displayed(false), displayTime(0.0), subscribed(false) {}

ActDisplayHUD::~ActDisplayHUD() = default;

// Looks up the entity's child named "hud" and checks that it is a HudComponent; the result is null
// when the entity, the child or the type is missing.
HudComponent* ActDisplayHUD::findHud() const {
    Entity* entity = getEntity().lookup().get();
    return entity ? checked_handle_cast<HudComponent>(entity->getChild("hud"_s)).lookup().get() : nullptr;
}

ActionStatus ActDisplayHUD::update(Seconds frameTime) {
    if (elapsedTime == 0.0) {
        // Done once, found or not: an element without a "hud" stays inert.
        elapsedTime += frameTime;
        Entity* entity = getEntity().lookup().get();
        hudHandle = entity ? entity->getComponentAs<HudComponent>("hud"_s) : Handle<HudComponent>();
        HudComponent* hud = hudHandle.lookup().get();
        if (!hud)
            return AS_InvalidHandle;
        hud->setVisible(false);
        // If this setup runs again, the flag keeps the subscriptions from being duplicated.
        if (!subscribed) {
            subscribed = true;
            subscribe(KeyDownMessage, "handleKeyMessage"_s);
            subscribe(KeyUpMessage, "handleKeyMessage"_s);
            subscribe(DisplayHUDMessage, "handleDisplayMessage"_s);
        }
    }
    if (displayed) {
        displayTime += frameTime;
        // The comparison is strictly greater than. For example, with 1/60 s frames, the element
        // hides on the first frame where the total passes 4.0.
        if (displayTime > kShowTime) {
            displayed = false;
            displayTime = 0.0;
            if (HudComponent* hud = hudHandle.lookup().get())
                hud->setVisible(false);
        }
    }
    return AS_InProgress;
}

void ActDisplayHUD::handleKeyMessage(const ReflectorPtr& messageType, int32_t key) {
    if (key != kTabKey)
        return;
    const IReflectedThing* type = messageType.get();
    // For a hidden element, a Tab press is KeyDown (shown) and then KeyUp (displayed becomes true,
    // still shown, timer restarts). A second press hides it on KeyDown, and then KeyUp sets
    // displayed to false.
    if (type == &KeyUpMessage) {
        if (HudComponent* hud = findHud()) {
            displayed = !displayed;
            displayTime = 0.0;
            hud->setVisible(displayed);
        }
    } else if (type == &KeyDownMessage) {
        if (HudComponent* hud = findHud())
            hud->setVisible(!hud->getVisible());
    }
}

void ActDisplayHUD::handleDisplayMessage(const ReflectorPtr&) {
    HudComponent* hud = findHud();
    // An element that is already visible keeps its running timer; the timer is not restarted.
    if (!hud || hud->getVisible())
        return;
    displayTime = 0.0;
    displayed = true;
    hud->setVisible(true);
}

void ActDisplayHUD::reset() {
    resetStatus();
}

Handle<Action> ActDisplayHUD::clone() {
    return unchecked_handle_cast<Action>(construct<ActDisplayHUD>(defaultAllocationCategory));
}
