#pragma once

#include "core/level/SimpleComponent.h"
#include "core/time/TimeTypes.h"
#include "game/menus/GlobalSubscriptions.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

// The logo screen that opens the game (key "tvlogo", also while the level is
// stopped): once waitTime seconds of wall-clock time have passed since its
// load completed, or at once on any key press or release or mouse press, it
// queues the level "Beta" with the game loop (which changes level at the
// start of the next frame, through the loading screen). Until the level
// changes, every later frame queues it again; the loop changes once.
//
// The wait runs on the time source's clock, not on the level's timers, so a
// stopped or slowed level does not hold the screen.
class TavrinLogoComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(TavrinLogoComponent)
public:
    // Queues "Beta" once the wall clock is past stopTime.
    void doFrame() override;
    // Subscribes the handlers and starts the wait.
    void onLoadComplete() override;
    // Withdraws the handlers.
    void onMurder() override;

    // Takes effect at the next load step (the wait is fixed there).
    void setWaitTime(Seconds time) { waitTime = time; }
    Seconds getWaitTime() const { return waitTime; }
    TimerTicks getStopTime() const { return stopTime; }

    // Any key down or up: end the screen.
    void handleKeyMessage(const ReflectorPtr& messageType, int key);
    // Any mouse press: end the screen.
    void handleMouseClick(const ReflectorPtr& messageType, unsigned button, float x, float y);

protected:
    TavrinLogoComponent();
    ~TavrinLogoComponent() override;

private:
    void endScreen();

    TimerTicks stopTime;
    Seconds waitTime;
    GlobalSubscriptions subscriptions;
};
