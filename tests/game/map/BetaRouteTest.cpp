// The Beta level as a player walks it: the hinged door opens at a press and
// lets the player through, the sliding door opens as the player walks up to
// it, the title names the room the player is in, the cellar's switch
// clicks and works its lamp and its third time on wakes the pulsing corner
// lamps, the creature wanders, hears the player (but not through a wall or a
// shut door), comes to them along its path (around what stands in the
// straight way) and drains their sanity while it touches them, leaning
// follows Q and C and stops short of the walls, the tutorial's prompts leave
// in time, and the way out beyond the cellar ends the game.

#include "support/BetaLevelSupport.h"

#include "ai/bt/BTComponent.h"
#include "audio/sound/SoundComponent.h"
#include "audio/sound/SoundSystem.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "core/window/WindowSystem2.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/bodies/RigidBody.h"
#include "physics/bodies/SlidingDoorPhysics.h"
#include "physics/shapes/BoundingVolume.h"
#include "physics/shapes/BoxFrame.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/input/VirtualKeys.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "render/components/LightComponent.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/ViewerComponent.h"
#include "render/text/TextComponent2.h"
#include "support/SourceTree.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace frametest;

namespace {

constexpr float quarterTurn = 1.5707963f;

class BetaRouteTest : public BetaLevelTest<ScriptedLevelTest> {
protected:
    // Stands the player at (x, 0, z) turned by `yaw` about +y (0 looks
    // along +z, a quarter turn along +x), the camera pitched down by
    // `pitch`, at rest, and runs two frames.
    void stand(float x, float z, float yaw, float pitch = 0.0f) {
        at<RigidBody>("Player/physics")->setVelocity(Vec4());
        at<TransformComponent>("Player/transform")->setPosition(Vec4(x, 0, z, 1));
        at<TransformComponent>("Player/transform")->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), yaw));
        at<TransformOffsetComponent>("Player/camera/parentFollower")
            ->setOrientationOffset(Quaternion::fromAxisAngle(Vec4(1, 0, 0, 0), pitch));
        frames(2);
    }
    // The body's roll about its own forward axis, in radians, left positive:
    // how far its sideways axis tilts up, whichever way it faces.
    float roll() {
        const Quaternion body = at<TransformComponent>("Player/transform")->getOrientation();
        return std::asin((body.generateRotation() * Vec4(1, 0, 0, 0)).y);
    }
    // Frames of 1/20 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(level, 205);
    }
    static void press(char key) { KeyDownMessage.call(int64_t(key)); }
    static void release(char key) { KeyUpMessage.call(int64_t(key)); }
    // Holds `key` for up to `count` frames, fewer once `done` says so;
    // answers whether `done` said so.
    bool holdUntil(char key, int count, const std::function<bool()>& done) {
        press(key);
        bool reached = false;
        for (int i = 0; i < count && !reached; ++i) {
            frames(1);
            reached = done();
        }
        release(key);
        return reached;
    }
    // Whether the entity's sound event is playing now.
    bool played(const char* soundPath, const char* event) {
        SoundComponent* sound = at<SoundComponent>(soundPath);
        snd::AudioLibrary* library = SoundSystem::library();
        if (!sound || !library)
            return false;
        const auto e = sound->getSoundEffects().find(str(event));
        return e != sound->getSoundEffects().end() && library->isPlaying(e->second.pEvent_);
    }
    // The player's sprint sound plays from the start wherever the sound
    // project can be read.
    bool soundsHeard() { return played("Player/sound", "Sprint"); }
    bool dying(const char* path) {
        Object* o = at<Object>(path);
        return !o || o->isDying();
    }
    std::string title() {
        TextComponent2* text = at<TextComponent2>("Title/graphics2");
        return text ? std::string(text->getText().view()) : std::string("(no title)");
    }
    // Facing the cellar's switch on the west wall at (22.05, 1.4, 9.3),
    // from 1.2 units.
    void standAtTheSwitch() { stand(23.25f, 9.3f, -quarterTurn, std::atan2(0.2f, 1.2f)); }
};

