/*
 * Tests the player body inside a level that SpecialBodiesTest builds. The fixture places a
 * "Player" entity with a box volume and a PlayerPhysics body, then resolves the level's
 * "graphics2" manager. The opening, death and credits fades are all read and set through that
 * manager's dissolve amount. Most tests drive the body with doFrame directly. Two tests go through
 * PhysicsManager::step instead, to show that a frame split into many physics steps still fades
 * once and counts down its whole time.
 */
#include "support/SpecialBodiesTestSupport.h"

#include "game/hud/HudComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/PlayerPhysics.h"
#include "reflection/runtime/SavedArguments.h"
#include "render/drawables/QuadComponent2.h"
#include "render/scene/GraphicsManager2.h"

#include <string>
#include <utility>
#include <vector>

using namespace bodytest;

namespace {

class PlayerPhysicsTest : public SpecialBodiesTest {
protected:
    // The volume exists before the body is added, so the body's loading can retype it; the first
    // test checks that it became BV_PLAYER.
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        playerEntity = entityAt("Player", Vec4(0, 0, 0, 1));
        playerVolume = volume(playerEntity, BV_BOX);
        player = body<PlayerPhysics>(playerEntity);
        graphics = checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2")));
        // Every fade test reads and writes the dissolve through this handle, so the fixture stops
        // here if the level has no such manager.
        ASSERT_TRUE(graphics.lookup());
    }

    PlayerPhysics& p() { return *get(player); }
    float dissolve() { return get(graphics)->getDissolveAmount(); }

    // The level's HUD as the game builds it: "Hud" with its "hud" and two
    // screen quads.
    void makeHud() {
        Handle<Entity> hudEntity = make("Hud");
        hud = add<HudComponent>(hudEntity, "hud");
        get(hud)->setVisible(true);
        // The HUD texture test shows that the "battery" texture lands on the second quad and every
        // other texture on the first.
        quad1 = add<QuadComponent2>(make("EntQuad1", up(hudEntity)), "graphics2");
        quad2 = add<QuadComponent2>(make("EntQuad2", up(hudEntity)), "graphics2");
    }

    Handle<Entity> playerEntity;
    Handle<BoundingVolume> playerVolume;
    Handle<PlayerPhysics> player;
    Handle<GraphicsManager2> graphics;
    Handle<HudComponent> hud;
    Handle<QuadComponent2> quad1;
    Handle<QuadComponent2> quad2;
};

// A fresh body starts in its opening fade with the invert sign at -1, and the physics manager
// reports it as the current player.
TEST_F(PlayerPhysicsTest, NewBodyStartsFadingInAndLoadingMakesItThePlayerVolume) {
    EXPECT_TRUE(p().getOpening());
    EXPECT_FALSE(p().getDead());
    EXPECT_FALSE(p().getWon());
    EXPECT_FALSE(p().getFlashlightStatus());
    EXPECT_TRUE(p().getDoorInteractList().empty());
    EXPECT_EQ(p().getInvertSign(), -1);
    EXPECT_EQ(p().getHudDisplayed(), 0.0);
    EXPECT_EQ(get(playerVolume)->getVolumeType(), BV_PLAYER);
    PhysicsManager* physics =
        checked_handle_cast<PhysicsManager>(get(level)->getManager(str("physics"))).lookup().get();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->getCurrentPlayer(), player);
}

// Even after a tensor, a spin and a frame, both inverse inertias stay the zero matrix with 1 in
// the corner, so the body never turns from torque.
TEST_F(PlayerPhysicsTest, InverseInertiaIsZeroWhateverTheOrientationAndTensor) {
    p().setInertiaTensor(Vec4(2, 3, 4, 0));
    p().setAngularVelocity(Vec4(1, 2, 3, 0));
    p().doFrame(Seconds(0.1));
    Matrix4 expected;
    expected.zero();
    expected[3][3] = 1.0f;
    for (const Matrix4& m : {p().getInverseInertia(), p().getInverseInertiaWorld()})
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(m[r][c], expected[r][c]);
}

