// The sound system, events, the listener and the per-level fan-out, heard
// through the loopback device with a project of pure tones.

#include "support/SoundTestSupport.h"

#include "audio/sound/SoundEvent.h"
#include "core/system/GameLoopSystem.h"

#include <gtest/gtest.h>

using namespace soundtest;
using leveltest::LogCapture;

namespace {

// Looks the name up with at() in the music map when music is set, else in the sound-effect map, so
// a name never added throws instead of returning an empty event; the reference points into the
// component's own map.
const SoundEvent& entry(Handle<SoundComponent> c, const char* name, bool music = false) {
    const SoundComponent::SoundMap& map = music ? c.lookup()->getMusic() : c.lookup()->getSoundEffects();
    return map.at(str(name));
}

// Project names resolve per group: "Nothing" is not in the project, and "Tune" is music, so asked
// of the effects it finds nothing.
TEST_F(SoundTest, ProjectLoadsWithMasterVolumesAtNineTenthsAndKnownNamesResolve) {
    EXPECT_FLOAT_EQ(system->getSoundEffectVolume(), 0.9f);
    EXPECT_FLOAT_EQ(system->getMusicVolume(), 0.9f);
    ASSERT_TRUE(lib()->hasDevice());

    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 0, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addSoundEffect(str("Nothing"));
    get(c)->addSoundEffect(str("Tune"));  // a music name asked of the effects
    get(c)->addMusic(str("Tune"));
    get(c)->addSoundEffect(str("Quiet"));
    // Every add leaves an entry even when no event is found, which is why entry() does not throw
    // for "Nothing"; only isValid() tells found from not found.
    EXPECT_TRUE(entry(c, "Beep").pEvent_.isValid());
    EXPECT_FALSE(entry(c, "Nothing").pEvent_.isValid());
    EXPECT_FALSE(entry(c, "Tune").pEvent_.isValid());
    EXPECT_TRUE(entry(c, "Tune", true).pEvent_.isValid());
    // A sound file that is missing keeps its event, which plays nothing.
    EXPECT_TRUE(entry(c, "Quiet").pEvent_.isValid());
    // The event records the entity that owns the component, not the component itself.
    EXPECT_EQ(entry(c, "Beep").hEntity, checked_handle_cast<Entity>(get(c)->getParent()));

    // Adding a name again keeps the first entry.
    snd::EventHandle first = entry(c, "Beep").pEvent_;
    get(c)->addSoundEffect(str("Beep"));
    EXPECT_EQ(entry(c, "Beep").pEvent_, first);

    // A name that was never added plays nothing, even though the project has
    // it; an added one sounds.
    get(c)->playMusic(str("Beep"));
    get(c)->playSoundEffect(str("Step"));
    get(c)->playSoundEffect(str("Quiet"));
    // frames() lets the playback requests take effect before 0.1 s is rendered; an rms below 1e-4
    // on channel 0 of the two-channel output counts as silence.
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    get(c)->playMusic(str("Tune"));
    frames();
    // 660 Hz is the pure tone of "Tune" (Beep is 440 Hz), so this level shows the music itself is
    // playing, not some other sound.
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 660.0), 0.05);
}

// The "volume" parameter and the event's own volume both start at 1, and "distance" is measured
// over all four components of the position.
TEST_F(SoundTest, VolumeParameterStartsAtOneAndDistanceIsFourComponent) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 0, 1));
    get(c)->addSoundEffect(str("Beep"));
    const SoundEvent& e = entry(c, "Beep");
    // The project starts "volume" at 0.5; the engine sets it to 1.0.
    EXPECT_FLOAT_EQ(e.params.at(str("volume")).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(e.volume, 1.0f);
    // One frame is enough for the system to write the event's distance parameter.
    frames(1);
    // At the listener, the distance of a point (w = 1) is 1, not 0.
    EXPECT_FLOAT_EQ(e.params.at(str("distance")).getValue(), 1.0f);
    transformOf(c)->setPosition(Vec4(3, 0, 4, 1));
    frames(1);
    // At (3, 0, 4, 1): 3² + 0² + 4² + 1² = 26, so the distance is sqrt(26), about 5.10, rather
    // than 5.
    EXPECT_NEAR(e.params.at(str("distance")).getValue(), std::sqrt(26.0f), 1e-5);
}