// The level with the game's own sounds heard through the loopback device,
// so that a test can listen to what the player hears.
class BetaHeardTest : public BetaRouteTest {
protected:
    void SetUp() override {
        snd::DeviceConfig device;
        device.kind = snd::DeviceKind::Loopback;
        device.channels = 2;
        device.sampleRate = kRate;
        SoundSystem::overridePlatform(device, std::string(gameTreeRoot()) + "/assets/sound/fmod/");
        BetaRouteTest::SetUp();
    }
    void TearDown() override {
        BetaRouteTest::TearDown();
        SoundSystem::clearPlatformOverride();
    }
    // The next `seconds` of the mix, stereo.
    std::vector<float> listen(double seconds) {
        std::vector<float> mix(static_cast<size_t>(seconds * kRate) * 2);
        if (snd::AudioLibrary* library = SoundSystem::library())
            library->renderLoopback(mix.data(), static_cast<int>(mix.size() / 2));
        return mix;
    }
    // The RMS of the left channel's second difference: it weighs a tone at
    // 3 kHz some seventy times more than one at 400 Hz, so the level's low
    // drones and breath hardly count.
    static double sheen(const std::vector<float>& mix) {
        double sum = 0.0;
        size_t n = 0;
        for (size_t i = 4; i < mix.size(); i += 2, ++n) {
            const double d = mix[i] - 2.0 * mix[i - 2] + mix[i - 4];
            sum += d * d;
        }
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    }
    static constexpr int kRate = 44100;
};

TEST_F(BetaRouteTest, TheHingedDoorOpensAtAPressAndLetsThePlayerThrough) {
    DoorPhysics* door = at<DoorPhysics>("beta/storeDoor/physics");
    ASSERT_NE(door, nullptr);
    // Shut, it stops the player in the doorway.
    stand(9.0f, 7.0f, quarterTurn);
    EXPECT_FALSE(holdUntil('W', 40, [&] { return feet().x > 10.5f; }));
    EXPECT_FALSE(door->getOpen());

    // E at the door swings it open, to its limit within two seconds.
    stand(9.3f, 7.0f, quarterTurn);
    EXPECT_FALSE(played("beta/storeDoor/sound", "DoorOpen"));
    press('E');
    EXPECT_TRUE(door->getOpen());
    EXPECT_EQ(played("beta/storeDoor/sound", "DoorOpen"), soundsHeard());
    frames(40);
    EXPECT_GT(std::fabs(door->getPrevAngle()), 1.4f);
    EXPECT_LE(std::fabs(door->getPrevAngle()), std::numbers::pi_v<float> / 2.0f);
    // Open, it stands across the doorway's middle, with room on either side.
    stand(9.3f, 6.3f, quarterTurn);
    EXPECT_TRUE(holdUntil('W', 60, [&] { return feet().x > 12.5f; })) << feet().x << ", " << feet().z;

    // And a second press shuts it again.
    stand(9.3f, 7.0f, quarterTurn);
    press('E');
    EXPECT_FALSE(door->getOpen());
    frames(40);
    EXPECT_LT(std::fabs(door->getPrevAngle()), 0.1f);
}

