#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The engine's sound library: 3-D event sound over the platform's audio
// device. Events are instances of the event descriptions of one project
// (SoundProject); they are handed out as value handles. Every handle carries
// a generation that is unique in the process, so a handle whose instance is
// gone (after release, or from a library that was destroyed and made again)
// simply does nothing: every call on it answers false or 0.
//
// Coordinates are the engine's: left-handed, y up, forward +z. The library
// converts them for the device in one place.
//
// Main thread only. What the device runs on its own threads stays inside.
namespace snd {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct GroupHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: invalid
    bool isValid() const { return generation != 0; }
};

struct EventHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: invalid
    bool isValid() const { return generation != 0; }
    bool operator==(const EventHandle&) const = default;
};

struct ParamHandle {
    EventHandle event;
    uint32_t index = 0;
    bool isValid() const { return event.isValid(); }
};

struct DspHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool isValid() const { return generation != 0; }
};

enum class DeviceKind {
    Default,   // the system's output (honours the usual OpenAL Soft configuration)
    Loopback,  // rendered on request with renderLoopback (tests, measurements)
    None,      // no output at all: everything is accepted and nothing sounds
};

struct DeviceConfig {
    DeviceKind kind = DeviceKind::Default;
    int sampleRate = 44100;  // loopback only
    int channels = 2;        // loopback only: 1, 2 or 4 (front left, front right, back left, back right)
};

struct Stats {
    int voicesInUse = 0;
    int instances = 0;
    int steals = 0;
};

class AudioLibrary {
public:
    enum class Severity { Info, Warning, Error };
    typedef std::function<void(Severity, const std::string&)> LogSink;

    explicit AudioLibrary(LogSink log = {});
    ~AudioLibrary();
    AudioLibrary(const AudioLibrary&) = delete;
    AudioLibrary& operator=(const AudioLibrary&) = delete;

    // Opens the device. False (logged once) when no device can be had: the
    // library then runs silent, handing out events that play nothing.
    bool open(const DeviceConfig& config);
    bool hasDevice() const;
    // Prepares `maxVoices` voices (at most 256). Events are not limited; only
    // the voices that actually sound are, the least important and then the
    // oldest giving way.
    void init(int maxVoices);
    // Doppler scale, metres per world unit, and the scale of every event's
    // distance roll-off (0: no built-in attenuation).
    void set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    // The folder the project and its sound files are read from.
    void setMediaPath(const std::string& path);
    // Reads the project file (below the media path) and decodes its sounds.
    // False, with one warning, when the file is missing or unreadable.
    bool loadProject(const std::string& fileName);
    // "Project/group"; invalid (with one warning per path) when absent.
    GroupHandle getGroup(const std::string& path);
    // A new instance of the named event of the group; invalid when the group
    // does not resolve or has no such event. Every instance is held until it
    // is released (or the whole project is).
    EventHandle getEvent(GroupHandle group, const std::string& name);
    // Gives an instance back: its voice stops, the handle and every copy of
    // it go stale, and a later getEvent reuses the slot. False for a handle
    // that is stale already.
    bool releaseEvent(EventHandle e);
    // Releases every instance, sound and project: all handles go stale.
    void unloadAll();

    // The single listener.
    void setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up);
    // Applies this frame's changes (3-D attributes, parameters, volumes) to
    // the voices that sound, and frees the voices of finished sounds.
    void update();

    // A low-pass effect over the whole output. It is kept as a record; while
    // bypassed it does not alter the sound.
    DspHandle createLowpass(float cutoffHz);
    bool setBypass(DspHandle dsp, bool bypass);
    bool addGlobalDsp(DspHandle dsp);

    // ---- instances ------------------------------------------------------------
    // Starting a sounding instance starts it again from the beginning.
    bool start(EventHandle e);
    bool stop(EventHandle e);
    bool setPaused(EventHandle e, bool paused);
    bool getPaused(EventHandle e) const;
    // True while the instance has a voice that is playing (not paused).
    bool isPlaying(EventHandle e) const;
    bool setVolume(EventHandle e, float volume);
    float getVolume(EventHandle e) const;
    bool set3DAttributes(EventHandle e, const Vec3& position, const Vec3& velocity, const Vec3& orientation);
    int getParameterCount(EventHandle e) const;
    ParamHandle getParameter(EventHandle e, int index) const;
    std::string getParameterName(ParamHandle p) const;
    bool setParameterValue(ParamHandle p, float value);
    float getParameterValue(ParamHandle p) const;
    // The gain the voice would be given now (event volume, instance volume
    // and the parameter curves), for inspection.
    float effectiveGain(EventHandle e) const;

    // ---- loopback -------------------------------------------------------------
    // Renders `frames` frames of interleaved float samples (channels as
    // configured) from the loopback device. Zeros when the device is no
    // loopback device.
    void renderLoopback(float* out, int frames);

    Stats stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace snd
