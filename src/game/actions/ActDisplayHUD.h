#pragma once

#include "ai/actions/Action.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

class HudComponent;

// Shows and hides one element of the head-up display (the "hud" of the
// action's entity). Pressing Tab flips the element at once; releasing it
// settles it to the other of its timed states, and a shown element hides
// itself 4 seconds later. "DisplayHUDMessage" shows a hidden element for 4
// seconds. The first update hides the element. Never ends.
class ActDisplayHUD : public Action {
    ENABLE_REFLECTOR_AND_DC(ActDisplayHUD)
public:
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    Handle<Action> clone() override;

    // Tab (9) down flips the element; Tab up toggles the timed display.
    void handleKeyMessage(const ReflectorPtr& messageType, int32_t key);
    // Shows a hidden element on the timer.
    void handleDisplayMessage(const ReflectorPtr& messageType);

    bool getDisplayed() const { return displayed; }
    Seconds getDisplayTime() const { return displayTime; }

protected:
    ActDisplayHUD();
    ~ActDisplayHUD() override;

private:
    // The entity's "hud", or nothing.
    HudComponent* findHud() const;

    // The element is shown on the timer.
    bool displayed;
    // How long it has been shown.
    Seconds displayTime;
    Handle<HudComponent> hudHandle;
    // The handlers are subscribed (a first update of no time comes again,
    // and must not subscribe twice).
    bool subscribed;
};