// Both channels are summed, so panning cannot change the measured level; only the distance curve
// does.
TEST_F(SoundTest, DistanceCurveScalesWhatIsHeard) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->playSoundEffect(str("Beep"));
    frames();
    // Near is (0, 0, 1, 1): d = sqrt(1 + 1), about 1.41, gain about 0.97 on the curve, close
    // enough to 1 for the 0.03 tolerance below.
    double nearLevel = toneLevel(render(0.2), 2, 0, 440.0) + toneLevel(render(0.2), 2, 1, 440.0);
    // Straight ahead at ten units: d = sqrt(100 + 1), on the curve between
    // (1, 1) and (11, 0.25).
    transformOf(c)->setPosition(Vec4(0, 0, 10, 1));
    frames();
    double farLevel = toneLevel(render(0.2), 2, 0, 440.0) + toneLevel(render(0.2), 2, 1, 440.0);
    double d = std::sqrt(101.0);
    // Linear between (1, 1) and (11, 0.25): with d about 10.05, 1 - 0.75 × 9.05 / 10 is about
    // 0.32.
    double expected = 1.0 + (0.25 - 1.0) * (d - 1.0) / 10.0;
    ASSERT_GT(nearLevel, 0.05);
    EXPECT_NEAR(farLevel / nearLevel, expected, 0.03);
    // Beyond the end of the curve it is silent.
    transformOf(c)->setPosition(Vec4(0, 0, 30, 1));
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
}