TEST_F(BetaRouteTest, DoorTriggersOpenAndCloseTheirDoorWhileThePlayerStandsInThem) {
    DoorPhysics* door = at<DoorPhysics>("beta/storeDoor/physics");
    PlayerPhysics* body = at<PlayerPhysics>("Player/physics");
    ASSERT_TRUE(door && body);
    // Under the door, as a level script lays them: one that opens it in
    // front of the doorway, one that closes it further into the room.
    const Handle<Object> doorEntity = door->getParent();
    callPythonModuleFunction(str("DoorTriggers"), str("addDoorTrigger"),
                             {Variant(doorEntity), Variant(str("opener")), Variant(8.5), Variant(7.0), Variant(true)});
    callPythonModuleFunction(
        str("DoorTriggers"), str("addDoorTrigger"),
        {Variant(doorEntity), Variant(str("closer")), Variant(7.0), Variant(-3.0), Variant(false)});
    stand(3.0f, -3.0f, quarterTurn);
    frames(5);
    EXPECT_FALSE(door->getOpen());

    // Standing in the opener: its request of one frame is carried out in
    // the next, and the door swings open to its stop; the trigger asks again
    // every frame, and only that frame's request waits.
    stand(8.5f, 7.0f, quarterTurn);
    EXPECT_TRUE(door->getOpen());
    EXPECT_EQ(body->getDoorInteractList().size(), 1u);
    frames(40);
    EXPECT_TRUE(door->getOpen());
    EXPECT_GT(std::fabs(door->getPrevAngle()), 1.4f);
    EXPECT_LE(std::fabs(door->getPrevAngle()), std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(body->getDoorInteractList().size(), 1u);

    // In the closer it swings back to its frame.
    stand(7.0f, -3.0f, quarterTurn);
    EXPECT_FALSE(door->getOpen());
    frames(40);
    EXPECT_LT(std::fabs(door->getPrevAngle()), 0.1f);

    // A request whose door is gone by the next step is passed over.
    stand(8.5f, 7.0f, quarterTurn);
    get(doorEntity)->murder();
    cremateDeadObjects();
    frames(2);
    EXPECT_TRUE(body->getDoorInteractList().empty());
}

TEST_F(BetaRouteTest, TheSlidingDoorOpensAsThePlayerWalksUpToIt) {
    SlidingDoorPhysics* door = at<SlidingDoorPhysics>("beta/cellarDoor/physics");
    TransformComponent* panel = at<TransformComponent>("beta/cellarDoor/transform");
    ASSERT_TRUE(door && panel);
    const Vec4 shut = panel->getPosition();
    stand(15.0f, 7.0f, quarterTurn);
    frames(5);
    EXPECT_FALSE(door->getOpen());  // the sensor is further on

    // Walking east into the sensor opens it; it slides its own width south
    // into the wall, and the way into the cellar is free.
    EXPECT_TRUE(holdUntil('W', 40, [&] { return door->getOpen(); }));
    EXPECT_EQ(played("beta/cellarDoor/sound", "DoorOpen"), soundsHeard());
    frames(50);
    EXPECT_FLOAT_EQ(door->getCurrentOffset(), 2.4f);
    EXPECT_NEAR(panel->getPosition().z, shut.z - 2.4f, 1e-3f);
    EXPECT_NEAR(panel->getPosition().x, shut.x, 1e-3f);
    EXPECT_TRUE(holdUntil('W', 80, [&] { return feet().x > 23.0f; })) << feet().x;
    EXPECT_EQ(title(), "Beta - the cellar");

    // Run back shut (from the cellar side, out of the sensor's reach), a
    // press on it opens it again.
    stand(23.3f, 7.0f, -quarterTurn);
    door->closeDoor(Handle<AbstractComponent>(), false);
    frames(50);
    EXPECT_FLOAT_EQ(door->getCurrentOffset(), 0.0f);
    EXPECT_FALSE(door->getOpen());
    press('E');
    EXPECT_TRUE(door->getOpen());
}

TEST_F(BetaRouteTest, TheTitleNamesTheRoomThePlayerIsIn) {
    EXPECT_EQ(title(), "Beta - the store room");
    // Wherever the player comes to stand, the title names the room their
    // feet are in, however far the last frame carried them: a frame's step
    // can be longer than a doorway is deep, so the way there may touch
    // nothing at the doorways. A doorway belongs to the room on its side of
    // its middle; across one and back, the name follows.
    const struct {
        float x, z;
        const char* room;
    } places[] = {{16.0f, 7.0f, "corridor"}, {30.0f, 3.0f, "cellar"},      {5.0f, 7.0f, "store room"},
                  {36.5f, 12.0f, "cellar"},  {-6.0f, -6.0f, "store room"}, {10.7f, 7.0f, "store room"},
                  {11.3f, 7.0f, "corridor"}, {10.7f, 7.0f, "store room"},  {20.7f, 7.0f, "corridor"},
                  {21.3f, 7.0f, "cellar"},   {20.7f, 7.0f, "corridor"},    {12.6f, 7.0f, "corridor"},
                  {22.6f, 7.0f, "cellar"},   {0.0f, 7.0f, "store room"}};
    for (const auto& place : places) {
        stand(place.x, place.z, quarterTurn);
        EXPECT_EQ(title(), std::string("Beta - the ") + place.room) << "at " << place.x << ", " << place.z;
    }
}

TEST_F(BetaRouteTest, TheCellarSwitchWorksItsLamp) {
    LightComponent* lamp = at<LightComponent>("beta/lightSwitchLight/graphics2");
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->getVisible());  // the cellar starts dark
    standAtTheSwitch();
    for (bool on : {true, false, true}) {
        press('E');
        EXPECT_EQ(lamp->getVisible(), on);
        frames(1);
    }
    // The corner lamps wait for the switch's third time on.
    EXPECT_FALSE(at<LightComponent>("beta/cellarLamp0/graphics2")->getVisible());
}