// Starting from -1, lowercase "true" gives 1 and repeating it keeps 1, and "false" gives -1.
// "TRUE" and "yes" are rejected with a log line and leave the sign at -1, so the parsing is exact
// and case-sensitive.
TEST_F(PlayerPhysicsTest, SetInvertOnlyChangesTheSign) {
    leveltest::LogCapture log;
    struct Case {
        const char* text;
        int32_t after;
    };
    // From -1: each text in turn.
    for (const Case& c : {Case{"true", 1}, Case{"true", 1}, Case{"false", -1}, Case{"false", -1}, Case{"TRUE", -1},
                          Case{"yes", -1}, Case{"true", 1}, Case{"", 1}}) {
        p().setInvert(str(c.text));
        EXPECT_EQ(p().getInvertSign(), c.after) << c.text;
    }
    EXPECT_TRUE(log.contains("TRUE is invalid"));
    EXPECT_TRUE(log.contains("yes is invalid"));
    // The bool overload sets the sign without parsing any text.
    p().setInvert(false);
    EXPECT_EQ(p().getInvertSign(), -1);
}

// The command the body builds when it loads, called as the console calls a
// command: each typed word as text.
TEST_F(PlayerPhysicsTest, InvertCommandIsBoundToTheBodysSetInvert) {
    // The command's single argument is marked as typed text, which is how the console passes a
    // word, and it must parse like setInvert.
    ConsoleCommand command = p().makeInvertCommand();
    EXPECT_EQ(command.helpLine(), str("setInvert 'true/false' Inverts the camera."));
    ASSERT_TRUE(command.function);
    ASSERT_EQ(command.function->getArgCount(), 1u);
    for (const auto& [typed, after] : {std::pair{"true", 1}, std::pair{"false", -1}}) {
        SavedArguments args(1);
        args.setTypedText(true);
        args[0] = Variant(str(typed));
        EXPECT_TRUE(command.function->do_call(args).code.succeeded()) << typed;
        EXPECT_EQ(p().getInvertSign(), after) << typed;
    }
}

// Each opening frame multiplies the dissolve by 0.97. At frame 174 it is 0.97^174 ≈ 0.004992, the
// first value under the floor, so frame 175 ends the opening and clears the picture to 0.
TEST_F(PlayerPhysicsTest, OpeningFadeEndsInTheFrameAfterTheDissolveDropsBelowTheFloor) {
    get(graphics)->setDissolveAmount(1.0f);
    int frames = 0;
    while (p().getOpening() && frames < 1000) {
        p().doFrame(Seconds(0.01));
        ++frames;
        if (frames == 174) {
            EXPECT_NEAR(dissolve(), 0.004992f, 1e-5);
        }
    }
    EXPECT_EQ(frames, 175);
    EXPECT_EQ(dissolve(), 0.0f);
}

// Each death frame multiplies the dissolve by 1.15. From 0.005, frame 38 gives 0.005 × 1.15^38 ≈
// 1.0127, and frame 39 clamps it to 1 and clears the dead flag. A start of 0 takes the same 39
// frames.
TEST_F(PlayerPhysicsTest, DeathFadeHoldsTheBodyUntilItCompletes) {
    p().setOpening(false);
    p().setVelocity(Vec4(1, 0, 0, 0));
    // From 0.005 (as the credits start it) and from a clear picture (the
    // usual state once the opening fade is over): both reach 1.
    for (float start : {0.005f, 0.0f}) {
        get(graphics)->setDissolveAmount(start);
        p().setDead(true);
        int frames = 0;
        float highest = 0.0f;
        while (p().getDead() && frames < 1000) {
            p().doFrame(Seconds(0.1));
            highest = std::max(highest, dissolve());
            ++frames;
        }
        EXPECT_EQ(frames, 39) << start;
        EXPECT_GT(highest, 1.0f);  // about 1.0127 for one frame
        EXPECT_EQ(dissolve(), 1.0f);
        EXPECT_EQ(position(playerEntity), Vec4(0, 0, 0, 1)) << "the body moved during the death fade";
    }
    // With the dead flag cleared, velocity 1 over 0.1 s moves the body 0.1 along x.
    p().doFrame(Seconds(0.1));  // the fade is over: the body moves again
    EXPECT_FLOAT_EQ(position(playerEntity).x, 0.1f);
}

