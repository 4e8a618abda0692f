/*
 * Works out an instance's gain and pitch by multiplying together the factors from its event, the
 * instance itself, the jitter of its last start and the chosen sound, then each Volume or Pitch
 * curve evaluated at the value of its parameter.
 */
#include "platform/audio/EventInstance.h"

#include "platform/audio/SoundProject.h"

#include <algorithm>

namespace snd {

float EventInstance::gain() const {
    float g = desc->volume * volume * jitterGain;
    if (sound)
        g *= sound->volume;
    // params is indexed like desc->parameters, so it must hold one value per parameter of the
    // description.
    for (size_t p = 0; p < desc->parameters.size(); ++p)
        for (const Curve& c : desc->parameters[p].curves)
            if (c.target == CurveTarget::Volume)
                g *= c.evaluate(params[p]);
    return std::max(g, 0.0f);
}

float EventInstance::pitch() const {
    float f = desc->pitch * jitterPitch;
    if (sound)
        f *= sound->pitch;
    for (size_t p = 0; p < desc->parameters.size(); ++p)
        for (const Curve& c : desc->parameters[p].curves)
            if (c.target == CurveTarget::Pitch)
                f *= c.evaluate(params[p]);
    // With event pitch 2, jitter 1.5 and a curve giving 8, the product is 24, and the clamp brings
    // it down to 16.
    return std::clamp(f, 0.01f, 16.0f);
}

}  // namespace snd