// At x = 5 the sound is on the right; a half turn puts it on the left, and a quarter turn puts it
// straight ahead.
TEST_F(SoundTest, ASoundAtThePlayersRightIsHeardRightAndAfterAHalfTurnLeft) {
    Handle<SoundComponent> c = emitter("Box", Vec4(5, 0, 0, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->playSoundEffect(str("Beep"));
    frames();
    std::vector<float> facing = render(0.2);
    // Channel 1 is the right side; four times the left's level stands for a clear pan, not a
    // slight lean.
    EXPECT_GT(rms(facing, 2, 1), 4.0 * rms(facing, 2, 0));

    get(playerTransform)->setOrientation(yaw(static_cast<float>(pi)));
    frames();
    std::vector<float> turned = render(0.2);
    EXPECT_GT(rms(turned, 2, 0), 4.0 * rms(turned, 2, 1));

    // A quarter turn to face it puts it in front: both sides alike.
    get(playerTransform)->setOrientation(yaw(static_cast<float>(pi / 2)));
    frames();
    std::vector<float> ahead = render(0.2);
    // Straight ahead, both channels should match to within 5%.
    EXPECT_NEAR(rms(ahead, 2, 0) / rms(ahead, 2, 1), 1.0, 0.05);
}

// With no turn the listener faces +z with +y up; it copies the player's position, yaw and body
// velocity.
TEST_F(SoundTest, ListenerFollowsThePlayerAndStaysWithoutOne) {
    SoundManager* m = soundManager();
    // The listener is read by reference, so the later updates show through l without reading it
    // again.
    m->updateGlobalListener();
    const GlobalListener& l = m->getGlobalListener();
    EXPECT_FLOAT_EQ(l.directionVector.z, 1.0f);
    EXPECT_FLOAT_EQ(l.upVector.y, 1.0f);

    get(playerTransform)->setPosition(Vec4(1, 2, 3, 1));
    get(playerTransform)->setOrientation(yaw(static_cast<float>(pi / 2)));
    get(get(player)->getComponentAs<PhysicsComponent>(str("physics")))->setVelocity(Vec4(0, 0, 2, 0));
    m->updateGlobalListener();
    EXPECT_FLOAT_EQ(l.position.x, 1.0f);
    EXPECT_FLOAT_EQ(l.position.z, 3.0f);
    EXPECT_FLOAT_EQ(l.velocity.z, 2.0f);
    // yaw(pi/2) turns the forward vector from +z to +x, which is why the quarter turn in the test
    // above faces the sound at x = 5.
    EXPECT_NEAR(l.directionVector.x, 1.0f, 1e-6);
    EXPECT_NEAR(l.directionVector.z, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(l.upVector.y, 1.0f);

    // Without a "Player" the listener stays where it was.
    get(player)->murder();
    cremateDeadObjects();
    m->updateGlobalListener();
    EXPECT_FLOAT_EQ(l.position.x, 1.0f);
}

// An event copies the velocity of a physics component on its entity each frame, starting from
// zero.
TEST_F(SoundTest, EventsTakeTheVelocityOfTheirEntitysBodyAndKeepItWhenItGoes) {
    Handle<SoundComponent> c = emitter("Cart", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    const SoundEvent& e = entry(c, "Beep");
    frames(1);
    EXPECT_EQ(e.eventVelocity.z, 0.0f);  // no body: standing

    Handle<Entity> cart = checked_handle_cast<Entity>(get(c)->getParent());
    // The body is added after the event already exists; the next frame still picks it up.
    Handle<PhysicsComponent> body = add<PhysicsComponent>(cart, "physics");
    get(body)->setVelocity(Vec4(1, 2, 3, 0));
    frames(1);
    EXPECT_EQ(e.eventVelocity.x, 1.0f);
    EXPECT_EQ(e.eventVelocity.y, 2.0f);
    EXPECT_EQ(e.eventVelocity.z, 3.0f);

    get(body)->murder();
    cremateDeadObjects();
    frames(1);
    // Once the body is gone the velocity is no longer updated, so the last value, 3, stays.
    EXPECT_EQ(e.eventVelocity.z, 3.0f);
}

// "Step" sounds 880 Hz and then 1760 Hz, so which tone dominates tells how far into the sound
// playback is.
TEST_F(SoundTest, PauseThenPlayStartsAgainFromTheBeginning) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Step"));
    get(c)->playSoundEffect(str("Step"));
    frames();
    // Skips the first 0.4 s so that the next 0.1 s falls after the switch.
    render(0.4);  // past the switch from 880 Hz to 1760 Hz
    std::vector<float> late = render(0.1);
    // A factor of five makes the dominant tone unmistakable.
    EXPECT_GT(toneLevel(late, 2, 0, 1760.0), 5.0 * toneLevel(late, 2, 0, 880.0));

    get(c)->pauseSoundEffect(str("Step"));
    EXPECT_TRUE(entry(c, "Step").paused_);
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);

    get(c)->playSoundEffect(str("Step"));
    EXPECT_FALSE(entry(c, "Step").paused_);
    frames();
    std::vector<float> again = render(0.1);
    // 880 Hz dominating again means play restarted the sound from its start instead of resuming.
    EXPECT_GT(toneLevel(again, 2, 0, 880.0), 5.0 * toneLevel(again, 2, 0, 1760.0));
}

// Stopping clears the pause both in the component and in the library.
TEST_F(SoundTest, StopOfAPausedEventLeavesItStoppedAndUnpaused) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->playSoundEffect(str("Beep"));
    get(c)->pauseSoundEffect(str("Beep"));
    get(c)->stopSoundEffect(str("Beep"));
    const SoundEvent& e = entry(c, "Beep");
    EXPECT_FALSE(e.paused_);
    EXPECT_FALSE(lib()->getPaused(e.pEvent_));
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    // Resuming a stopped event does not bring it back; playing does.
    get(c)->unpauseSoundEffect(str("Beep"));
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    get(c)->playSoundEffect(str("Beep"));
    frames();
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 440.0), 0.05);
}

