/*
 * Wraps an OpenAL device and its context. Handles keeps the AL types out of the header. open opens
 * either the default device or a loopback device, builds a zero-terminated attribute list, and
 * creates a context that it makes current. render pulls samples from the loopback device. close
 * undoes open in reverse order and is also run by the destructor.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/audio/AudioLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <vector>

namespace snd {

struct AudioDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // This is only set in loopback mode; while it is null, render writes zeros.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

AudioDevice::AudioDevice() : handles(std::make_unique<Handles>()) {}

AudioDevice::~AudioDevice() {
    close();
}

bool AudioDevice::open(const DeviceConfig& config, std::string& why) {
    Handles& h = *handles;
    // A second open succeeds without doing anything, even when the config differs.
    if (h.device)
        return true;
    if (config.kind == DeviceKind::None) {
        why = "Audio output is switched off: sound is silent.";
        return false;
    }
    std::vector<ALCint> attributes;
    if (config.kind == DeviceKind::Loopback) {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        h.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !h.renderSamples) {
            why = "No loopback audio device: sound is silent.";
            return false;
        }
        h.device = openLoopback(nullptr);
        loopback = true;
        // Any count other than 1 or 4 becomes stereo, e.g. 6 gives 2; render sizes its zero fill
        // by this count.
        channels = config.channels == 1 ? 1 : config.channels == 4 ? 4 : 2;
        // The sample rate is clamped to 8000..192000, e.g. 4000 gives 8000 and 44100 stays. HRTF
        // is turned off.
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      channels == 1   ? ALC_MONO_SOFT
                      : channels == 4 ? ALC_QUAD_SOFT
                                      : ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,
                      ALC_FREQUENCY,
                      std::clamp(config.sampleRate, 8000, 192000),
                      ALC_HRTF_SOFT,
                      ALC_FALSE};
    } else {
        h.device = alcOpenDevice(nullptr);
    }
    if (!h.device) {
        why = "No audio device could be opened: sound is silent.";
        return false;
    }
    // For the default device the attribute list is just this terminator.
    attributes.push_back(0);
    h.context = alcCreateContext(h.device, attributes.data());
    // On failure everything opened so far is undone, so isOpen stays false and a later open can
    // try again.
    if (!h.context || !alcMakeContextCurrent(h.context)) {
        why = "The audio device refused a context: sound is silent.";
        if (h.context)
            alcDestroyContext(h.context);
        h.context = nullptr;
        alcCloseDevice(h.device);
        h.device = nullptr;
        return false;
    }
    // The distance model is set once per opened context.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
}

bool AudioDevice::isOpen() const {
    return handles->context != nullptr;
}

void AudioDevice::render(float* out, int frames) {
    if (frames <= 0)
        return;
    // Either branch writes frames times channels floats, e.g. 256 stereo frames give 512; `out`
    // must hold that many.
    if (loopback && handles->device && handles->renderSamples)
        handles->renderSamples(handles->device, out, frames);
    else
        std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
}

void AudioDevice::close() {
    Handles& h = *handles;
    if (h.context) {
        // The context stops being current before it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(h.context);
        h.context = nullptr;
    }
    if (h.device)
        alcCloseDevice(h.device);
    h.device = nullptr;
}

}  // namespace snd
