/*
 * Maps sound file names to device buffers decoded through SoundDecoder, and deletes each nonzero
 * buffer on clear.
 */
#include "platform/audio/SoundBufferCache.h"

#include "platform/audio/SoundDecoder.h"

#include <AL/al.h>

namespace snd {

bool SoundBufferCache::load(const std::string& name, const std::string& path, std::string& why) {
    if (buffers.count(name))
        return true;
    const unsigned buffer = SoundDecoder::decode(path, why);
    // A failed decode is stored as 0 as well, so a later load of that name returns true at once
    // without decoding again.
    buffers[name] = buffer;
    return buffer != 0;
}

unsigned SoundBufferCache::buffer(const std::string& name) const {
    auto it = buffers.find(name);
    return it == buffers.end() ? 0 : it->second;
}

void SoundBufferCache::clear() {
    for (auto& [name, buffer] : buffers)
        if (buffer) {
            ALuint b = buffer;
            alDeleteBuffers(1, &b);
        }
    buffers.clear();
}

}  // namespace snd
