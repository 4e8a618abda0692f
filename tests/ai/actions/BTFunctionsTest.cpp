#include "support/BTTestSupport.h"

#include "ai/actions/ActWatchPlayer.h"
#include "ai/actions/BTFunctions.h"
#include "ai/steering/SteeringComponent.h"
#include "core/level/ParentFollowerComponent.h"
#include "core/level/TransformComponent.h"
#include "core/message/MessageType.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/PhysicsComponent.h"

namespace bttest {
namespace {

class BTFunctionsTest : public BTTest {
protected:
    // A component of class T listed on `e` under `key` (without a manager).
    template <class T>
    T* attach(Handle<Entity> e, const char* key) {
        Handle<T> h = construct<T>(defaultAllocationCategory);
        get(h)->setParent(up(e));
        get(e)->addComponent(str(key), unchecked_handle_cast<AbstractComponent>(h));
        return get(h);
    }
};

TEST_F(BTFunctionsTest, IsObjectMovingLooksAtXAndZOnly) {
    EXPECT_EQ(IsObjectMoving(entity), SC_InvalidHandle);
    PhysicsComponent* body = attach<PhysicsComponent>(entity, "physics");
    struct Row {
        Vec4 v;
        StatusCode expected;
    };
    for (Row r : {Row{Vec4(0.005f, 3.0f, -0.02f), SC_Success}, Row{Vec4(0.01f, 5.0f, 0.01f), SC_Failure},
                  Row{Vec4(-0.5f, 0.0f, 0.0f), SC_Success}}) {
        body->setVelocity(r.v);
        EXPECT_EQ(IsObjectMoving(entity), r.expected);
    }
    EXPECT_EQ(IsObjectMoving(Handle<Entity>()), SC_InvalidHandle);
}

TEST_F(BTFunctionsTest, PlayerConditions) {
    EXPECT_EQ(IsPlayerMoving(entity), SC_InvalidHandle);
    EXPECT_EQ(DoesPlayerHaveFlashlight(entity), SC_InvalidHandle);  // no Player in the level
    Handle<Entity> player = newEntity(up(level), "Player");
    // The game's player component: no flashlight yet; W held moves it.
    PlayerComponent* pc = attach<PlayerComponent>(player, "player");
    EXPECT_EQ(DoesPlayerHaveFlashlight(entity), SC_Failure);
    EXPECT_EQ(IsPlayerMoving(player), SC_Failure);
    pc->handleKeyMessage(ReflectorPtr(&KeyDownMessage), 'W');
    EXPECT_EQ(IsPlayerMoving(player), SC_Success);
    Handle<Entity> outside = newEntity(Handle<Object>(), "Outside");
    owned.push_back(up(outside));
    EXPECT_EQ(DoesPlayerHaveFlashlight(outside), SC_InvalidHandle);
}

TEST_F(BTFunctionsTest, FrameTimeOfANamedTimer) {
    EXPECT_EQ(getFrameTimeSeconds(Handle<Coordinator>(), str("master")).code.getCode(), ErrorCode::BAD_HANDLE);
    masterFrame(0.25);
    ErrorReturn<Seconds> master = getFrameTimeSeconds(level, str("master"));
    ASSERT_TRUE(master.code.succeeded());
    EXPECT_DOUBLE_EQ(master.value, 0.25);
    ErrorReturn<Seconds> fresh = getFrameTimeSeconds(level, str("neverUsed"));
    EXPECT_TRUE(fresh.code.succeeded());
}

TEST_F(BTFunctionsTest, WatchPlayerTurnsTowardsThePlayer) {
    Handle<ActWatchPlayer> watch = construct<ActWatchPlayer>(btAllocationCategory);
    get(watch)->setParent(up(entity));
    // Nothing to look up yet: invalid, and a zero-time first update looks
    // again next time.
    EXPECT_EQ(get(watch)->update(0.0), AS_InvalidHandle);
    Handle<Entity> player = newEntity(up(level), "Player");
    Handle<TransformComponent> pt = get(player)->addComponent<TransformComponent>(str("transform"));
    Handle<TransformComponent> own = get(entity)->addComponent<TransformComponent>(str("transform"));
    ASSERT_TRUE(pt.lookup() && own.lookup());
    get(pt)->setPosition(Vec4(3.0f, 0.0f, 4.0f, 1.0f));
    get(own)->setPosition(Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    get(own)->setOrientation(Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    // The game's steering and parent follower: the entity's own orientation
    // ends in the follower's offset.
    attach<SteeringComponent>(entity, "steering");
    ParentFollowerComponent* follower = attach<ParentFollowerComponent>(entity, "parentFollower");
    EXPECT_EQ(get(watch)->update(0.1), AS_InProgress);
    EXPECT_EQ(follower->getOrientationOffset(), Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    // Without a follower the steering turns the watcher itself towards the
    // player (from facing +z to the player at +x), and the watch is invalid.
    Handle<Entity> other = newEntity(up(level), "Watcher");
    Handle<TransformComponent> otherTransform = get(other)->addComponent<TransformComponent>(str("transform"));
    get(otherTransform)->setPosition(Vec4(0.0f, 0.0f, 4.0f, 1.0f));
    attach<SteeringComponent>(other, "steering")->setAlignMaxRotSpeed(1.0f);
    Handle<ActWatchPlayer> bare = construct<ActWatchPlayer>(btAllocationCategory);
    get(bare)->setParent(up(other));
    EXPECT_EQ(get(bare)->update(0.1), AS_InvalidHandle);
    EXPECT_NE(get(otherTransform)->getOrientation(), Quaternion());
    // reset keeps the look-ups; a copy starts without them.
    get(watch)->reset();
    EXPECT_EQ(get(watch)->update(0.1), AS_InProgress);
    Handle<Action> copy = get(watch)->clone();
    ASSERT_TRUE(copy.lookup());
    EXPECT_DOUBLE_EQ(get(copy)->getElapsedTime(), 0.0);
    get(copy)->murder();
    // The player replaced: the first player's transform no longer resolves.
    get(player)->murder();
    cremateDeadObjects();
    newEntity(up(level), "Player");
    EXPECT_EQ(get(watch)->update(0.1), AS_InvalidHandle);
}

}  // namespace
}  // namespace bttest
