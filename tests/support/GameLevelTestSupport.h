#pragma once

// A level for the game's per-frame work: frames driven through the level
// (so its "master" timer and its managers run as in the game), the game's
// own sound project heard through the loopback device, and helpers to give
// entities sounds and behaviour trees and to see which sound events were
// started. Everything is murdered and cremated after each test.

#include "support/LevelTestSupport.h"
#include "support/SourceTree.h"

#include "ai/bt/BTComponent.h"
#include "audio/sound/SoundComponent.h"
#include "audio/sound/SoundEvent.h"
#include "audio/sound/SoundSystem.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "platform/audio/AudioLibrary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace gametest {

using leveltest::get;
using leveltest::str;
using leveltest::up;

class GameLevelTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        snd::DeviceConfig device;
        device.kind = snd::DeviceKind::Loopback;
        device.channels = 2;
        SoundSystem::overridePlatform(device, std::string(gameTreeRoot()) + "/assets/sound/fmod/");
        leveltest::LevelTest::SetUp();
        ASSERT_NE(getSystemDeref<SoundSystem>(), nullptr);
    }

    void TearDown() override {
        leveltest::LevelTest::TearDown();
        SoundSystem::clearPlatformOverride();
    }

    // One frame of the level lasting `seconds` of "master" time.
    void frame(double seconds) {
        GameLoop()->getTime()->newFrame(getSystemDeref<TimeSystem>()->toTicks(seconds));
        get(level)->doFrame();
    }
    void frames(int count, double seconds) {
        for (int i = 0; i < count; ++i)
            frame(seconds);
    }

    // A "sound" component on `entity` that knows the named sound effects
    // and music of the game's project.
    Handle<SoundComponent> sounds(Handle<Entity> entity, std::initializer_list<const char*> effects,
                                  std::initializer_list<const char*> music = {}) {
        Handle<SoundComponent> c = add<SoundComponent>(entity, "sound");
        for (const char* name : effects)
            get(c)->addSoundEffect(str(name));
        for (const char* name : music)
            get(c)->addMusic(str(name));
        return c;
    }

    // True when the named event of `c` sounds now; it is stopped, so the next
    // call tells whether it was started again meanwhile.
    bool started(Handle<SoundComponent> c, const char* name, bool music = false) {
        SoundComponent* sc = get(c);
        if (!sc || !SoundSystem::library())
            return false;
        const SoundComponent::SoundMap& map = music ? sc->getMusic() : sc->getSoundEffects();
        auto it = map.find(str(name));
        if (it == map.end())
            return false;
        bool playing = SoundSystem::library()->isPlaying(it->second.pEvent_);
        SoundSystem::library()->stop(it->second.pEvent_);
        return playing;
    }

    // A "behaviors" component on `entity` running its copy of the library's
    // tree `tree`.
    Handle<BTComponent> runTree(Handle<Entity> entity, const char* tree) {
        Handle<BTComponent> c = add<BTComponent>(entity, "behaviors");
        get(c)->addBehavior(str(tree));
        get(c)->setDefaultBehavior(str(tree));
        get(c)->onLoadComplete();
        EXPECT_TRUE(get(c)->getBehaviorTree(str(tree)).lookup()) << tree;
        return c;
    }
};

}  // namespace gametest
