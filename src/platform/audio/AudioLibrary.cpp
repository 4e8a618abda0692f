/*
 * Plays sound events through OpenAL. A project file lists groups of events and their sound files;
 * events become instances named by generation-checked handles, and an instance borrows a voice (an
 * AL source) from a fixed pool while it sounds. The expected order is open, then init for the
 * voices, then loadProject, which preloads buffers. After that come getGroup and getEvent, then
 * start. update must run regularly: it reclaims voices whose sources stopped and pushes each
 * instance's gain, pitch and position to its voice. Without a device, instance state is still
 * kept, but nothing sounds.
 */
#include "platform/audio/AudioLibrary.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/EventInstance.h"
#include "platform/audio/EventInstanceTable.h"
#include "platform/audio/SoundBufferCache.h"
#include "platform/audio/SoundProject.h"
#include "platform/audio/SoundRandom.h"
#include "platform/audio/VoicePool.h"

#include <AL/al.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace snd {

namespace {

// Handle generations are unique in the process, so that no handle of one
// library (or of an earlier project) can ever name an instance of another.
std::atomic<uint32_t> nextGeneration{1};

// The counter wraps after 2^32 calls; when it yields 0 the next value is taken, so a generation is
// never 0.
uint32_t newGeneration() {
    uint32_t g = nextGeneration.fetch_add(1);
    if (g == 0)  // after four billion handles; 0 stays the invalid one
        g = nextGeneration.fetch_add(1);
    return g;
}

// The engine is left-handed (forward +z), the device right-handed
// (forward -z): the one conversion between the two.
void toDevice(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // E.g. engine forward (0, 0, 1) becomes device (0, 0, -1).
    out[2] = -v.z;
}

// 4 << 20 = 4194304 bytes.
constexpr size_t kMaxProjectBytes = 4u << 20;

}  // namespace

struct AudioLibrary::Impl {
    using Instance = EventInstance;
    // A low-pass effect record; createLowpass, setBypass and addGlobalDsp only store values in it.
    struct Dsp {
        uint32_t generation = 0;
        float cutoff = 5000.0f;
        bool bypass = false;
        bool global = false;
    };

    LogSink log;
    std::set<std::string> warned;
    AudioDevice device;
    VoicePool voices;
    float rolloffScale = 1.0f;
    std::string mediaPath;
    SoundProject project;
    // 0 means no project is loaded. getEvent rejects group handles whose generation differs, so
    // the handles of a replaced project stop working.
    uint32_t projectGeneration = 0;
    SoundBufferCache sounds;
    EventInstanceTable instances;
    std::vector<Dsp> dsps;
    SoundRandom random;

    void say(Severity s, const std::string& text) {
        if (log)
            log(s, text);
    }
    // Each distinct text once per library.
    void warnOnce(const std::string& text) {
        // insert(...).second is true only the first time a text is seen.
        if (warned.insert(text).second)
            say(Severity::Warning, text);
    }

    Instance* find(EventHandle e) { return instances.find(e); }
    const Instance* find(EventHandle e) const { return instances.find(e); }

    std::string mediaFile(const std::string& name) const {
        if (mediaPath.empty())
            return name;
        // E.g. "media" or "media/" with "a.wav" both give "media/a.wav".
        return mediaPath.back() == '/' ? mediaPath + name : mediaPath + "/" + name;
    }

    ALuint sourceOf(int v) const { return voices.at(v).source; }

    // Frees the voice and tells the instance it sounded for, if that is
    // still alive.
    void freeVoice(int v) {
        // The voice records the slot and generation of the instance it sounds for; when that pair
        // is stale, nothing is found and only the voice is released.
        const VoicePool::Voice& voice = voices.at(v);
        if (Instance* owner = find(EventHandle{voice.instance, voice.generation}))
            owner->voice = -1;
        voices.release(v);
    }