// A won body keeps its velocity but no longer moves in a frame.
TEST_F(PlayerPhysicsTest, AWonPlayerNoLongerMoves) {
    p().setOpening(false);
    p().setVelocity(Vec4(1, 0, 0, 0));
    p().setWon(true);
    p().doFrame(Seconds(0.5));
    EXPECT_EQ(position(playerEntity), Vec4(0, 0, 0, 1));
}

// displayHUD(true) sets a countdown of 2 s. Three frames of 0.5 s leave 0.5 with the HUD still up,
// and the fourth reaches 0 and hides it. An invincibility of 0.3 s cut by a 0.5 s frame stops at 0
// rather than going negative.
TEST_F(PlayerPhysicsTest, HudStaysUpForTwoSecondsAndInvincibilityStopsAtZero) {
    makeHud();
    p().setOpening(false);
    p().displayHUD(false);
    EXPECT_FALSE(get(hud)->getVisible());
    EXPECT_EQ(p().getHudDisplayed(), 0.0);
    p().displayHUD(true);
    EXPECT_TRUE(get(hud)->getVisible());
    EXPECT_EQ(p().getHudDisplayed(), 2.0);
    for (int i = 0; i < 3; ++i) {
        p().doFrame(Seconds(0.5));
        EXPECT_TRUE(get(hud)->getVisible()) << i;
    }
    p().doFrame(Seconds(0.5));
    EXPECT_FALSE(get(hud)->getVisible());

    p().setInvincibilityTime(0.3f);
    p().doFrame(Seconds(0.5));
    EXPECT_EQ(p().getInvincibilityTime(), 0.0f);
}

TEST_F(PlayerPhysicsTest, AFrameOfManyPhysicsStepsFadesCountsAndPushesOnce) {
    // A quarter of a second is fifteen steps of the physics: the fades
    // still take one factor a frame, the countdowns the frame's time, and a
    // force laid on before the frame acts over all of it.
    makeHud();
    p().displayHUD(true);
    p().setInvincibilityTime(1.0f);
    get(graphics)->setDissolveAmount(1.0f);
    p().setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));  // gravity cancelled
    p().addForce(Vec4(2, 0, 0, 0));
    PhysicsManager* physics =
        checked_handle_cast<PhysicsManager>(get(level)->getManager(str("physics"))).lookup().get();
    ASSERT_NE(physics, nullptr);
    physics->step(Seconds(0.25));
    // One opening factor is applied for the frame: 1.0 × 0.97.
    EXPECT_FLOAT_EQ(dissolve(), 0.97f);
    // The whole frame is counted once: 1.0 − 0.25.
    EXPECT_FLOAT_EQ(p().getInvincibilityTime(), 0.75f);
    EXPECT_DOUBLE_EQ(p().getHudDisplayed(), 1.75);
    // The force acts over all fifteen steps, 2 × 0.25 = 0.5, and is cleared once the frame ends.
    EXPECT_NEAR(p().getVelocity().x, 2.0f * 0.25f, 1e-6f);
    EXPECT_EQ(p().getNetForce(), Vec4());

    // Dying: one factor of the death fade a frame, and no motion.
    p().setOpening(false);
    p().setDead(true);
    get(graphics)->setDissolveAmount(0.1f);
    const Vec4 before = position(playerEntity);
    physics->step(Seconds(0.25));
    // One death factor for the whole frame, not fifteen of them.
    EXPECT_FLOAT_EQ(dissolve(), 0.1f * 1.15f);
    EXPECT_EQ(position(playerEntity), before);
}

TEST_F(PlayerPhysicsTest, HudTextureGoesToTheBatteryQuadOnlyForExactlyBattery) {
    p().displayHUD(true);  // no HUD in the level: nothing, no countdown
    EXPECT_EQ(p().getHudDisplayed(), 0.0);
    makeHud();
    // Only the exact lowercase "battery" selects the battery quad; "Battery" goes to the other
    // quad.
    p().changeHUDTexture(str("battery3.dds"), str("battery"));
    p().changeHUDTexture(str("icon.dds"), str("Battery"));
    EXPECT_EQ(get(quad2)->getTextureName(), str("battery3.dds"));
    EXPECT_EQ(get(quad1)->getTextureName(), str("icon.dds"));
}

