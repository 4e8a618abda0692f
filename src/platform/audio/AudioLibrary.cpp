#include "platform/audio/AudioLibrary.h"

#include "platform/audio/SoundDecoder.h"
#include "platform/audio/SoundPicker.h"
#include "platform/audio/SoundProject.h"
#include "platform/audio/SoundRandom.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace snd {

namespace {

// Handle generations are unique in the process, so that no handle of one
// library (or of an earlier project) can ever name an instance of another.
std::atomic<uint32_t> nextGeneration{1};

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
    out[2] = -v.z;
}

constexpr size_t kMaxProjectBytes = 4u << 20;

}  // namespace

struct AudioLibrary::Impl {
    struct Sound {
        ALuint buffer = 0;  // 0: nothing to play (missing or undecodable)
    };
    struct Instance {
        uint32_t generation = 0;  // 0: free slot
        const EventDesc* desc = nullptr;
        float volume = 1.0f;
        bool paused = false;
        Vec3 position, velocity, orientation;
        std::vector<float> params;
        int voice = -1;
        float jitterGain = 1.0f;
        float jitterPitch = 1.0f;
        const SoundFileDesc* sound = nullptr;  // the one chosen at the last start
        SoundPicker picker;
    };
    struct Voice {
        ALuint source = 0;
        uint32_t instance = 0;
        uint32_t generation = 0;  // of the instance; 0: free voice
        uint64_t serial = 0;      // start order, for stealing the oldest
        int priority = 128;
    };
    struct Dsp {
        uint32_t generation = 0;
        float cutoff = 5000.0f;
        bool bypass = false;
        bool global = false;
    };

    LogSink log;
    std::set<std::string> warned;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int channels = 2;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<Voice> voices;
    uint64_t startSerial = 0;
    int steals = 0;
    float rolloffScale = 1.0f;
    std::string mediaPath;
    SoundProject project;
    uint32_t projectGeneration = 0;
    std::map<std::string, Sound> sounds;  // by file name
    std::vector<Instance> instances;
    std::vector<uint32_t> freeInstances;
    std::vector<Dsp> dsps;
    SoundRandom random;

    void say(Severity s, const std::string& text) {
        if (log)
            log(s, text);
    }
    // Each distinct text once per library.
    void warnOnce(const std::string& text) {
        if (warned.insert(text).second)
            say(Severity::Warning, text);
    }

    Instance* find(EventHandle e) {
        if (!e.isValid() || e.index >= instances.size())
            return nullptr;
        Instance& i = instances[e.index];
        return i.generation == e.generation ? &i : nullptr;
    }
    const Instance* find(EventHandle e) const { return const_cast<Impl*>(this)->find(e); }

    std::string mediaFile(const std::string& name) const {
        if (mediaPath.empty())
            return name;
        return mediaPath.back() == '/' ? mediaPath + name : mediaPath + "/" + name;
    }

    void freeVoice(int v) {
        Voice& voice = voices[static_cast<size_t>(v)];
        if (voice.generation != 0 && voice.instance < instances.size() &&
            instances[voice.instance].generation == voice.generation)
            instances[voice.instance].voice = -1;
        if (context) {
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, 0);
        }
        voice.generation = 0;
    }

    int acquireVoice(int priority) {
        if (voices.empty())
            return -1;
        int best = -1;
        for (size_t v = 0; v < voices.size(); ++v)
            if (voices[v].generation == 0)
                return static_cast<int>(v);
        // All busy: the least important gives way, among equals the oldest;
        // never one more important than the newcomer.
        for (size_t v = 0; v < voices.size(); ++v) {
            const Voice& c = voices[v];
            if (c.priority < priority)
                continue;
            if (best < 0 || c.priority > voices[static_cast<size_t>(best)].priority ||
                (c.priority == voices[static_cast<size_t>(best)].priority &&
                 c.serial < voices[static_cast<size_t>(best)].serial))
                best = static_cast<int>(v);
        }
        if (best >= 0) {
            freeVoice(best);
            ++steals;
        }
        return best;
    }

    float gainOf(const Instance& inst) const {
        float g = inst.desc->volume * inst.volume * inst.jitterGain;
        if (inst.sound)
            g *= inst.sound->volume;
        for (size_t p = 0; p < inst.desc->parameters.size(); ++p)
            for (const Curve& c : inst.desc->parameters[p].curves)
                if (c.target == CurveTarget::Volume)
                    g *= c.evaluate(inst.params[p]);
        return std::max(g, 0.0f);
    }

    float pitchOf(const Instance& inst) const {
        float f = inst.desc->pitch * inst.jitterPitch;
        if (inst.sound)
            f *= inst.sound->pitch;
        for (size_t p = 0; p < inst.desc->parameters.size(); ++p)
            for (const Curve& c : inst.desc->parameters[p].curves)
                if (c.target == CurveTarget::Pitch)
                    f *= c.evaluate(inst.params[p]);
        return std::clamp(f, 0.01f, 16.0f);
    }

    // Sends the instance's current state to its voice.
    void apply(const Instance& inst) {
        if (inst.voice < 0 || !context)
            return;
        ALuint s = voices[static_cast<size_t>(inst.voice)].source;
        alSourcef(s, AL_GAIN, gainOf(inst));
        alSourcef(s, AL_PITCH, pitchOf(inst));
        if (inst.desc->positional) {
            float p[3], v[3];
            toDevice(inst.position, p);
            toDevice(inst.velocity, v);
            alSourcefv(s, AL_POSITION, p);
            alSourcefv(s, AL_VELOCITY, v);
        }
    }

    ALuint decode(const std::string& file) {
        std::string why;
        const ALuint buffer = SoundDecoder::decode(mediaFile(file), why);
        if (!buffer)
            warnOnce(why);
        return buffer;
    }

    void releaseAll() {
        for (size_t v = 0; v < voices.size(); ++v)
            if (voices[v].generation != 0)
                freeVoice(static_cast<int>(v));
        if (context)
            for (auto& [name, sound] : sounds)
                if (sound.buffer)
                    alDeleteBuffers(1, &sound.buffer);
        sounds.clear();
        instances.clear();
        freeInstances.clear();
        project = SoundProject();
        projectGeneration = 0;
    }
};

