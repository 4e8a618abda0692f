/*
 * Opens a file with libsndfile and checks its channel count, rate and length. It then reads the
 * frames as 16-bit samples and uploads them into a new OpenAL buffer. On any failure it returns 0,
 * with the reason in why.
 */
#include "platform/audio/SoundDecoder.h"

#include <AL/al.h>
#include <sndfile.h>

#include <type_traits>
#include <vector>

namespace snd {

static_assert(std::is_same_v<ALuint, unsigned>, "buffer names travel as unsigned");

namespace {

// 48000 Hz × 2 channels × 600 seconds gives 57,600,000 samples, and frames × channels is checked
// against this before the sample vector is allocated.
constexpr sf_count_t kMaxSoundSamples = sf_count_t(48000) * 2 * 600;  // ten minutes of stereo

}  // namespace

unsigned SoundDecoder::decode(const std::string& path, std::string& why) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        why = "Sound file '" + path + "' cannot be read: " + sf_strerror(nullptr);
        return 0;
    }
    ALuint buffer = 0;
    if ((info.channels != 1 && info.channels != 2) || info.samplerate <= 0 || info.samplerate > 384000 ||
        info.frames <= 0 || info.frames * info.channels > kMaxSoundSamples) {
        why = "Sound file '" + path + "' has an unsupported layout (1 or 2 channels, up to ten minutes)";
    } else {
        std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
        sf_count_t got = sf_readf_short(f, samples.data(), info.frames);
        // A short read is accepted, but a read of zero frames or an error is not.
        if (got <= 0) {
            why = "Sound file '" + path + "' holds no samples";
        } else {
            // Clears any earlier error, so the check below sees only errors raised by the generate
            // and upload calls.
            alGetError();
            alGenBuffers(1, &buffer);
            alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                         static_cast<ALsizei>(got * info.channels * sizeof(short)), info.samplerate);
            if (alGetError() != AL_NO_ERROR) {
                why = "Sound file '" + path + "' could not be handed to the device";
                // On failure the generated buffer is deleted and 0 is returned, so nothing is left
                // behind on the device.
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
        }
    }
    sf_close(f);
    return buffer;
}

}  // namespace snd
