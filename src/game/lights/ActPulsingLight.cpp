/*
 * Keeps the seconds into the current fade and scales lightColor by the fraction done (fading up)
 * or the fraction left (fading down). At the end of a fade it sets that fade's end colour,
 * restarts the clock and reverses direction. Frames with an invisible light neither write nor
 * count time.
 */
#include "game/lights/ActPulsingLight.h"

#include "core/level/Coordinator.h"
#include "core/time/TimeKeeper.h"
#include "render/components/LightComponent.h"

ActPulsingLight::ActPulsingLight()
    : pulseTime(2.0), currentStateTime(0.0), increaseIntensity(false), lightColor(1.0f, 1.0f, 1.0f, 1.0f) {}

ActPulsingLight::~ActPulsingLight() = default;

void ActPulsingLight::doFrame() {
    LightComponent* light = getSiblingAs<LightComponent>("graphics2"_s).lookup().get();
    TimeKeeper* master = levelMasterTimer(*this);
    if (!light || !master || !light->getVisible())
        return;
    currentStateTime += master->getFrameTimeSeconds();
    // A fade of no length is over at once (0 / 0 would give a colour of NaN).
    const double f = pulseTime > 0.0 ? currentStateTime / pulseTime : 1.0;
    if (f >= 1.0) {
        // A fade up ends at lightColor; a fade down ends at black with alpha 1.
        light->setDiffuseColor(increaseIntensity ? lightColor : Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        currentStateTime = 0.0;
        increaseIntensity = !increaseIntensity;
        return;
    }
    // Example: pulseTime 2 s and 0.5 s into a fade down give f 0.25 and weight 0.75. lightColor is
    // scaled in every component, alpha included.
    const float weight = static_cast<float>(increaseIntensity ? f : 1.0 - f);
    light->setDiffuseColor(lightColor * weight);
}
