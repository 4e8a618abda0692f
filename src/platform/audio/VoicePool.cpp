/*
 * Makes the device's sources once, records which instance holds each, and picks the voice a
 * newcomer gets. A voice is free while its generation is 0. assign marks a voice busy and gives it
 * a fresh serial, and release stops the source, detaches its buffer and frees it. choose only
 * picks a voice: to steal one, the caller calls release, then countSteal, then assign.
 */
#include "platform/audio/VoicePool.h"

#include <AL/al.h>

namespace snd {

int VoicePool::create(int count) {
    if (!voices.empty())
        return size();
    for (int v = 0; v < count; ++v) {
        Voice voice;
        // Clears any earlier error, so the check after alGenSources sees only this call's result.
        alGetError();
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR)
            break;  // the device has fewer; work with what there is
        voices.push_back(voice);
    }
    return size();
}

void VoicePool::destroy() {
    for (Voice& v : voices)
        alDeleteSources(1, &v.source);
    voices.clear();
}

int VoicePool::inUse() const {
    int n = 0;
    for (const Voice& v : voices)
        if (v.generation != 0)
            ++n;
    return n;
}

int VoicePool::choose(int priority) const {
    // A free voice always wins, before any priority is compared.
    for (size_t v = 0; v < voices.size(); ++v)
        if (voices[v].generation == 0)
            return static_cast<int>(v);
    int best = -1;
    for (size_t v = 0; v < voices.size(); ++v) {
        const Voice& c = voices[v];
        // A voice more important than the newcomer (a lower number) is skipped; one of equal
        // priority can be taken.
        if (c.priority < priority)
            continue;
        // With busy voices at priorities 200, 200 and 150 and a newcomer at 128, all three
        // qualify; a 200 beats the 150, and of the two 200s the smaller serial wins.
        if (best < 0 || c.priority > voices[static_cast<size_t>(best)].priority ||
            (c.priority == voices[static_cast<size_t>(best)].priority &&
             c.serial < voices[static_cast<size_t>(best)].serial))
            best = static_cast<int>(v);
    }
    return best;
}

void VoicePool::assign(int v, uint32_t instance, uint32_t generation, int priority) {
    Voice& voice = voices[static_cast<size_t>(v)];
    voice.instance = instance;
    voice.generation = generation;
    // The pre-increment makes the first serial 1 and each later one larger, so a smaller serial
    // means the voice started earlier.
    voice.serial = ++startSerial;
    voice.priority = priority;
}

void VoicePool::release(int v) {
    Voice& voice = voices[static_cast<size_t>(v)];
    alSourceStop(voice.source);
    // OpenAL cannot delete a buffer that is still attached to a source, so detaching it here lets
    // the sound's buffer go while the source lives on.
    alSourcei(voice.source, AL_BUFFER, 0);
    voice.generation = 0;
}

}  // namespace snd
