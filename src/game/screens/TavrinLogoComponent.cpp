/*
 * Ends the logo screen by queueing the level "Beta". doFrame does this once the time system's
 * clock passes stopTime, which is set at load to now plus waitTime. Any key or mouse message does
 * it at once.
 */
#include "game/screens/TavrinLogoComponent.h"

#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"

namespace {

// The level the logo leads to.
const char* const kNextLevel = "Beta";

}  // namespace

TavrinLogoComponent::TavrinLogoComponent() : stopTime(0), waitTime(2.0) {}

TavrinLogoComponent::~TavrinLogoComponent() = default;

void TavrinLogoComponent::onLoadComplete() {
    SimpleComponent::onLoadComplete();
    subscriptions.subscribe(*this, KeyDownMessage, "handleKeyMessage");
    subscriptions.subscribe(*this, KeyUpMessage, "handleKeyMessage");
    subscriptions.subscribe(*this, MouseDownMessage, "handleMouseClick");
    if (TimeSystem* time = getSystemDeref<TimeSystem>()) {
        time->checkTPS();
        // Without a time system, stopTime stays 0 and doFrame cannot end the screen either, so
        // only input ends it.
        stopTime = time->now() + time->toTicks(waitTime);
    }
}

void TavrinLogoComponent::onMurder() {
    subscriptions.withdrawAll();
    SimpleComponent::onMurder();
}

void TavrinLogoComponent::doFrame() {
    TimeSystem* time = getSystemDeref<TimeSystem>();
    if (time && time->now() > stopTime)
        endScreen();
}

void TavrinLogoComponent::handleKeyMessage(const ReflectorPtr&, int) {
    endScreen();
}

void TavrinLogoComponent::handleMouseClick(const ReflectorPtr&, unsigned, float, float) {
    endScreen();
}

void TavrinLogoComponent::endScreen() {
    // Without a game loop, nothing is queued.
    if (GameLoopSystem* loop = GameLoop())
        loop->queueLoadLevel(String::fromStaticCString(kNextLevel));
}