    int acquireVoice(int priority) {
        const int v = voices.choose(priority);
        // choose may return a voice still in use (nonzero generation). It is freed first, so its
        // old owner sees voice -1, and the steal is counted.
        if (v >= 0 && voices.at(v).generation != 0) {
            freeVoice(v);
            voices.countSteal();
        }
        return v;
    }

    // Sends the instance's current state to its voice.
    void apply(const Instance& inst) {
        // Without a voice the state stays on the instance until start binds one.
        if (inst.voice < 0 || !device.isOpen())
            return;
        ALuint s = sourceOf(inst.voice);
        alSourcef(s, AL_GAIN, inst.gain());
        alSourcef(s, AL_PITCH, inst.pitch());
        // Non-positional events keep the zero listener-relative position that start set.
        if (inst.desc->positional) {
            float p[3], v[3];
            toDevice(inst.position, p);
            toDevice(inst.velocity, v);
            alSourcefv(s, AL_POSITION, p);
            alSourcefv(s, AL_VELOCITY, v);
        }
    }

    // Voices are freed before instances are cleared so that freeVoice can still reach each owner.
    // Instance descs point into the project, so the project goes together with them.
    void releaseAll() {
        for (int v = 0; v < voices.size(); ++v)
            if (voices.at(v).generation != 0)
                freeVoice(v);
        sounds.clear();
        instances.clear();
        project = SoundProject();
        projectGeneration = 0;
    }
};

AudioLibrary::AudioLibrary(LogSink log) : impl(std::make_unique<Impl>()) {
    impl->log = std::move(log);
}

// Sources and buffers are released before device.close.
AudioLibrary::~AudioLibrary() {
    impl->releaseAll();
    impl->voices.destroy();
    impl->device.close();
}

bool AudioLibrary::open(const DeviceConfig& config) {
    std::string why;
    if (impl->device.open(config, why))
        return true;
    impl->say(Severity::Warning, why);
    return false;
}

bool AudioLibrary::hasDevice() const {
    return impl->device.isOpen();
}

void AudioLibrary::init(int maxVoices) {
    // Runs only once a device is open, and only once; later calls do nothing.
    if (!impl->device.isOpen() || impl->voices.size() > 0)
        return;
    // E.g. 300 gives 256 and -5 gives 0; a shortfall from the device is logged.
    maxVoices = std::clamp(maxVoices, 0, 256);
    const int made = impl->voices.create(maxVoices);
    if (made < maxVoices)
        impl->say(Severity::Info, "The audio device offers " + std::to_string(made) + " voices.");
}

void AudioLibrary::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
    // This is stored even without a device; start multiplies each event's rolloff by it, so it
    // affects later starts.
    impl->rolloffScale = std::max(rolloffScale, 0.0f);
    if (!impl->device.isOpen())
        return;
    // A negative Doppler scale becomes 0. distanceFactor 1 gives 343.3 units per second; 0 or a
    // negative value leaves the speed as it was.
    alDopplerFactor(std::max(dopplerScale, 0.0f));
    // Speed of sound in world units per second.
    if (distanceFactor > 0.0f)
        alSpeedOfSound(343.3f / distanceFactor);
}

void AudioLibrary::setMediaPath(const std::string& path) {
    impl->mediaPath = path;
}