AudioLibrary::AudioLibrary(LogSink log) : impl(std::make_unique<Impl>()) {
    impl->log = std::move(log);
}

AudioLibrary::~AudioLibrary() {
    impl->releaseAll();
    if (impl->context) {
        for (Impl::Voice& v : impl->voices)
            alDeleteSources(1, &v.source);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(impl->context);
    }
    if (impl->device)
        alcCloseDevice(impl->device);
}

bool AudioLibrary::open(const DeviceConfig& config) {
    if (impl->device)
        return true;
    if (config.kind == DeviceKind::None) {
        impl->say(Severity::Warning, "Audio output is switched off: sound is silent.");
        return false;
    }
    std::vector<ALCint> attributes;
    if (config.kind == DeviceKind::Loopback) {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        impl->renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !impl->renderSamples) {
            impl->say(Severity::Warning, "No loopback audio device: sound is silent.");
            return false;
        }
        impl->device = openLoopback(nullptr);
        impl->loopback = true;
        impl->channels = config.channels == 1 ? 1 : config.channels == 4 ? 4 : 2;
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      impl->channels == 1   ? ALC_MONO_SOFT
                      : impl->channels == 4 ? ALC_QUAD_SOFT
                                            : ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,
                      ALC_FREQUENCY,
                      std::clamp(config.sampleRate, 8000, 192000),
                      ALC_HRTF_SOFT,
                      ALC_FALSE};
    } else {
        impl->device = alcOpenDevice(nullptr);
    }
    if (!impl->device) {
        impl->say(Severity::Warning, "No audio device could be opened: sound is silent.");
        return false;
    }
    attributes.push_back(0);
    impl->context = alcCreateContext(impl->device, attributes.data());
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        impl->say(Severity::Warning, "The audio device refused a context: sound is silent.");
        if (impl->context)
            alcDestroyContext(impl->context);
        impl->context = nullptr;
        alcCloseDevice(impl->device);
        impl->device = nullptr;
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
}

bool AudioLibrary::hasDevice() const {
    return impl->context != nullptr;
}

void AudioLibrary::init(int maxVoices) {
    if (!impl->context || !impl->voices.empty())
        return;
    maxVoices = std::clamp(maxVoices, 0, 256);
    for (int v = 0; v < maxVoices; ++v) {
        Impl::Voice voice;
        alGetError();
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR)
            break;  // the device has fewer; work with what there is
        impl->voices.push_back(voice);
    }
    if (static_cast<int>(impl->voices.size()) < maxVoices)
        impl->say(Severity::Info, "The audio device offers " + std::to_string(impl->voices.size()) + " voices.");
}

void AudioLibrary::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
    impl->rolloffScale = std::max(rolloffScale, 0.0f);
    if (!impl->context)
        return;
    alDopplerFactor(std::max(dopplerScale, 0.0f));
    // Speed of sound in world units per second.
    if (distanceFactor > 0.0f)
        alSpeedOfSound(343.3f / distanceFactor);
}

void AudioLibrary::setMediaPath(const std::string& path) {
    impl->mediaPath = path;
}

bool AudioLibrary::loadProject(const std::string& fileName) {
    impl->releaseAll();
    std::string path = impl->mediaFile(fileName);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        impl->warnOnce("Sound project '" + path + "' is missing: sound is silent.");
        return false;
    }
    std::string text;
    char chunk[65536];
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
    auto exists = [&](const std::string& file) {
        std::error_code ec;
        return std::filesystem::is_regular_file(impl->mediaFile(file), ec);
    };
    if (!SoundProject::parse(text, project, report, exists)) {
        impl->warnOnce("Sound project '" + path + "' cannot be read: sound is silent.");
        return false;
    }
    impl->project = std::move(project);
    impl->projectGeneration = newGeneration();
    if (impl->context) {
        for (const GroupDesc& g : impl->project.groups)
            for (const EventDesc& e : g.events)
                for (const SoundFileDesc& s : e.sounds)
                    if (s.found && !impl->sounds.count(s.file))
                        impl->sounds[s.file].buffer = impl->decode(s.file);
    }
    return true;
}

