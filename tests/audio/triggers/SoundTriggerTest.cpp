// Sound triggers: the member fired decides effect or music; a positional
// trigger moves its entity and, when it plays, names the body's entity as
// the sound's listener.

#include "support/SoundTestSupport.h"

#include "audio/triggers/SoundTrigger.h"

#include <gtest/gtest.h>

using namespace soundtest;

namespace {

class SoundTriggerTest : public SoundTest {
protected:
    Handle<SoundTrigger> triggerOn(Handle<SoundComponent> c) {
        Handle<Entity> e = checked_handle_cast<Entity>(get(c)->getParent());
        Handle<SoundTrigger> t = add<SoundTrigger>(e, "trigger");
        get(t)->setSound(str("Beep"));
        return t;
    }
    Handle<AbstractComponent> playerBody() { return get(player)->getComponent(str("physics")); }
};

TEST_F(SoundTriggerTest, FiredMembersPlayAndStopTheirKindOnly) {
    Handle<SoundComponent> c = emitter("Bell", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    get(c)->addMusic(str("Tune"));
    Handle<SoundTrigger> t = triggerOn(c);

    get(t)->playMusic(playerBody());  // "Beep" is no music entry
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);
    get(t)->playSound(playerBody());
    frames();
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 440.0), 0.05);
    get(t)->stopMusic(playerBody());
    frames();
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 440.0), 0.05);
    get(t)->stopSound(playerBody());
    frames();
    EXPECT_LT(rms(render(0.1), 2, 0), 1e-4);

    get(t)->setSound(str("Tune"));
    get(t)->playMusic(Handle<AbstractComponent>());
    frames();
    EXPECT_GT(toneLevel(render(0.1), 2, 0, 660.0), 0.05);
    // Not positional: nothing moved, no listener named.
    EXPECT_FLOAT_EQ(transformOf(c)->getPosition().z, 1.0f);
    EXPECT_FALSE(get(c)->getListener().isValid());
}

TEST_F(SoundTriggerTest, PositionalTriggerMovesItsEntityAndNamesTheListener) {
    Handle<SoundComponent> c = emitter("Bell", Vec4(0, 0, 1, 1));
    get(c)->addSoundEffect(str("Beep"));
    Handle<SoundTrigger> t = triggerOn(c);
    get(t)->setPositional(true);
    get(t)->setPosition(Vec4(6, 0, 0, 1));

    get(t)->stopMusic(playerBody());  // moves, but names no listener
    EXPECT_FLOAT_EQ(transformOf(c)->getPosition().x, 6.0f);
    EXPECT_FALSE(get(c)->getListener().isValid());

    get(t)->playSound(playerBody());
    EXPECT_EQ(get(c)->getListener(), player);
    // The event starts before the entity's position reaches it; by the next
    // frames it sounds from the right.
    frames();
    std::vector<float> out = render(0.2);
    EXPECT_GT(rms(out, 2, 1), 4.0 * rms(out, 2, 0));
}

TEST_F(SoundTriggerTest, WithoutASoundComponentNothingHappens) {
    Handle<Entity> e = make("Bare");
    Handle<TransformComponent> tf = add<TransformComponent>(e, "transform");
    get(tf)->setPosition(Vec4(1, 1, 1, 1));
    Handle<SoundTrigger> t = add<SoundTrigger>(e, "trigger");
    get(t)->setPositional(true);
    get(t)->playSound(playerBody());
    EXPECT_FLOAT_EQ(get(tf)->getPosition().x, 1.0f);

    // A positional trigger without a transform still plays.
    Handle<Entity> noTransform = make("NoTransform");
    Handle<SoundComponent> c = add<SoundComponent>(noTransform, "sound");
    get(c)->addSoundEffect(str("Beep"));
    Handle<SoundTrigger> t2 = add<SoundTrigger>(noTransform, "trigger");
    get(t2)->setSound(str("Beep"));
    get(t2)->setPositional(true);
    get(t2)->playSound(playerBody());
    EXPECT_TRUE(lib()->isPlaying(c.lookup()->getSoundEffects().at(str("Beep")).pEvent_));
}

}  // namespace