bool AudioLibrary::loadProject(const std::string& fileName) {
    // Everything from the previous project is dropped before reading, so a failed load leaves no
    // project.
    impl->releaseAll();
    std::string path = impl->mediaFile(fileName);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        impl->warnOnce("Sound project '" + path + "' is missing: sound is silent.");
        return false;
    }
    std::string text;
    char chunk[65536];
    // Reads 64 KiB chunks. The last partial chunk fails read but has gcount > 0, so it is still
    // appended. The cap is checked after each chunk.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxProjectBytes) {
            impl->warnOnce("Sound project '" + path + "' is too large: sound is silent.");
            return false;
        }
    }
    SoundProject project;
    auto report = [&](SoundProject::Severity s, const std::string& what) {
        impl->say(s == SoundProject::Severity::Error ? Severity::Error : Severity::Warning,
                  "Sound project '" + path + "': " + what);
    };
    // Lets the parser mark each sound file as found, resolving it against the media path.
    auto exists = [&](const std::string& file) {
        std::error_code ec;
        return std::filesystem::is_regular_file(impl->mediaFile(file), ec);
    };
    if (!SoundProject::parse(text, project, report, exists)) {
        impl->warnOnce("Sound project '" + path + "' cannot be read: sound is silent.");
        return false;
    }
    impl->project = std::move(project);
    // The fresh generation invalidates group handles of any earlier load.
    impl->projectGeneration = newGeneration();
    // Buffers are preloaded only while a device is open; each failing file is warned about once.
    if (impl->device.isOpen()) {
        for (const GroupDesc& g : impl->project.groups)
            for (const EventDesc& e : g.events)
                for (const SoundFileDesc& s : e.sounds)
                    if (s.found) {
                        std::string why;
                        if (!impl->sounds.load(s.file, impl->mediaFile(s.file), why))
                            impl->warnOnce(why);
                    }
    }
    return true;
}

GroupHandle AudioLibrary::getGroup(const std::string& path) {
    GroupHandle h;
    if (impl->projectGeneration != 0) {
        size_t slash = path.find('/');
        // The path is "<project>/<group>", split at the first slash, e.g. "proj/ambient" in a
        // project named "proj".
        if (slash != std::string::npos && path.substr(0, slash) == impl->project.name) {
            std::string name = path.substr(slash + 1);
            for (size_t g = 0; g < impl->project.groups.size(); ++g)
                if (impl->project.groups[g].name == name) {
                    h.index = static_cast<uint32_t>(g);
                    h.generation = impl->projectGeneration;
                    return h;
                }
        }
        // Warned only while a project is loaded; without one, an invalid handle comes back
        // silently.
        impl->warnOnce("Sound group '" + path + "' is not in the project: its events are silent.");
    }
    return h;
}

EventHandle AudioLibrary::getEvent(GroupHandle group, const std::string& name) {
    EventHandle h;
    // The handle must belong to the current project and name a group in range.
    if (!group.isValid() || group.generation != impl->projectGeneration || group.index >= impl->project.groups.size())
        return h;
    const GroupDesc& g = impl->project.groups[group.index];
    const EventDesc* desc = nullptr;
    for (const EventDesc& e : g.events)
        if (e.name == name) {
            desc = &e;
            break;
        }
    if (!desc)
        return h;
    // Every call makes a new instance, even for the same name.
    h = impl->instances.add(newGeneration());
    Impl::Instance& inst = *impl->find(h);
    inst.desc = desc;
    // The default facing is +z, the engine's forward.
    inst.orientation = Vec3{0.0f, 0.0f, 1.0f};
    // One value per project parameter, in project order, each starting at its initial value.
    for (const ParameterDesc& p : desc->parameters)
        inst.params.push_back(p.initial);
    return h;
}

bool AudioLibrary::releaseEvent(EventHandle e) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    // The voice is freed while the instance still exists, so its back reference is cleared.
    if (inst->voice >= 0)
        impl->freeVoice(inst->voice);
    return impl->instances.remove(e);
}

void AudioLibrary::unloadAll() {
    impl->releaseAll();
}

void AudioLibrary::setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up) {
    if (!impl->device.isOpen())
        return;
    float p[3], v[3], o[6];
    toDevice(position, p);
    toDevice(velocity, v);
    toDevice(forward, o);
    toDevice(up, o + 3);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_VELOCITY, v);
    alListenerfv(AL_ORIENTATION, o);
}