TEST_F(BetaRouteTest, TheThirdSwitchOnWakesTheCornerLampsWhichPulse) {
    LightComponent* corners[] = {at<LightComponent>("beta/cellarLamp0/graphics2"),
                                 at<LightComponent>("beta/cellarLamp1/graphics2")};
    ASSERT_TRUE(corners[0] && corners[1]);
    const float full = corners[0]->getDiffuseColor().x;
    standAtTheSwitch();
    for (int use = 0; use < 4; ++use) {  // on, off, on, off: still dark
        press('E');
        frames(10);
    }
    EXPECT_FALSE(corners[0]->getVisible());
    EXPECT_EQ(corners[0]->getDiffuseColor().x, full);  // the pulse waits, as the lamp does
    press('E');
    for (LightComponent* corner : corners)
        EXPECT_TRUE(corner->getVisible());

    // Over six seconds each fades to black and comes back to full strength.
    float least[2] = {full, full}, most[2] = {0.0f, 0.0f};
    for (int i = 0; i < 120; ++i) {
        frames(1);
        for (int c = 0; c < 2; ++c) {
            least[c] = std::min(least[c], corners[c]->getDiffuseColor().x);
            most[c] = std::max(most[c], corners[c]->getDiffuseColor().x);
        }
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(least[c], 0.05f * full) << "lamp " << c;
        EXPECT_GT(most[c], 0.95f * full) << "lamp " << c;
    }
}

TEST_F(BetaHeardTest, TheSwitchClicksEachTimeItIsUsed) {
    ASSERT_NE(SoundSystem::library(), nullptr);
    standAtTheSwitch();
    listen(0.5);  // the level's sounds under way
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        const double before = sheen(listen(0.1));
        press('E');
        frames(1);
        const double click = sheen(listen(0.1));
        EXPECT_GT(click, 10.0 * before) << click << " against " << before;
        frames(4);
        listen(0.2);  // the click is over
    }
}