// Requests are queued in order: open, open the door about to be gone, close, open, open. A frame
// carries them out once each and then empties the list.
TEST_F(PlayerPhysicsTest, TheStepCarriesTheDoorRequestsOutInOrderOnceEachAndEmptiesTheList) {
    Handle<Entity> doorEntity = entityAt("Door", Vec4(3, 0, 0, 1));
    add<SoundRecorder>(doorEntity, "sound");
    Handle<DoorPhysics> door = body<DoorPhysics>(doorEntity);
    Handle<DoorPhysics> gone = body<DoorPhysics>(entityAt("Gone", Vec4(-3, 0, 0, 1)));
    p().addDoor(door, true);
    p().addDoor(gone, true);
    p().addDoor(door, false);
    p().addDoor(door, true);
    p().addDoor(door, true);  // open already: nothing
    ASSERT_EQ(p().getDoorInteractList().size(), 5u);
    EXPECT_TRUE(p().getDoorInteractList()[0].open);
    EXPECT_FALSE(p().getDoorInteractList()[2].open);
    get(get(gone)->getParent())->murder();
    cremateDeadObjects();

    p().doFrame(Seconds(0.01));
    EXPECT_TRUE(p().getDoorInteractList().empty());
    // Opened, closed and opened again; the door that is gone is passed over.
    EXPECT_TRUE(get(door)->getOpen());
    EXPECT_EQ(SoundRecorder::played(), (std::vector<std::string>{"Door:DoorOpen", "Door:DoorOpen", "Door:DoorOpen"}));
    // The list was emptied by the previous frame, so this frame plays no sound.
    p().doFrame(Seconds(0.01));
    EXPECT_EQ(SoundRecorder::played().size(), 3u);

    // Adding the same body twice keeps both entries; clearShadows drops them all.
    p().addShadow(unchecked_handle_cast<PhysicsComponent>(door));
    p().addShadow(unchecked_handle_cast<PhysicsComponent>(door));
    EXPECT_EQ(p().getShadowList().size(), 2u);
    p().clearShadows();
    EXPECT_TRUE(p().getShadowList().empty());
}

// At one in a hundred, 10000 draws average about 100 hits, and the bounds of 50 and 200 leave room
// for chance.
TEST_F(PlayerPhysicsTest, HitsComeAboutOnceInAHundred) {
    int hits = 0;
    for (int i = 0; i < 10000; ++i)
        hits += p().determineHit();
    EXPECT_GT(hits, 50);
    EXPECT_LT(hits, 200);
}

// The trigger acts only when given the player's body. Then it marks the game won, starts the
// dissolve at 0.005 and turns the fade white.
TEST_F(PlayerPhysicsTest, CreditsTriggerFadesToWhiteAndEndsTheGameOnlyForThePlayer) {
    Handle<Entity> triggerEntity = entityAt("Credits", Vec4(5, 0, 0, 1));
    Handle<PhysicsComponent> trigger = body<PhysicsComponent>(triggerEntity);
    get(trigger)->hitCreditsTrigger(trigger);  // not the player's body
    EXPECT_FALSE(p().getWon());
    EXPECT_EQ(dissolve(), 0.0f);
    get(trigger)->hitCreditsTrigger(unchecked_handle_cast<PhysicsComponent>(player));
    EXPECT_TRUE(p().getWon());
    EXPECT_EQ(dissolve(), 0.005f);
    EXPECT_EQ(get(graphics)->getDissolveColor(), Vec4(1, 1, 1, 1));
    // The volume fires again in every frame that the won player stands in
    // it: the whitening under way is left alone.
    get(graphics)->setDissolveAmount(0.5f);
    get(trigger)->hitCreditsTrigger(unchecked_handle_cast<PhysicsComponent>(player));
    EXPECT_EQ(dissolve(), 0.5f);

    // Outside any level there is no picture to fade, and the game still ends.
    Handle<Entity> loose = makeOutside("Loose");
    // This component is built with no level above it and hung from an entity outside the level, so
    // no graphics manager can be found.
    Handle<PhysicsComponent> outside = construct<PhysicsComponent>(defaultAllocationCategory);
    get(outside)->setParent(up(loose));
    p().setWon(false);
    get(outside)->hitCreditsTrigger(unchecked_handle_cast<PhysicsComponent>(player));
    EXPECT_TRUE(p().getWon());
}

}  // namespace