void AudioLibrary::update() {
    if (!impl->device.isOpen())
        return;
    // A voice whose source has stopped, whether it ended or was stopped, goes back to the pool; a
    // playing or paused voice gets its instance's current state.
    for (int v = 0; v < impl->voices.size(); ++v) {
        const VoicePool::Voice& voice = impl->voices.at(v);
        if (voice.generation == 0)
            continue;
        // Stop, releaseEvent, releaseAll and a steal each free the voice before its instance goes,
        // so a busy voice's instance is present here.
        const Impl::Instance& inst = impl->instances.at(voice.instance);
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            impl->freeVoice(v);
            continue;
        }
        impl->apply(inst);
    }
}

DspHandle AudioLibrary::createLowpass(float cutoffHz) {
    Impl::Dsp d;
    d.generation = newGeneration();
    d.cutoff = cutoffHz;
    impl->dsps.push_back(d);
    // dsps only grows; e.g. the first low-pass gets index 0.
    return DspHandle{static_cast<uint32_t>(impl->dsps.size() - 1), d.generation};
}

bool AudioLibrary::setBypass(DspHandle dsp, bool bypass) {
    if (!dsp.isValid() || dsp.index >= impl->dsps.size() || impl->dsps[dsp.index].generation != dsp.generation)
        return false;
    impl->dsps[dsp.index].bypass = bypass;
    if (!bypass)
        impl->warnOnce("The global low-pass effect only runs bypassed; it does not alter the sound.");
    return true;
}

bool AudioLibrary::addGlobalDsp(DspHandle dsp) {
    if (!dsp.isValid() || dsp.index >= impl->dsps.size() || impl->dsps[dsp.index].generation != dsp.generation)
        return false;
    impl->dsps[dsp.index].global = true;
    return true;
}

bool AudioLibrary::start(EventHandle e) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    if (!impl->device.isOpen())
        return true;  // silent, but the instance exists
    // The picker chooses among the event's sounds using the library's random source; a null pick
    // or an unloaded file gives buffer 0.
    const SoundFileDesc* sound = inst->picker.pick(*inst->desc, impl->random);
    const ALuint buffer = sound ? impl->sounds.buffer(sound->file) : 0;
    // A start without a sound still ends this instance's earlier playback.
    if (!buffer) {
        if (inst->voice >= 0)
            impl->freeVoice(inst->voice);
        return true;  // an event without a sound to play stays silent
    }
    int v = inst->voice;
    // An instance that holds a voice reuses it; the source is stopped before its buffer is
    // swapped.
    if (v >= 0) {
        alSourceStop(impl->sourceOf(v));
    } else {
        v = impl->acquireVoice(inst->desc->priority);
        // Still reports success.
        if (v < 0)
            return true;       // every voice busy with something more important
        inst = impl->find(e);  // stealing never moves instances, but stay honest
    }
    // Records the owner's slot and generation so that update and freeVoice can find the instance.
    impl->voices.assign(v, e.index, e.generation, inst->desc->priority);
    inst->voice = v;
    inst->sound = sound;
    // Each start varies gain and pitch by up to plus or minus the jitter, e.g. volumeJitter 0.1
    // and unit() 0.75 give 1 + 0.1 * 0.5 = 1.05.
    inst->jitterGain = 1.0f + inst->desc->volumeJitter * (2.0f * impl->random.unit() - 1.0f);
    inst->jitterPitch = 1.0f + inst->desc->pitchJitter * (2.0f * impl->random.unit() - 1.0f);
    ALuint s = impl->sourceOf(v);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, inst->desc->loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_ROLLOFF_FACTOR, inst->desc->rolloff * impl->rolloffScale);
    // Non-positional sounds play at the listener, in relative mode with zero position and
    // velocity.
    if (inst->desc->positional) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    } else {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    }
    // apply runs before play so that the first samples already carry the right gain, pitch and
    // position.
    impl->apply(*inst);
    alSourceRewind(s);
    alSourcePlay(s);
    // A paused instance starts paused at the beginning; setPaused(false) then plays from there.
    if (inst->paused)
        alSourcePause(s);
    return true;
}