// Pauses are not counted: one resume undoes any number of pauses, both for effects and for music
// through the manager.
TEST_F(SoundTest, PausingTwiceThenResumingOnceResumes) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addMusic(str("Tune"));
    get(c)->playSoundEffect(str("Beep"));
    get(c)->playMusic(str("Tune"));
    get(c)->pauseSoundEffect(str("Beep"));
    get(c)->pauseSoundEffect(str("Beep"));
    soundManager()->PauseMusic(true);
    soundManager()->PauseMusic(true);
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    get(c)->unpauseSoundEffect(str("Beep"));
    soundManager()->PauseMusic(false);
    frames();
    std::vector<float> out = render(0.1);
    EXPECT_GT(toneLevel(out, 2, 0, 440.0), 0.05);
    EXPECT_GT(toneLevel(out, 2, 0, 660.0), 0.05);
}

// The level is made the active coordinator so that master volume changes reach its components at
// once.
TEST_F(SoundTest, SilencingMutesAndUnsilencingAppliesVolumesSetMeanwhile) {
    getSystemDeref<GameLoopSystem>()->setCurrentlyActiveCoordinator(level);
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addMusic(str("Tune"));
    get(c)->onLoadComplete();
    const SoundEvent& beep = entry(c, "Beep");
    const SoundEvent& tune = entry(c, "Tune", true);
    EXPECT_FLOAT_EQ(lib()->getVolume(beep.pEvent_), 0.9f);
    EXPECT_FLOAT_EQ(lib()->getVolume(tune.pEvent_), 0.9f);
    get(c)->playSoundEffect(str("Beep"));
    get(c)->playMusic(str("Tune"));

    soundManager()->setSilenced(true);
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    // Stored, but not applied while silenced; global requests are ignored.
    system->setSoundEffectVolume(0.5f);
    system->setMusicVolume(0.25f);
    soundManager()->SetGlobalSoundVolume(1.0f);
    EXPECT_FLOAT_EQ(system->getSoundEffectVolume(), 0.5f);
    EXPECT_FLOAT_EQ(lib()->getVolume(beep.pEvent_), 0.0f);
    EXPECT_FLOAT_EQ(lib()->getVolume(tune.pEvent_), 0.0f);

    soundManager()->setSilenced(false);
    // Unsilencing applies the stored volumes: 0.5 for effects and 0.25 for music.
    EXPECT_FLOAT_EQ(lib()->getVolume(beep.pEvent_), 0.5f);
    EXPECT_FLOAT_EQ(lib()->getVolume(tune.pEvent_), 0.25f);
    frames();
    std::vector<float> out = render(0.1);
    // 0.25 / 0.5 = 0.5, the expected level of the 660 Hz music against the 440 Hz effect.
    EXPECT_NEAR(toneLevel(out, 2, 0, 660.0) / toneLevel(out, 2, 0, 440.0), 0.5, 0.05);

    // Not silenced: a master volume reaches the running level at once.
    system->setMusicVolume(0.75f);
    // Reaches the event without a frame in between.
    EXPECT_FLOAT_EQ(lib()->getVolume(tune.pEvent_), 0.75f);
}

// Per-event volume and the "volume" parameter have no effect on music, whose library volume stays
// 1; for effects the parameter scales the gain.
TEST_F(SoundTest, ParameterAndEventVolumeLeaveMusicAlone) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addMusic(str("Tune"));
    const SoundEvent& tune = entry(c, "Tune", true);
    get(c)->setEventVolume(str("Tune"), 0.1f);
    get(c)->setParam(str("Tune"), str("volume"), 0.0f);
    EXPECT_FLOAT_EQ(lib()->getVolume(tune.pEvent_), 1.0f);

    const SoundEvent& beep = entry(c, "Beep");
    float before = lib()->effectiveGain(beep.pEvent_);
    get(c)->setParam(str("Beep"), str("volume"), 0.5f);
    // Halving the parameter halves the effective gain, measured against the gain read before.
    EXPECT_NEAR(lib()->effectiveGain(beep.pEvent_), before * 0.5f, 1e-6);
    get(c)->setParam(str("Beep"), str("noSuchParameter"), 0.0f);
    get(c)->setEventVolume(str("Beep"), 0.2f);
    EXPECT_FLOAT_EQ(lib()->getVolume(beep.pEvent_), 0.2f);
}

