// The sound manager's frame against plain OpenAL source updates, and the
// library's mixing speed through the loopback device.
//
// Frame: 100 entities with two sound effects each (200 registered events, 20
// of them playing) run one SoundManager::doFrame: listener, library update,
// every event's 3-D attributes and "distance". The anchor, on its own
// loopback context, gives 200 plain OpenAL sources their position, velocity
// and gain, as a game that drove OpenAL directly would each frame. The two
// are interleaved in every iteration; "ratio" is ours over the anchor.

#include "support/ToneFiles.h"

#include "audio/sound/SoundComponent.h"
#include "audio/sound/SoundManager.h"
#include "audio/sound/SoundSystem.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/runtime/IReflectedThing.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Thread CPU time: the two halves are compared on a machine that may be busy
// with other work, which wall-clock time would count against either.
struct Clock {
    // Returns nanoseconds as a double, so differences add straight into the running totals.
    static double now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
    }
};

struct SoundLevel {
    explicit SoundLevel(int voices) {
        // mkdtemp fills in the XXXXXX in place, so pattern must be a writable array. On failure
        // the constructor returns with media empty and level null, which the destructor allows
        // for.
        char pattern[] = "/tmp/kivra-soundbench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        media = pattern;
        tonefiles::writeTone(media / "a.wav", 440.0, 2.0, 0.1);
        tonefiles::writeTone(media / "b.wav", 550.0, 2.0, 0.1);
        // Events A and B in group sfx each loop their own tone. Each takes a distance parameter
        // from 1 to 100, with volume falling from 1 at distance 1 to 0 at 50. The music group is
        // empty.
        std::ofstream(media / "Kivra.fev") << R"({"project": "Kivra", "groups": {"sfx": {
            "A": {"loop": true, "sounds": ["a.wav"],
                  "parameters": {"distance": {"min": 1, "max": 100, "volume": [[1, 1], [50, 0]]}}},
            "B": {"loop": true, "sounds": ["b.wav"],
                  "parameters": {"distance": {"min": 1, "max": 100, "volume": [[1, 1], [50, 0]]}}}},
            "music": {}}})";
        // Sets up loopback at 44100 Hz stereo with the temporary folder as media root. This is set
        // before the systems start and cleared only after they shut down.
        SoundSystem::overridePlatform(snd::DeviceConfig{snd::DeviceKind::Loopback, 44100, 2}, media.string() + "/");
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        getSystem<SoundSystem>();
        level = checked_handle_cast<Coordinator>(Coordinator::staticType->construct(defaultAllocationCategory));
        Handle<Entity> player = makeEntity("Player", Vec4(0, 0, 0, 1));
        // Adds a component named "physics" of class TransformComponent, through the name-based
        // overload.
        player.lookup()->addComponent(String::copyFrom("physics"), String::copyFrom("TransformComponent"));
        (void)voices;
    }
    // Teardown reverses setup: objects, then systems, then the override, then the folder. The
    // error_code overload keeps a failed removal from throwing.
    ~SoundLevel() {
        if (Coordinator* c = level.lookup().get())
            c->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
        SoundSystem::clearPlatformOverride();
        std::error_code ignored;
        std::filesystem::remove_all(media, ignored);
    }

    Handle<Entity> makeEntity(const char* name, Vec4 pos) {
        Handle<Entity> e = checked_handle_cast<Entity>(Entity::staticType->construct(defaultAllocationCategory));
        e.lookup()->setName(String::copyFrom(name));
        e.lookup()->setParent(unchecked_handle_cast<Object>(level));
        e.lookup()->addComponent<TransformComponent>(String::copyFrom("transform")).lookup()->setPosition(pos);
        return e;
    }

    SoundComponent* emitter(int i) {
        Handle<Entity> e = makeEntity(std::string("E").append(std::to_string(i)).c_str(),
                                      Vec4(static_cast<float>(i % 10) - 5.0f, 0.0f, static_cast<float>(i / 10), 1.0f));
        SoundComponent* c = e.lookup()->addComponent<SoundComponent>(String::copyFrom("sound")).lookup().get();
        // Both events are registered but none is played here. 100 emitters give the 200 events of
        // the frame benchmark.
        c->addSoundEffect(String::copyFrom("A"));
        c->addSoundEffect(String::copyFrom("B"));
        return c;
    }

    SoundManager* manager() {
        return checked_handle_cast<SoundManager>(level.lookup()->getManager(String::copyFrom("sound"))).lookup().get();
    }

    std::filesystem::path media;
    Handle<Coordinator> level;
};