bool AudioLibrary::stop(EventHandle e) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    if (inst->voice >= 0)
        impl->freeVoice(inst->voice);
    return true;
}

bool AudioLibrary::setPaused(EventHandle e, bool paused) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    inst->paused = paused;
    // Without a voice the flag is only stored; start honours it.
    if (inst->voice >= 0 && impl->device.isOpen()) {
        ALuint s = impl->sourceOf(inst->voice);
        if (paused)
            alSourcePause(s);
        else
            alSourcePlay(s);
    }
    return true;
}

bool AudioLibrary::getPaused(EventHandle e) const {
    const Impl::Instance* inst = impl->find(e);
    return inst && inst->paused;
}

bool AudioLibrary::isPlaying(EventHandle e) const {
    const Impl::Instance* inst = impl->find(e);
    if (!inst || inst->voice < 0 || !impl->device.isOpen())
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(impl->sourceOf(inst->voice), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool AudioLibrary::setVolume(EventHandle e, float volume) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    // NaN or infinity becomes 0, and finite values are clamped to 0..16, e.g. 20 gives 16. The
    // source changes only when update or start next calls apply.
    inst->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 16.0f) : 0.0f;
    return true;
}

float AudioLibrary::getVolume(EventHandle e) const {
    const Impl::Instance* inst = impl->find(e);
    return inst ? inst->volume : 0.0f;
}

bool AudioLibrary::set3DAttributes(EventHandle e, const Vec3& position, const Vec3& velocity, const Vec3& orientation) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    // Stored only; reaches the voice at the next apply.
    inst->position = position;
    inst->velocity = velocity;
    inst->orientation = orientation;
    return true;
}

int AudioLibrary::getParameterCount(EventHandle e) const {
    const Impl::Instance* inst = impl->find(e);
    return inst ? static_cast<int>(inst->params.size()) : 0;
}

ParamHandle AudioLibrary::getParameter(EventHandle e, int index) const {
    const Impl::Instance* inst = impl->find(e);
    if (!inst || index < 0 || static_cast<size_t>(index) >= inst->params.size())
        return ParamHandle();
    // The handle is the event handle plus an index, and it is checked against the instance again
    // on every use.
    return ParamHandle{e, static_cast<uint32_t>(index)};
}

std::string AudioLibrary::getParameterName(ParamHandle p) const {
    const Impl::Instance* inst = impl->find(p.event);
    if (!inst || p.index >= inst->params.size())
        return std::string();
    return inst->desc->parameters[p.index].name;
}

bool AudioLibrary::setParameterValue(ParamHandle p, float value) {
    Impl::Instance* inst = impl->find(p.event);
    // Non-finite values are refused; other values are clamped to the parameter's range, e.g. 1.5
    // in 0..1 becomes 1.
    if (!inst || p.index >= inst->params.size() || !std::isfinite(value))
        return false;
    const ParameterDesc& d = inst->desc->parameters[p.index];
    inst->params[p.index] = std::clamp(value, d.minimum, d.maximum);
    return true;
}

float AudioLibrary::getParameterValue(ParamHandle p) const {
    const Impl::Instance* inst = impl->find(p.event);
    if (!inst || p.index >= inst->params.size())
        return 0.0f;
    return inst->params[p.index];
}

float AudioLibrary::effectiveGain(EventHandle e) const {
    const Impl::Instance* inst = impl->find(e);
    return inst ? inst->gain() : 0.0f;
}

void AudioLibrary::renderLoopback(float* out, int frames) {
    impl->device.render(out, frames);
}

Stats AudioLibrary::stats() const {
    Stats s;
    s.voicesInUse = impl->voices.inUse();
    s.instances = impl->instances.count();
    s.steals = impl->voices.steals();
    return s;
}

}  // namespace snd
