// The ambient music and footstep actions, directly and in the player's walk
// tree.

#include "support/GameLevelTestSupport.h"

#include "core/level/TransformComponent.h"
#include "game/actions/ActPlaySounds.h"
#include "game/actions/ActTakeFootstep.h"

namespace gametest {
namespace {

class AmbientAndFootstepTest : public GameLevelTest {
protected:
    template <class A>
    Handle<A> action(Handle<Entity> owner) {
        Handle<A> h = construct<A>(defaultAllocationCategory);
        get(h)->setParent(up(owner));
        return h;
    }
};

TEST_F(AmbientAndFootstepTest, AmbienceStartsOnceWhenTheSoundComponentTurnsUp) {
    Handle<Entity> e = make("Walker");
    Handle<ActPlaySounds> act = action<ActPlaySounds>(e);
    // No sound component yet: every update says so and the action waits.
    EXPECT_EQ(get(act)->update(0.1), AS_InvalidHandle);
    EXPECT_EQ(get(act)->update(0.1), AS_InvalidHandle);
    Handle<SoundComponent> sc = sounds(e, {}, {"Ambience"});
    // A first update of no time leaves the mark unset: the next looks again
    // but does not start the music a second time.
    EXPECT_EQ(get(act)->update(0.0), AS_InProgress);
    EXPECT_TRUE(started(sc, "Ambience", true));
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_FALSE(started(sc, "Ambience", true));
    // A reset looks again and still does not restart; a clone is fresh.
    get(act)->reset();
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_FALSE(started(sc, "Ambience", true));
    Handle<Action> copy = get(act)->clone();
    ASSERT_TRUE(checked_handle_cast<ActPlaySounds>(copy).lookup());
    EXPECT_FALSE(checked_handle_cast<ActPlaySounds>(copy).lookup()->getPlayed());
    get(copy)->murder();
}

TEST_F(AmbientAndFootstepTest, AStepIsHalfAUnitAlongOneAxis) {
    Handle<Entity> e = make("Walker");
    TransformComponent* t = get(add<TransformComponent>(e, "transform"));
    Handle<ActTakeFootstep> act = action<ActTakeFootstep>(e);
    t->setPosition(Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
    EXPECT_EQ(get(act)->getPrevFootstepPos(), Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    struct Row {
        Vec4 to;
        bool step;
    } rows[] = {
        {Vec4(1.4f, 5.0f, 1.4f, 1.0f), false},  // 0.57 in the plane, 0.4 on each axis; y ignored
        {Vec4(1.6f, 0.0f, 1.0f, 1.0f), true},   // 0.6 along x
        {Vec4(1.6f, 0.0f, 0.4f, 1.0f), true},   // 0.6 along z from the last step
    };
    // Without a sound component a step is refused and stays pending.
    t->setPosition(rows[1].to);
    EXPECT_EQ(get(act)->update(0.1), AS_InvalidHandle);
    EXPECT_EQ(get(act)->getPrevFootstepPos(), Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    sounds(e, {"Footstep"});
    for (const Row& row : rows) {
        Vec4 before = get(act)->getPrevFootstepPos();
        t->setPosition(row.to);
        EXPECT_EQ(get(act)->update(0.1), AS_InProgress);
        EXPECT_EQ(get(act)->getPrevFootstepPos(), row.step ? row.to : before);
    }
    // No transform: invalid.
    Handle<ActTakeFootstep> bare = action<ActTakeFootstep>(make("Bare"));
    EXPECT_EQ(get(bare)->update(0.1), AS_InvalidHandle);
}

TEST_F(AmbientAndFootstepTest, TheWalkTreeRunsBothActions) {
    Handle<Entity> e = make("Player");
    TransformComponent* t = get(add<TransformComponent>(e, "transform"));
    Handle<SoundComponent> sc = sounds(e, {"Footstep"}, {"Ambience"});
    runTree(e, "PlayerWalk");
    frame(0.1);
    EXPECT_TRUE(started(sc, "Ambience", true));
    t->setPosition(Vec4(0.7f, 0.0f, 0.0f, 1.0f));
    frames(3, 0.1);
    EXPECT_FALSE(started(sc, "Ambience", true));
    // The tree's footstep action took the step.
    Handle<BTTask> root =
        get(get(e)->getComponentAs<BTComponent>(str("behaviors")))->getBehaviorTree(str("PlayerWalk"));
    bool found = false;
    for (const Handle<Object>& child : get(e)->getChildren())
        if (ActTakeFootstep* step = checked_handle_cast<ActTakeFootstep>(child).lookup().get()) {
            found = true;
            EXPECT_EQ(step->getPrevFootstepPos().x, 0.7f);
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(root.lookup());
}

}  // namespace
}  // namespace gametest
