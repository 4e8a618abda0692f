// The lean action, driven by its messages, and the creature's idle sound in
// the library's "BlobTree".

#include "support/GameLevelTestSupport.h"

#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "game/actions/ActBlobSounds.h"
#include "game/actions/ActPlayerLean.h"
#include "reflection/runtime/SavedArguments.h"

#include <cmath>

namespace gametest {
namespace {

constexpr float L = 0.5235988f;

void send(MessageType& type) {
    PostOffice().submitMessage(ReflectorPtr(&type), SavedArguments(0));
}

// A roll by `a` about z.
Quaternion roll(float a) {
    return Quaternion(std::cos(a / 2.0f), 0.0f, 0.0f, std::sin(a / 2.0f));
}

void expectTurn(const Quaternion& got, const Quaternion& want) {
    EXPECT_NEAR(got.r, want.r, 1e-5);
    EXPECT_NEAR(got.i, want.i, 1e-5);
    EXPECT_NEAR(got.j, want.j, 1e-5);
    EXPECT_NEAR(got.k, want.k, 1e-5);
}

class LeanTest : public GameLevelTest {
protected:
    void SetUp() override {
        GameLevelTest::SetUp();
        player = make("Player");
        transform = add<TransformComponent>(player, "transform");
        lean = construct<ActPlayerLean>(defaultAllocationCategory);
        get(lean)->setParent(up(player));
        // The first update subscribes.
        EXPECT_EQ(get(lean)->update(0.1), AS_InProgress);
    }
    // Updates of 0.1 s until the movement stops by itself; their count.
    int runOut() {
        int n = 0;
        while (get(lean)->getLeanDir() != ActPlayerLean::LD_None && n < 100) {
            EXPECT_EQ(get(lean)->update(0.1), AS_InProgress);
            ++n;
        }
        return n;
    }
    Quaternion turn() { return get(transform)->getOrientation(); }

    Handle<Entity> player;
    Handle<TransformComponent> transform;
    Handle<ActPlayerLean> lean;
};

TEST_F(LeanTest, LeansToTheLimitAcrossAndBack) {
    send(LeanLeftMessage);
    EXPECT_EQ(get(lean)->getLeanDir(), ActPlayerLean::LD_Left);
    // 0.13 * pi/6 a step: the eighth would pass the limit and is cut short.
    EXPECT_EQ(runOut(), 8);
    EXPECT_EQ(get(lean)->getCurrAngle(), L);
    expectTurn(turn(), roll(L));
    // Left again at the limit: nothing more.
    send(LeanLeftMessage);
    get(lean)->update(0.1);
    expectTurn(turn(), roll(L));
    // Through upright to a full right lean: 2 * pi/6 in about 1.54 s.
    send(LeanRightMessage);
    EXPECT_EQ(runOut(), 16);
    EXPECT_EQ(get(lean)->getCurrAngle(), -L);
    expectTurn(turn(), roll(-L));
    send(LeanReturnMessage);
    EXPECT_EQ(runOut(), 8);
    EXPECT_EQ(get(lean)->getCurrAngle(), 0.0f);
    expectTurn(turn(), Quaternion());
}

TEST_F(LeanTest, StopForgetsTheRollButLeavesTheBody) {
    send(LeanLeftMessage);
    for (int i = 0; i < 3; ++i)
        get(lean)->update(0.1);
    float leaned = get(lean)->getCurrAngle();
    EXPECT_NEAR(leaned, 3 * 0.13f * L, 1e-6);
    send(StopLeaningMessage);
    EXPECT_EQ(get(lean)->getLeanDir(), ActPlayerLean::LD_None);
    EXPECT_EQ(get(lean)->getCurrAngle(), 0.0f);
    send(LeanReturnMessage);
    get(lean)->update(0.1);
    expectTurn(turn(), roll(leaned));
    // Any other message kind handed to the handler counts as a stop.
    send(LeanRightMessage);
    get(lean)->handleLeanMessage(ReflectorPtr(&KeyDownMessage));
    EXPECT_EQ(get(lean)->getLeanDir(), ActPlayerLean::LD_None);
}

TEST_F(LeanTest, WithoutATransformALeanIsRefused) {
    get(transform)->murder();
    cremateDeadObjects();
    EXPECT_EQ(get(lean)->update(0.1), AS_InProgress);  // nothing under way
    send(LeanLeftMessage);
    EXPECT_EQ(get(lean)->update(0.1), AS_InvalidHandle);
    EXPECT_EQ(get(lean)->getCurrAngle(), 0.0f);
    // A reset keeps the subscription work done; a clone starts fresh.
    get(lean)->reset();
    EXPECT_EQ(get(lean)->getLeanDir(), ActPlayerLean::LD_Left);
    Handle<Action> copy = get(lean)->clone();
    ActPlayerLean* fresh = checked_handle_cast<ActPlayerLean>(copy).lookup().get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getLeanDir(), ActPlayerLean::LD_None);
    EXPECT_EQ(fresh->getElapsedTime(), 0.0);
    get(copy)->murder();
}

class CreatureSoundTest : public GameLevelTest {};

TEST_F(CreatureSoundTest, BlobIdleStartsOnceHeardFromThePlayer) {
    Handle<Entity> playerEntity = make("Player");
    Handle<Entity> blob = make("Blob");
    add<TransformComponent>(blob, "transform");
    runTree(blob, "BlobTree");
    // No sound component yet: nothing to play, tried again.
    frames(2, 0.1);
    Handle<SoundComponent> sc = sounds(blob, {"BlobIdle"});
    frame(0.1);
    EXPECT_TRUE(started(sc, "BlobIdle"));
    EXPECT_EQ(get(sc)->getListener(), playerEntity);
    frames(5, 0.1);
    EXPECT_FALSE(started(sc, "BlobIdle"));
}

}  // namespace
}  // namespace gametest
