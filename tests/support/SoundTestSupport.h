#pragma once

// Sound through the loopback device: a throwaway media folder with a small
// project of pure tones (so each event can be recognised in the output), a
// level with a "Player" (transform and the game's body) and helpers to place entities,
// run the sound manager's frame and measure what comes out.

#include "support/LevelTestSupport.h"
#include "support/ToneFiles.h"

#include "audio/sound/SoundComponent.h"
#include "audio/sound/SoundManager.h"
#include "audio/sound/SoundSystem.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"
#include "platform/audio/AudioLibrary.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace soundtest {

using leveltest::get;
using leveltest::str;
using leveltest::up;
using tonefiles::pi;
using tonefiles::rate;
using tonefiles::writeTone;

// The tone project: sound effects "Beep" (440 Hz, looped, with "distance"
// and "volume" parameters), "Step" (880 Hz until 0.3 s, then 1760 Hz,
// looped) and "Quiet" (a missing file: the event exists and is silent);
// music "Tune" (660 Hz, 2-D, looped).
inline const char* toneProject() {
    return R"({
  "project": "Kivra",
  "groups": {
    "sfx": {
      "Beep": { "loop": true, "sounds": ["beep.wav"],
                "parameters": { "distance": { "min": 1, "max": 100, "initial": 1,
                                              "volume": [[1, 1], [11, 0.25], [21, 0]] },
                                "volume": { "min": 0, "max": 1, "initial": 0.5,
                                            "volume": [[0, 0], [1, 1]] } } },
      "Step": { "loop": true, "sounds": ["step.wav"] },
      "Quiet": { "sounds": ["not-there.wav"] }
    },
    "music": {
      "Tune": { "mode": "2d", "loop": true, "sounds": ["tune.wav"] }
    }
  }
})";
}

// Energy of one frequency in one channel (Goertzel), normalised by length.
inline double toneLevel(const std::vector<float>& buf, int channels, int channel, double hz) {
    double w = 2.0 * pi * hz / rate, c = 2.0 * std::cos(w), s1 = 0.0, s2 = 0.0;
    size_t frames = buf.size() / static_cast<size_t>(channels);
    for (size_t i = 0; i < frames; ++i) {
        double s0 = buf[i * static_cast<size_t>(channels) + static_cast<size_t>(channel)] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return std::sqrt(std::max(power, 0.0)) / static_cast<double>(frames);
}

inline double rms(const std::vector<float>& buf, int channels, int channel) {
    double sum = 0.0;
    size_t frames = buf.size() / static_cast<size_t>(channels);
    for (size_t i = 0; i < frames; ++i) {
        double v = buf[i * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        sum += v * v;
    }
    return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}

// A yaw of `radians` about +y.
inline Quaternion yaw(float radians) {
    return Quaternion(std::cos(radians / 2.0f), 0.0f, std::sin(radians / 2.0f), 0.0f);
}

class SoundTest : public leveltest::LevelTest {
protected:
    // Channels of the loopback device: 2 (stereo) or 4 (quad: front left,
    // front right, back left, back right).
    virtual int channels() const { return 2; }
    virtual snd::DeviceKind deviceKind() const { return snd::DeviceKind::Loopback; }
    virtual bool writeProject() const { return true; }

    void SetUp() override {
        char pattern[] = "/tmp/kivra-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        media = pattern;
        writeTone(media / "beep.wav", 440.0, 1.0);
        writeTone(media / "step.wav", 880.0, 1.0, 0.5, 0.3, 1760.0);
        writeTone(media / "tune.wav", 660.0, 1.0);
        if (writeProject())
            std::ofstream(media / "Kivra.fev") << toneProject();
        snd::DeviceConfig device;
        device.kind = deviceKind();
        device.channels = channels();
        device.sampleRate = rate;
        SoundSystem::overridePlatform(device, media.string() + "/");
        leveltest::LevelTest::SetUp();
        system = getSystemDeref<SoundSystem>();
        ASSERT_NE(system, nullptr);
        player = make("Player");
        playerTransform = add<TransformComponent>(player, "transform");
        add<PhysicsComponent>(player, "physics");
        get(playerTransform)->setPosition(Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void TearDown() override {
        leveltest::LevelTest::TearDown();
        SoundSystem::clearPlatformOverride();
        std::error_code ignored;
        std::filesystem::remove_all(media, ignored);
    }

    snd::AudioLibrary* lib() const { return SoundSystem::library(); }
    SoundManager* soundManager() { return dynamic_cast<SoundManager*>(manager("sound")); }

    // An entity at `pos` with a transform and a sound component.
    Handle<SoundComponent> emitter(const char* name, Vec4 pos) {
        Handle<Entity> e = make(name);
        get(add<TransformComponent>(e, "transform"))->setPosition(pos);
        return add<SoundComponent>(e, "sound");
    }
    TransformComponent* transformOf(Handle<SoundComponent> c) {
        Entity* e = checked_handle_cast<Entity>(get(c)->getParent()).lookup().get();
        return e->getComponentAs<TransformComponent>(leveltest::str("transform")).lookup().get();
    }

    // One sound frame (listener, library update, components), then one more
    // so that what the components sent reaches the voices; then 50 ms of
    // output are mixed and dropped: the device takes a change up within its
    // next mixing period.
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i)
            soundManager()->doFrame();
        if (lib())
            render(0.05);
    }

    std::vector<float> render(double seconds) {
        std::vector<float> buf(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels()));
        lib()->renderLoopback(buf.data(), static_cast<int>(buf.size() / static_cast<size_t>(channels())));
        return buf;
    }

    std::filesystem::path media;
    SoundSystem* system = nullptr;
    Handle<Entity> player;
    Handle<TransformComponent> playerTransform;
};

}  // namespace soundtest