GroupHandle AudioLibrary::getGroup(const std::string& path) {
    GroupHandle h;
    if (impl->projectGeneration != 0) {
        size_t slash = path.find('/');
        if (slash != std::string::npos && path.substr(0, slash) == impl->project.name) {
            std::string name = path.substr(slash + 1);
            for (size_t g = 0; g < impl->project.groups.size(); ++g)
                if (impl->project.groups[g].name == name) {
                    h.index = static_cast<uint32_t>(g);
                    h.generation = impl->projectGeneration;
                    return h;
                }
        }
        impl->warnOnce("Sound group '" + path + "' is not in the project: its events are silent.");
    }
    return h;
}

EventHandle AudioLibrary::getEvent(GroupHandle group, const std::string& name) {
    EventHandle h;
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
    uint32_t index;
    if (!impl->freeInstances.empty()) {
        index = impl->freeInstances.back();
        impl->freeInstances.pop_back();
    } else {
        index = static_cast<uint32_t>(impl->instances.size());
        impl->instances.emplace_back();
    }
    Impl::Instance& inst = impl->instances[index];
    inst = Impl::Instance();
    inst.generation = newGeneration();
    inst.desc = desc;
    inst.orientation = Vec3{0.0f, 0.0f, 1.0f};
    for (const ParameterDesc& p : desc->parameters)
        inst.params.push_back(p.initial);
    h.index = index;
    h.generation = inst.generation;
    return h;
}

bool AudioLibrary::releaseEvent(EventHandle e) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
    if (inst->voice >= 0)
        impl->freeVoice(inst->voice);
    *inst = Impl::Instance();
    impl->freeInstances.push_back(e.index);
    return true;
}

void AudioLibrary::unloadAll() {
    impl->releaseAll();
}

void AudioLibrary::setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up) {
    if (!impl->context)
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
    if (!impl->context)
        return;
    for (size_t v = 0; v < impl->voices.size(); ++v) {
        Impl::Voice& voice = impl->voices[v];
        if (voice.generation == 0)
            continue;
        const Impl::Instance& inst = impl->instances[voice.instance];
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            impl->freeVoice(static_cast<int>(v));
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
    if (!impl->context)
        return true;  // silent, but the instance exists
    const SoundFileDesc* sound = inst->picker.pick(*inst->desc, impl->random);
    ALuint buffer = 0;
    if (sound) {
        auto it = impl->sounds.find(sound->file);
        if (it != impl->sounds.end())
            buffer = it->second.buffer;
    }
    if (!buffer) {
        if (inst->voice >= 0)
            impl->freeVoice(inst->voice);
        return true;  // an event without a sound to play stays silent
    }
    int v = inst->voice;
    if (v >= 0) {
        alSourceStop(impl->voices[static_cast<size_t>(v)].source);
    } else {
        v = impl->acquireVoice(inst->desc->priority);
        if (v < 0)
            return true;       // every voice busy with something more important
        inst = impl->find(e);  // stealing never moves instances, but stay honest
    }
    Impl::Voice& voice = impl->voices[static_cast<size_t>(v)];
    voice.instance = e.index;
    voice.generation = e.generation;
    voice.serial = ++impl->startSerial;
    voice.priority = inst->desc->priority;
    inst->voice = v;
    inst->sound = sound;
    inst->jitterGain = 1.0f + inst->desc->volumeJitter * (2.0f * impl->random.unit() - 1.0f);
    inst->jitterPitch = 1.0f + inst->desc->pitchJitter * (2.0f * impl->random.unit() - 1.0f);
    ALuint s = voice.source;
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, inst->desc->loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_ROLLOFF_FACTOR, inst->desc->rolloff * impl->rolloffScale);
    if (inst->desc->positional) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    } else {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    }
    impl->apply(*inst);
    alSourceRewind(s);
    alSourcePlay(s);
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
    if (inst->voice >= 0 && impl->context) {
        ALuint s = impl->voices[static_cast<size_t>(inst->voice)].source;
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
    if (!inst || inst->voice < 0 || !impl->context)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(impl->voices[static_cast<size_t>(inst->voice)].source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool AudioLibrary::setVolume(EventHandle e, float volume) {
    Impl::Instance* inst = impl->find(e);
    if (!inst)
        return false;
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
    return inst ? impl->gainOf(*inst) : 0.0f;
}

void AudioLibrary::renderLoopback(float* out, int frames) {
    if (frames <= 0)
        return;
    if (impl->loopback && impl->device && impl->renderSamples)
        impl->renderSamples(impl->device, out, frames);
    else
        std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(impl->channels), 0.0f);
}

Stats AudioLibrary::stats() const {
    Stats s;
    for (const Impl::Voice& v : impl->voices)
        if (v.generation != 0)
            ++s.voicesInUse;
    for (const Impl::Instance& i : impl->instances)
        if (i.generation != 0)
            ++s.instances;
    s.steals = impl->steals;
    return s;
}

}  // namespace snd