TEST_F(BetaRouteTest, TheCreatureHearsThePlayerComesToThemAndDrainsTheirSanity) {
    BTComponent* mind = at<BTComponent>("beta/Creature/behaviors");
    TransformComponent* body = at<TransformComponent>("beta/Creature/transform");
    ASSERT_TRUE(mind && body);
    EXPECT_EQ(mind->getActiveBehavior().view(), "CreatureProwl");
    frames(1);
    EXPECT_EQ(played("beta/Creature/sound", "BlobIdle"), soundsHeard());
    // The player carries the flashlight (the sanity follows it only then)
    // and stands in the cellar, 5 units from the creature.
    stand(-1.5f, 2.5f, 0.0f, std::atan2(0.54f, 1.5f));
    press('E');
    ASSERT_TRUE(player()->getHasFlashlight());
    // In the dark (F) a player who stands still is neither heard nor seen
    // from 5 units.
    press('F');
    ASSERT_FALSE(player()->isFlashlightOn());
    body->setPosition(Vec4(31.0f, 0.0f, 11.0f, 1.0f));
    stand(27.0f, 7.5f, 0.0f);
    frames(10);
    EXPECT_EQ(mind->getActiveBehavior().view(), "CreatureProwl");

    // A few steps are heard; the creature comes along its path and stays
    // on the player, who stands still.
    press('W');
    frames(6);
    release('W');
    EXPECT_EQ(mind->getActiveBehavior().view(), "CreatureHunt");
    const Vec4 here = feet();
    bool touched = false;
    for (int i = 0; i < 160 && !touched; ++i) {
        frames(1);
        touched = player()->getBlobColliding();
    }
    ASSERT_TRUE(touched) << "the creature stays at " << body->getPosition().x << ", " << body->getPosition().z;
    const float before = player()->getAudioSanity();
    frames(40);  // two seconds in its touch
    EXPECT_TRUE(player()->getBlobColliding());
    EXPECT_LT(player()->getAudioSanity(), before - 6.0f);  // 4 a second in the dark
    EXPECT_LT(player()->getSanity(), 100.0f);              // the picture's distortion grows
    EXPECT_NEAR(feet().x, here.x, 0.5f);

    // Away from it, the touch ends.
    stand(0.0f, -8.0f, 0.0f);
    frames(3);
    EXPECT_FALSE(player()->getBlobColliding());
}

// The creature hears and sees the player only where nothing stands between
// them: the same player, as near, is neither heard through a wall nor
// through the shut store door, and is heard through the open one. Each
// player walks (or sprints) into what stands in front of them, and so stays
// where they are.
TEST_F(BetaRouteTest, TheCreatureSensesThePlayerOnlyWhenNothingStandsBetweenThem) {
    BTComponent* mind = at<BTComponent>("beta/Creature/behaviors");
    TransformComponent* body = at<TransformComponent>("beta/Creature/transform");
    PhysicsComponent* motion = at<PhysicsComponent>("beta/Creature/physics");
    DoorPhysics* door = at<DoorPhysics>("beta/storeDoor/physics");
    ASSERT_TRUE(mind && body && motion && door);
    const float south = std::numbers::pi_v<float>;
    struct Spot {
        float x, z;
    };
    struct Case {
        const char* what;
        Spot player;
        float facing;
        bool sprints;
        Spot creature;
        bool doorOpen;
        bool hunts;
    };
    const Case cases[] = {
        // Sprinting (heard 12 units off) in the corridor against its south
        // wall, 8 units from the creature in the cellar beyond the cellar's
        // west wall.
        {"a wall between", {19.0f, 6.3f}, south, true, {24.0f, 0.0f}, false, false},
        // Walking (heard 6 off, and seen 3.5 off in the dark) into the shut
        // store door, 3 units from the creature in the corridor.
        {"the shut door between", {10.43f, 6.4f}, quarterTurn, false, {13.5f, 6.4f}, false, false},
        {"the open door between", {10.43f, 6.4f}, quarterTurn, false, {13.5f, 6.4f}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.doorOpen) {
            stand(9.3f, 7.0f, quarterTurn);
            press('E');
            frames(40);
            ASSERT_GT(std::fabs(door->getPrevAngle()), 1.4f);
        }
        // Each case starts with the creature prowling where it is set down.
        mind->setBehavior(str("CreatureProwl"));
        body->setPosition(Vec4(c.creature.x, 0.0f, c.creature.z, 1.0f));
        motion->setVelocity(Vec4());
        stand(c.player.x, c.player.z, c.facing);
        if (c.sprints)
            KeyDownMessage.call(int64_t(VK_SHIFT));
        press('W');
        // Once it has heard or seen the player, it hunts for seconds.
        frames(10);
        const bool hunting = mind->getActiveBehavior().view() == "CreatureHunt";
        release('W');
        if (c.sprints)
            KeyUpMessage.call(int64_t(VK_SHIFT));
        EXPECT_EQ(hunting, c.hunts) << "the player at " << feet().x << ", " << feet().z << "; the creature at "
                                    << body->getPosition().x << ", " << body->getPosition().z;
    }
}