TEST_F(SoundTest, StaleEventsAfterReinitialisationAndShutdownDoNothing) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->playSoundEffect(str("Beep"));
    frames();
    snd::EventHandle old = entry(c, "Beep").pEvent_;

    // Calling InitFMOD again gives a new library; handles from the old one fail and the instance
    // count starts from zero.
    system->InitFMOD();  // again: the first library is released
    EXPECT_FALSE(lib()->start(old));
    EXPECT_FALSE(lib()->setVolume(old, 1.0f));
    EXPECT_EQ(lib()->stats().instances, 0);
    get(c)->playSoundEffect(str("Beep"));
    get(c)->setSoundVolume(0.5f);
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    // A new component gets a fresh event from the new library.
    Handle<SoundComponent> fresh = emitter("Fresh", Vec4(0, 0, 1, 1));
    get(fresh)->addSoundEffect(str("Beep"));
    get(fresh)->playSoundEffect(str("Beep"));
    frames();
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 440.0), 0.05);

    // After shutdown there is no library; play, stop and add still return without error, and new
    // events are invalid.
    system->systemShutdown();
    EXPECT_EQ(SoundSystem::library(), nullptr);
    get(c)->playSoundEffect(str("Beep"));
    get(fresh)->stopAllSound();
    frames();
    get(c)->addSoundEffect(str("Step"));
    EXPECT_FALSE(entry(c, "Step").pEvent_.isValid());
}

// Each pass creates two events (Beep and Tune) and then kills the emitter, so the limit of before
// + 2 would be exceeded if instances built up.
TEST_F(SoundTest, InstancesOfDeadComponentsGoBackToTheLibrary) {
    const int before = lib()->stats().instances;
    // Many events, each played by an emitter that then dies, as spawned
    // creatures and reloaded levels do.
    for (int i = 0; i < 200; ++i) {
        Handle<SoundComponent> c = emitter("Passing", Vec4(0, 0, 1, 1));
        get(c)->addSoundEffect(str("Beep"));
        get(c)->addMusic(str("Tune"));
        get(c)->playSoundEffect(str("Beep"));
        frames(1);
        get(c)->getParent().lookup()->murder();
        cremateDeadObjects();
        // The index is streamed so a failure names the pass where it happened.
        EXPECT_LE(lib()->stats().instances, before + 2) << i;
    }
    EXPECT_EQ(lib()->stats().instances, before);
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);  // and what they played has stopped

    // A slot given back serves a new event, which sounds.
    Handle<SoundComponent> last = emitter("Last", Vec4(0, 0, 1, 1));
    get(last)->addSoundEffect(str("Beep"));
    get(last)->playSoundEffect(str("Beep"));
    frames();
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 440.0), 0.05);
    // One added effect takes exactly one instance.
    EXPECT_EQ(lib()->stats().instances, before + 1);
    // A released handle is stale.
    snd::EventHandle held = entry(last, "Beep").pEvent_;
    EXPECT_TRUE(lib()->releaseEvent(held));
    // A second release of the same handle fails, and so does any later use of it.
    EXPECT_FALSE(lib()->releaseEvent(held));
    EXPECT_FALSE(lib()->start(held));
}

// A component whose parent entity is not in a level resolves its event but does not start it.
TEST_F(SoundTest, ComponentsOutsideALevelPlayNothing) {
    Handle<Entity> loose = makeOutside("Loose");
    Handle<SoundComponent> c = construct<SoundComponent>(defaultAllocationCategory);
    get(c)->setParent(leveltest::up(loose));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->playSoundEffect(str("Beep"));
    EXPECT_FALSE(lib()->isPlaying(entry(c, "Beep").pEvent_));
}

// ---- without a device, without a project ------------------------------------

class NoDeviceTest : public SoundTest {
protected:
    // DeviceKind::None makes the fixture build a library with no output device.
    snd::DeviceKind deviceKind() const override { return snd::DeviceKind::None; }
};