// 200 plain sources on a loopback device of their own.
struct PlainOpenAL {
    PlainOpenAL() {
        // The loopback opener is an extension, so it is fetched by name through alcGetProcAddress.
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        device = open(nullptr);
        // Stereo float at 44100 Hz like the sound system's device, with room for 255 mono sources,
        // more than the 200 made. The attribute list ends with 0.
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          44100,
                          ALC_MONO_SOURCES,
                          255,
                          0};
        // The context is not made current here; the caller must make it current before
        // makeSources.
        context = alcCreateContext(device, attrs);
    }
    ~PlainOpenAL() {
        // AL source calls act on the current context, so this context is made current before its
        // sources are deleted.
        alcMakeContextCurrent(context);
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    void makeSources(size_t n) {
        sources.resize(n);
        alGenSources(static_cast<ALsizei>(n), sources.data());
    }
    void frame(float t) {
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < sources.size(); ++i) {
            // Uses the same ten-wide layout as the emitters, with z negated and x shifted by t so
            // each frame writes new values. Source 150 sits at z = 15 with gain 1/16.
            float x = static_cast<float>(i % 10) - 5.0f + t, z = static_cast<float>(i / 10);
            alSource3f(sources[i], AL_POSITION, x, 0.0f, -z);
            alSource3f(sources[i], AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alSourcef(sources[i], AL_GAIN, 1.0f / (1.0f + z));
        }
    }
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources;
};

void BM_SoundManagerFrameAgainstPlainOpenAL(benchmark::State& state) {
    SoundLevel sound(64);
    // The context that is current after the sound system started; it is restored before every
    // doFrame.
    ALCcontext* ours = alcGetCurrentContext();
    std::vector<SoundComponent*> emitters;
    for (int i = 0; i < 100; ++i)
        emitters.push_back(sound.emitter(i));
    for (int i = 0; i < 20; ++i)
        emitters[static_cast<size_t>(i * 5)]->playSoundEffect(String::copyFrom(i % 2 ? "A" : "B"));
    SoundManager* manager = sound.manager();

    PlainOpenAL plain;
    alcMakeContextCurrent(plain.context);
    plain.makeSources(200);

    double oursNs = 0.0, anchorNs = 0.0;
    float t = 0.0f;
    for (auto _ : state) {
        // Context switches happen outside the timed spans a to b and c to d.
        alcMakeContextCurrent(ours);
        auto a = Clock::now();
        manager->doFrame();
        auto b = Clock::now();
        alcMakeContextCurrent(plain.context);
        auto c = Clock::now();
        plain.frame(t);
        auto d = Clock::now();
        t += 0.001f;
        oursNs += b - a;
        anchorNs += d - c;
        // Manual time is both halves together, in seconds.
        state.SetIterationTime(((b - a) + (d - c)) / 1e9);
    }
    alcMakeContextCurrent(ours);
    double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursNs / n / 1000.0;
    state.counters["anchor_us"] = anchorNs / n / 1000.0;
    state.counters["ratio"] = oursNs / anchorNs;
    state.counters["voices"] = SoundSystem::library()->stats().voicesInUse;
}
BENCHMARK(BM_SoundManagerFrameAgainstPlainOpenAL)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One second of 64 sounding voices mixed through the loopback device;
// "realtime_factor" is how many seconds of sound one second of work mixes.
void BM_LoopbackSecondOf64Voices(benchmark::State& state) {
    SoundLevel sound(64);
    std::vector<SoundComponent*> emitters;
    // 32 emitters each play A and B, giving 64 voices.
    for (int i = 0; i < 32; ++i)
        emitters.push_back(sound.emitter(i));
    for (SoundComponent* c : emitters) {
        c->playSoundEffect(String::copyFrom("A"));
        c->playSoundEffect(String::copyFrom("B"));
    }
    SoundManager* manager = sound.manager();
    // Two frames run before the loop, outside the timing.
    manager->doFrame();
    manager->doFrame();
    snd::AudioLibrary* lib = SoundSystem::library();
    // 44100 interleaved stereo frames, which is one second at the device's rate.
    std::vector<float> out(44100 * 2);
    for (auto _ : state) {
        lib->renderLoopback(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = lib->stats().voicesInUse;
    // kIsRate divides iterations by elapsed seconds. Each iteration mixes one second of sound, so
    // 200 iterations in 2 s read as 100.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackSecondOf64Voices)->Unit(benchmark::kMillisecond);

}  // namespace