// Hunting, the creature follows the path the path search found around what
// stands in the straight way: from south of a pillar of the store room to
// a player on the pillar's far side. Going straight at the player, it would
// run into the pillar and stay there.
TEST_F(BetaRouteTest, TheHuntingCreatureGoesAroundAPillarAlongItsPath) {
    BTComponent* mind = at<BTComponent>("beta/Creature/behaviors");
    TransformComponent* body = at<TransformComponent>("beta/Creature/transform");
    PhysicsComponent* motion = at<PhysicsComponent>("beta/Creature/physics");
    ASSERT_TRUE(mind && body && motion);
    // The pillar at (5, 2) is a unit square. The player stands against its
    // north face, facing it, and walks into it; the creature, in the open
    // east of the pillar, hears that and starts the hunt.
    body->setPosition(Vec4(8.5f, 0.0f, 0.0f, 1.0f));
    motion->setVelocity(Vec4());
    stand(5.0f, 3.0f, std::numbers::pi_v<float>);
    press('W');
    for (int i = 0; i < 10 && mind->getActiveBehavior().view() != "CreatureHunt"; ++i)
        frames(1);
    ASSERT_EQ(mind->getActiveBehavior().view(), "CreatureHunt");

    // Set down south of the pillar, the player straight ahead beyond it, it
    // comes around to them (in three seconds) and touches them; one that
    // ran into the pillar would stay there until it gave the hunt up.
    body->setPosition(Vec4(5.0f, 0.0f, 0.0f, 1.0f));
    motion->setVelocity(Vec4());
    bool touched = false;
    float nearest = 100.0f;
    for (int i = 0; i < 120 && !touched; ++i) {
        frames(1);
        touched = player()->getBlobColliding();
        const Vec4 d = body->getPosition() - feet();
        nearest = std::min(nearest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    release('W');
    EXPECT_TRUE(touched) << "the creature came no nearer than " << nearest << " and stays at " << body->getPosition().x
                         << ", " << body->getPosition().z;
}

TEST_F(BetaRouteTest, QAndCLeanThePlayerWhileHeld) {
    stand(0.0f, -8.0f, 0.0f);
    for (char key : {'Q', 'C'}) {
        SCOPED_TRACE(std::string(1, key));
        const float side = key == 'Q' ? 1.0f : -1.0f;
        press(key);
        frames(20);  // a full lean takes about 0.77 s
        EXPECT_NEAR(roll(), side * 0.5235988f, 1e-3f);
        // In the open the eyes swing the whole way: 1.6 * sin(pi/6) to the
        // side (west for Q, as the player faces north), 1.6 * cos(pi/6) up.
        const Vec4 eye = at<TransformComponent>("Player/camera/transform")->getPosition();
        EXPECT_NEAR(eye.x - feet().x, -side * 0.8f, 1e-3f);
        EXPECT_NEAR(eye.y - feet().y, 1.3856406f, 1e-3f);
        release(key);
        frames(20);
        EXPECT_NEAR(roll(), 0.0f, 1e-3f);
    }
}

TEST_F(BetaRouteTest, LeaningStopsShortOfAWall) {
    TransformComponent* camera = at<TransformComponent>("Player/camera/transform");
    ViewerComponent* viewer = at<ViewerComponent>("Player/camera/viewer");
    ASSERT_TRUE(camera && viewer);
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    const float width = window ? float(window->getWidth()) : float(WindowSystem2::kFallbackWidth);
    const float height = window ? float(window->getHeight()) : float(WindowSystem2::kFallbackHeight);
    // The distance from a point to a volume's box (0 inside it).
    auto distance = [&](const char* volumePath, const Vec4& p) {
        BoundingVolume* volume = at<BoundingVolume>(volumePath);
        if (!volume || !volume->transform()) {
            ADD_FAILURE() << "no volume " << volumePath;
            return 0.0f;
        }
        const Vec4 local = shapes::BoxFrame(*volume->transform()).toLocal(Vec4(p.x, p.y, p.z, 1.0f));
        const Vec4 box = volume->getHitBox();
        const float dx = std::max(std::fabs(local.x) - box.x / 2, 0.0f);
        const float dy = std::max(std::fabs(local.y) - box.y / 2, 0.0f);
        const float dz = std::max(std::fabs(local.z) - box.z / 2, 0.0f);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // How far the eye stands off the solid, less the reach of the near
    // plane, which cuts the picture: below 0, the picture shows what lies
    // inside the solid, or behind it.
    auto clearance = [&](const char* solid) {
        const Vec4 eye = camera->getPosition();
        const std::vector<Vec4> frustum = viewer->calcFarFrustumPoints(width, height);
        float reach = 0.0f;
        for (int corner = 0; corner < 4; ++corner) {
            const Vec4 d = frustum[size_t(corner)] - eye;
            reach = std::max(reach, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
        return distance(solid, eye) - reach;
    };

    // Open, the store room's door stands across the doorway's middle.
    stand(9.3f, 7.0f, quarterTurn);
    press('E');
    frames(40);
    const struct {
        const char* where;
        float x, z, yaw;
        char key;          // the lean: Q left, C right
        const char* wall;  // the solid the lean goes towards
    } cases[] = {
        // In the doorway facing east, at either side of the open door: C
        // leans south, Q north.
        {"the doorway's south side", 11.0f, 6.3f, quarterTurn, 'C', "beta/eastWall/boundingVolume"},
        {"the doorway's north side", 11.0f, 7.7f, quarterTurn, 'Q', "beta/eastWallNorth/boundingVolume"},
        {"the open door from the south", 11.0f, 6.3f, quarterTurn, 'Q', "beta/storeDoor/boundingVolume"},
        {"the open door from the north", 11.0f, 7.7f, quarterTurn, 'C', "beta/storeDoor/boundingVolume"},
        // Facing north by the west wall, Q leans west into it.
        {"the west wall", -9.65f, 0.0f, 0.0f, 'Q', "beta/westWall/boundingVolume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        stand(c.x, c.z, c.yaw);
        const float upright = clearance(c.wall);
        press(c.key);
        float least = upright;
        for (int i = 0; i < 20; ++i) {  // past a full lean's 0.77 s
            frames(1);
            least = std::min(least, clearance(c.wall));
        }
        EXPECT_GT(least, 0.0f);
        // The lean still brings the eyes some way towards the wall.
        EXPECT_LT(least, upright - 0.05f);
        // Let go, the body comes back upright from where the wall held it,
        // in under 0.4 s.
        release(c.key);
        frames(8);
        EXPECT_NEAR(roll(), 0.0f, 1e-3f);
    }

    // A full lean in the open, then side steps into the wall with it: the
    // body rolls back as the wall comes near, and on to the full lean once
    // the player steps away again.
    SCOPED_TRACE("stepping into the west wall");
    stand(-8.0f, 0.0f, 0.0f);
    press('Q');
    frames(20);
    EXPECT_NEAR(roll(), 0.5235988f, 1e-3f);
    press('A');
    float least = clearance("beta/westWall/boundingVolume");
    for (int i = 0; i < 30; ++i) {
        frames(1);
        least = std::min(least, clearance("beta/westWall/boundingVolume"));
    }
    release('A');
    EXPECT_GT(least, 0.0f);
    EXPECT_LT(roll(), 0.4f);
    EXPECT_TRUE(holdUntil('D', 40, [&] { return roll() > 0.5235988f - 1e-3f; }))
        << "the roll stays at " << roll() << " with the eyes " << clearance("beta/westWall/boundingVolume")
        << " clear of the wall";
    release('Q');
}

TEST_F(BetaRouteTest, TutorialPromptsLeaveAfterTheirLifetime) {
    // The first battery's prompt, the keys to walk with, and the prompt
    // that waits by the door; each leaves by itself.
    player()->addBattery();
    ASSERT_NE(at<Object>("TutorialFour"), nullptr);
    EXPECT_NE(at<Object>("TutorialStep1"), nullptr);
    frames(100);  // five seconds
    EXPECT_FALSE(dying("TutorialFour"));
    frames(30);
    EXPECT_TRUE(dying("TutorialFour"));
    frames(40);  // eight seconds in all
    EXPECT_TRUE(dying("TutorialStep1"));

    stand(8.5f, 7.0f, quarterTurn);
    EXPECT_TRUE(dying("beta/doorPrompt"));  // it fired, once
    EXPECT_NE(at<Object>("TutorialStep2"), nullptr);
}

TEST_F(BetaRouteTest, TheCreatureWandersWhileItSensesNobody) {
    TransformComponent* body = at<TransformComponent>("beta/Creature/transform");
    ASSERT_TRUE(body);
    const Vec4 start = body->getPosition();
    float farthest = 0.0f;
    for (int i = 0; i < 100; ++i) {  // five seconds
        frames(1);
        const Vec4 d = body->getPosition() - start;
        farthest = std::max(farthest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    EXPECT_EQ(at<BTComponent>("beta/Creature/behaviors")->getActiveBehavior().view(), "CreatureProwl");
    EXPECT_GT(farthest, 1.0f) << "it stays at " << body->getPosition().x << ", " << body->getPosition().z;
}

TEST_F(BetaRouteTest, TheWayOutBeyondTheCellarEndsTheGame) {
    PlayerPhysics* body = at<PlayerPhysics>("Player/physics");
    GraphicsManager2* picture =
        checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2"))).lookup().get();
    ASSERT_TRUE(body && picture);
    // In the cellar, short of the way out, nothing ends.
    stand(37.0f, 7.0f, quarterTurn);
    EXPECT_FALSE(body->getWon());
    // Through the east doorway into the passage: the credits volume.
    ASSERT_TRUE(holdUntil('W', 40, [&] { return body->getWon(); }))
        << "the player stops at " << feet().x << ", " << feet().z;

    // The player stays in the volume, which goes on firing in every frame;
    // the picture whitens all the same, and once it is white the game loop
    // changes to the credits.
    const Vec4 there = feet();
    float whiteness = picture->getDissolveAmount();
    int frames = 0;
    for (; frames < 200 && level.lookup() && !level.lookup()->isDying(); ++frames) {
        GameLoop()->doFrame();
        if (!level.lookup() || level.lookup()->isDying())
            break;
        EXPECT_GE(picture->getDissolveAmount(), whiteness) << "frame " << frames;
        whiteness = picture->getDissolveAmount();
        EXPECT_EQ(picture->getDissolveColor(), Vec4(1, 1, 1, 1));
        EXPECT_NEAR(feet().x, there.x, 1e-4f) << "a won player stays where they are";
    }
    EXPECT_EQ(whiteness, 1.0f) << "fully white before the credits";
    EXPECT_GT(frames, 20) << "a fade, not a cut";
    Coordinator* now = GameLoop()->getCurrentlyActiveCoordinator().lookup().get();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getLevelName().view(), "Credits") << "after " << frames << " frames";
}

}  // namespace