// Without a device, events still resolve and every call runs, but nothing is reported as playing.
TEST_F(NoDeviceTest, EventsResolveAndEverythingRunsSilent) {
    EXPECT_FALSE(lib()->hasDevice());
    Handle<SoundComponent> c = emitter("Box", Vec4(1, 0, 0, 1));
    get(c)->addSoundEffect(str("Beep"));
    EXPECT_TRUE(entry(c, "Beep").pEvent_.isValid());
    get(c)->playSoundEffect(str("Beep"));
    get(c)->pauseAllSound();
    get(c)->unpauseAllSound();
    soundManager()->setSilenced(true);
    soundManager()->setSilenced(false);
    frames();
    EXPECT_FALSE(lib()->isPlaying(entry(c, "Beep").pEvent_));
}

class NoProjectTest : public SoundTest {
protected:
    // Returning false keeps the fixture from writing the project file, so initialisation finds no
    // project.
    bool writeProject() const override { return false; }
};

// Initialising again without a project logs exactly one line naming the project file, and every
// event is left invalid.
TEST_F(NoProjectTest, EventsAreNullAndOneWarningIsLogged) {
    LogCapture log;
    system->InitFMOD();
    int warnings = 0;
    for (const LogCapture::Line& entry : log.lines)
        warnings += entry.message.find("Kivra.fev") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    Handle<SoundComponent> c = emitter("Box", Vec4(1, 0, 0, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addMusic(str("Tune"));
    EXPECT_FALSE(entry(c, "Beep").pEvent_.isValid());
    get(c)->playSoundEffect(str("Beep"));
    get(c)->playMusic(str("Tune"));
    frames();
    // A tighter bound than elsewhere: with no events at all the output should be essentially zero.
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-6);
}

TEST_F(NoProjectTest, AMissingGroupIsToldOnceAndItsEventsAreNull) {
    // Writes a project that has only an "sfx" group, so the music group is missing.
    std::ofstream(media / "Kivra.fev")
        << R"({"project": "Kivra", "groups": {"sfx": {"Beep": {"sounds": ["beep.wav"]}}}})";
    LogCapture log;
    system->InitFMOD();
    // The missing group is logged under the project's name followed by the group name.
    EXPECT_TRUE(log.contains("Kivra/music"));
    Handle<SoundComponent> c = emitter("Box", Vec4(1, 0, 0, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addMusic(str("Beep"));
    EXPECT_TRUE(entry(c, "Beep").pEvent_.isValid());
    // The same name finds an event among effects but not among music.
    EXPECT_FALSE(entry(c, "Beep", true).pEvent_.isValid());
}

// ---- the direction of the listener in surround ------------------------------

class SurroundTest : public SoundTest {
protected:
    // Four output channels; 0 and 1 are the front, 2 and 3 the back.
    int channels() const override { return 4; }

    // Front (channels 0, 1) over back (2, 3).
    double frontOverBack() {
        std::vector<float> out = render(0.2);
        double front = rms(out, 4, 0) + rms(out, 4, 1);
        double back = rms(out, 4, 2) + rms(out, 4, 3);
        // The floor of 1e-9 keeps a silent back from dividing by zero.
        return front / std::max(back, 1e-9);
    }
};

TEST_F(SurroundTest, ASoundAheadOfThePlayerIsHeardAhead) {
    Handle<SoundComponent> c = emitter("Box", Vec4(0, 0, 5, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->playSoundEffect(str("Beep"));
    frames();
    // A factor of 3 either way separates front from back.
    EXPECT_GT(frontOverBack(), 3.0);
    // Turned away it is behind.
    get(playerTransform)->setOrientation(yaw(static_cast<float>(pi)));
    frames();
    EXPECT_LT(frontOverBack(), 1.0 / 3.0);
    // Moved to where the turned player looks, it is ahead again.
    transformOf(c)->setPosition(Vec4(0, 0, -5, 1));
    frames();
    EXPECT_GT(frontOverBack(), 3.0);
}

}  // namespace
