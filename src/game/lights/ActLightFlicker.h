#pragma once

#include "core/level/SimpleComponent.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

// Switches the light of its entity (the "graphics2" LightComponent) on and
// off at random, like a failing lamp. Once the light has been in its state
// for the shortest time of that state, each frame switches it with the
// state's probability; at the longest time it switches for certain. Time is
// the level's "master" time, so the chances are per frame. Without a light
// on the entity the component does nothing.
class ActLightFlicker : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ActLightFlicker)
public:
    // Takes the light's current visibility as the state to flicker from.
    void onLoadComplete() override;
    void doFrame() override;

    void setProbabilityOn(float prob) { probabilityOn = prob; }
    float getProbabilityOn() const { return probabilityOn; }
    void setProbabilityOff(float prob) { probabilityOff = prob; }
    float getProbabilityOff() const { return probabilityOff; }
    void setMinOnTime(Seconds time) { minOnTime = time; }
    Seconds getMinOnTime() const { return minOnTime; }
    void setMaxOnTime(Seconds time) { maxOnTime = time; }
    Seconds getMaxOnTime() const { return maxOnTime; }
    void setMinOffTime(Seconds time) { minOffTime = time; }
    Seconds getMinOffTime() const { return minOffTime; }
    void setMaxOffTime(Seconds time) { maxOffTime = time; }
    Seconds getMaxOffTime() const { return maxOffTime; }

protected:
    ActLightFlicker();
    ~ActLightFlicker() override;

private:
    // Per-frame chance of switching on (off) once the shortest time is over.
    float probabilityOn;
    float probabilityOff;
    Seconds minOnTime;
    Seconds maxOnTime;
    Seconds minOffTime;
    Seconds maxOffTime;
    // Seconds since the last switch.
    double currentStateTime;
    // The state the component last gave the light.
    bool lightOn;
};
