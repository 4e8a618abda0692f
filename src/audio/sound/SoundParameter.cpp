/*
 * Thin forwarders from one parameter handle to the active audio library; with no library, setting
 * does nothing and reading returns 0.
 */
#include "audio/sound/SoundParameter.h"

#include "audio/sound/SoundSystem.h"

void SoundParameter::SetParam(float newVal) {
    if (snd::AudioLibrary* lib = SoundSystem::library(); lib && pParam_.isValid())
        lib->setParameterValue(pParam_, newVal);
}

float SoundParameter::getValue() const {
    snd::AudioLibrary* lib = SoundSystem::library();
    return lib ? lib->getParameterValue(pParam_) : 0.0f;
}
