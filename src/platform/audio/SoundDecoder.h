#pragma once

#include <string>

namespace snd {

// Reads a sound file whole (16-bit, one or two channels, up to ten minutes)
// into a buffer of the audio device whose context is current.
class SoundDecoder {
public:
    // The device's name of the new buffer; 0, with the reason (naming the
    // file) in why, when the file cannot be read, has another layout, holds
    // no samples or is refused by the device.
    static unsigned decode(const std::string& path, std::string& why);
};

}  // namespace snd
