/*
 * Each frame adds the master timer's seconds to the time in the current state. It picks that
 * state's shortest and longest times and its chance of leaving. It switches when the longest time
 * is reached, or past the shortest time when a random draw is at or below the chance. A switch
 * sets the light and restarts the clock.
 */
#include "game/lights/ActLightFlicker.h"

#include "core/level/Coordinator.h"
#include "core/math/Random.h"
#include "core/time/TimeKeeper.h"
#include "render/components/LightComponent.h"

// Defaults: on for 0.1–3 s with a 0.1 chance per frame of going off, and off for 0.1–0.4 s with a
// 0.7 chance of coming on.
ActLightFlicker::ActLightFlicker()
    : probabilityOn(0.7f),
      probabilityOff(0.1f),
      minOnTime(0.1),
      maxOnTime(3.0),
      minOffTime(0.1),
      maxOffTime(0.4),
      currentStateTime(0.0),
      lightOn(true) {}

ActLightFlicker::~ActLightFlicker() = default;

void ActLightFlicker::onLoadComplete() {
    if (LightComponent* light = getSiblingAs<LightComponent>("graphics2"_s).lookup().get())
        lightOn = light->getVisible();
}

void ActLightFlicker::doFrame() {
    LightComponent* light = getSiblingAs<LightComponent>("graphics2"_s).lookup().get();
    TimeKeeper* master = levelMasterTimer(*this);
    if (!light || !master)
        return;
    currentStateTime += master->getFrameTimeSeconds();
    const Seconds minTime = lightOn ? minOnTime : minOffTime;
    const Seconds maxTime = lightOn ? maxOnTime : maxOffTime;
    // The chance of leaving the state: an on light uses probabilityOff.
    const float probability = lightOn ? probabilityOff : probabilityOn;
    bool switchNow = false;
    if (currentStateTime >= maxTime) {
        switchNow = true;
    } else if (currentStateTime >= minTime) {
        const float r = static_cast<float>(rand15()) / 32767.0f;
        // Example: with probability 0.1 the light switches in a frame whose draw r is 0.1 or less.
        switchNow = probability >= r;
    }
    if (!switchNow)
        return;
    lightOn = !lightOn;
    // The light is only written on a switch. After load, visibility changes made by other code are
    // not read back.
    light->setVisible(lightOn);
    currentStateTime = 0.0;
}
