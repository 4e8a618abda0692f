#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

// Fades the colour of its entity's light (the "graphics2" LightComponent)
// down to black and up again, each fade lasting pulseTime seconds of the
// level's "master" time. A fresh pulse starts fading down. While the light is
// invisible the pulse holds still. Without a light on the entity the
// component does nothing.
class ActPulsingLight : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ActPulsingLight)
public:
    void doFrame() override;

    void setPulseTime(Seconds time) { pulseTime = time; }
    Seconds getPulseTime() const { return pulseTime; }
    void setLightColor(Vec4 color) { lightColor = color; }
    Vec4 getLightColor() const { return lightColor; }

protected:
    ActPulsingLight();
    ~ActPulsingLight() override;

private:
    // Length of one fade, down or up.
    Seconds pulseTime;
    // Seconds into the current fade; time beyond its end is dropped.
    double currentStateTime;
    // The current fade goes up (false: down).
    bool increaseIntensity;
    // The colour at full intensity.
    Vec4 lightColor;
};
