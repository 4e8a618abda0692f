/*
 * Tests what a bounding volume does as a trigger target. It queues door open and close requests on
 * the player's PlayerPhysics. It closes, pulses or moves the members of an ObjectGroupComponent
 * group, and runs the light-switch sequence with its counter and light. It calls a bound trigger
 * function on interaction, logging its failure. The last test covers a body's trigger calls when
 * the entity has no trigger, or has the body itself in that slot. SetUp gives the player a box
 * volume, a PlayerPhysics body and a plain "player" component at z −3, and builds a switch with a
 * box volume at the origin.
 */
#include "support/SpecialBodiesTestSupport.h"

#include "ai/actions/ActFollowPlayer.h"
#include "ai/bt/BTComponent.h"
#include "core/level/MapRootEntity.h"
#include "core/level/ObjectGroupComponent.h"
#include "game/events/InteractCounterComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PlayerPhysics.h"
#include "render/components/LightComponent.h"

#include <cmath>

using namespace bodytest;

namespace {

class TriggerTargetsTest : public SpecialBodiesTest {
protected:
    void SetUp() override {
        SpecialBodiesTest::SetUp();
        playerEntity = entityAt("Player", Vec4(0, 0, -3, 1));
        volume(playerEntity, BV_BOX);
        player = body<PlayerPhysics>(playerEntity);
        playerComponent = add<PlainComponent>(playerEntity, "player");
        switchEntity = entityAt("Switch", Vec4(0, 0, 0, 1));
        switchVolume = volume(switchEntity, BV_BOX);
    }

    // A member of `group`: an entity with a group component.
    Handle<Entity> member(const char* name, ObjectGroupComponent::Group group, Handle<Object> parent = {}) {
        Handle<Entity> e = entityAt(name, Vec4(0, 0, 0, 1), parent);
        get(add<ObjectGroupComponent>(e, "objectGroup"))->setGroup(group);
        return e;
    }

    // The door and spawner calls take the player as a plain physics component, so this casts the
    // PlayerPhysics handle.
    Handle<PhysicsComponent> playerBody() { return unchecked_handle_cast<PhysicsComponent>(player); }

    Handle<Entity> playerEntity;
    Handle<PlayerPhysics> player;
    Handle<PlainComponent> playerComponent;
    Handle<Entity> switchEntity;
    Handle<BoundingVolume> switchVolume;
};

TEST_F(TriggerTargetsTest, DoorTriggersQueueRequestsWithThePlayersBody) {
    Handle<Entity> doorEntity = entityAt("Door", Vec4(0, 0, 0, 1));
    Handle<DoorPhysics> door = body<DoorPhysics>(doorEntity);
    // The trigger entity is a child of the door, whose "physics" body is the hinged door these
    // calls reach.
    Handle<Entity> doorTrigger = entityAt("DoorTrigger", Vec4(0, 0, 0, 1), up(doorEntity));
    Handle<BoundingVolume> v = volume(doorTrigger, BV_BOX);
    // Five opens and one close leave six entries; repeated requests are neither merged nor
    // dropped.
    for (int frame = 0; frame < 5; ++frame)
        get(v)->openParentDoor(playerBody(), doorTrigger);
    get(v)->closeParentDoor(playerBody(), doorTrigger);
    const auto& list = get(player)->getDoorInteractList();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front().door, door);
    EXPECT_TRUE(list.front().open);
    EXPECT_FALSE(list.back().open);

    // Not the player's body, or a parent whose "physics" is no hinged door:
    // nothing is queued.
    Handle<Entity> crate = entityAt("Crate", Vec4(0, 0, 0, 1));
    body<PhysicsComponent>(crate);
    Handle<BoundingVolume> crateTrigger = volume(entityAt("CrateTrigger", Vec4(0, 0, 0, 1), up(crate)), BV_BOX);
    get(crateTrigger)->openParentDoor(playerBody(), Handle<Entity>());
    get(v)->openParentDoor(unchecked_handle_cast<PhysicsComponent>(door), doorTrigger);
    EXPECT_EQ(list.size(), 6u);
}

TEST_F(TriggerTargetsTest, SlamDoorsClosesTheHingedDoorsOfTheGroupOnly) {
    std::vector<Handle<DoorPhysics>> doors;
    for (const char* name : {"DoorA", "DoorB"}) {
        // Both doors start open, with a previous angle of 1 and a sound recorder, so each slam can
        // be checked and heard.
        Handle<Entity> e = member(name, ObjectGroupComponent::SLAMMING_DOOR_0);
        add<SoundRecorder>(e, "sound");
        doors.push_back(body<DoorPhysics>(e));
        get(doors.back())->setOpen(true);
        get(doors.back())->setPrevAngle(1.0f);
    }
    // A group member with a non-door body and one with no body are skipped without failing.
    body<PhysicsComponent>(member("NotADoor", ObjectGroupComponent::SLAMMING_DOOR_0));
    member("NoBody", ObjectGroupComponent::SLAMMING_DOOR_0);
    Handle<DoorPhysics> other = body<DoorPhysics>(member("Elsewhere", ObjectGroupComponent::WALL));
    get(other)->setOpen(true);

    get(switchVolume)->slamDoors(ObjectGroupComponent::SLAMMING_DOOR_0, player);
    for (const Handle<DoorPhysics>& d : doors) {
        EXPECT_FALSE(get(d)->getOpen());
        // Both slammed doors get the same y spin.
        EXPECT_FLOAT_EQ(get(d)->getAngularVelocity().y, 1.5315264f);
    }
    EXPECT_TRUE(get(other)->getOpen());
    // One sound per slammed door; the skipped members and the WALL door make none.
    EXPECT_EQ(SoundRecorder::played().size(), 2u);
    // An empty group, or a player that is gone, breaks nothing.
    get(switchVolume)->slamDoors(ObjectGroupComponent::CEILING, Handle<PlayerPhysics>());
}

TEST_F(TriggerTargetsTest, PulseLightsAndFollowPlayerReachTheirGroupsComponents) {
    // Only the lamp has a light in "graphics2". Dark has no such component, and NotALight holds a
    // counter there; neither stops the pulse.
    Handle<LightComponent> lamp = add<LightComponent>(member("Lamp", ObjectGroupComponent::PULSING_LIGHT), "graphics2");
    member("Dark", ObjectGroupComponent::PULSING_LIGHT);
    add<InteractCounterComponent>(member("NotALight", ObjectGroupComponent::PULSING_LIGHT), "graphics2");
    get(switchVolume)->pulseLights(ObjectGroupComponent::PULSING_LIGHT, false);
    EXPECT_FALSE(get(lamp)->getVisible());
    get(switchVolume)->pulseLights(ObjectGroupComponent::PULSING_LIGHT, true);
    EXPECT_TRUE(get(lamp)->getVisible());
    get(switchVolume)->pulseLights(ObjectGroupComponent::FLOOR, false);  // no members
    EXPECT_TRUE(get(lamp)->getVisible());

    // A creature behind the player (who faces +z) steps to its offset in the
    // player's frame; a behaviour tree in the group is no follower.
    Handle<Entity> stalker = member("Stalker", ObjectGroupComponent::PLAYER_FOLLOW);
    get(volume(stalker, BV_BOX))->setHitBox(Vec4(1, 2, 1, 0));
    get(get(stalker)->getComponentAs<TransformComponent>(str("transform")))->setPosition(Vec4(0, 0, -10, 1));
    Handle<ActFollowPlayer> follower = add<ActFollowPlayer>(stalker, "behaviors");
    get(follower)->setPositionOffset(Vec4(0, 0, 2, 0));
    // A behaviour tree in the "behaviors" slot is not a follower and is left as it is.
    add<BTComponent>(member("Tree", ObjectGroupComponent::PLAYER_FOLLOW), "behaviors");
    get(switchVolume)->followPlayer(ObjectGroupComponent::PLAYER_FOLLOW);
    EXPECT_EQ(position(stalker), Vec4(0, 1, -1, 1));
}

TEST_F(TriggerTargetsTest, TheLightSwitchPulsesTheLightsOnTheThirdTimeItTurnsOn) {
    Handle<MapRootEntity> map = make<MapRootEntity>("Map");
    Handle<Entity> sw = entityAt("Switch2", Vec4(0, 0, 0, 1), up(map));
    Handle<BoundingVolume> v = volume(sw, BV_BOX);
    // The classes the game puts there: a light, a counter, a pulsing light.
    Handle<InteractCounterComponent> counter = add<InteractCounterComponent>(sw, "interactCounter");
    // The light is found by the name "lightSwitchLight" under the same map root as the switch; the
    // counter sits on the switch.
    Handle<LightComponent> light = add<LightComponent>(entityAt("lightSwitchLight", Vec4(), up(map)), "graphics2");
    Handle<LightComponent> lamp = add<LightComponent>(member("Lamp", ObjectGroupComponent::PULSING_LIGHT), "graphics2");
    get(lamp)->setVisible(false);
    TransformComponent* t = get(get(sw)->getComponentAs<TransformComponent>(str("transform")));
    const Quaternion start(0.7f, 0.1f, 0.7f, 0.1f);
    t->setOrientation(start);

    struct Expect {
        bool light;
        int32_t count;
        bool pulsed;
    };
    // Calls alternate the light off and on; the count rises on each turn-on, and the third turn-on
    // shows the pulsing lamp.
    const Expect expected[] = {{false, 0, false}, {true, 1, false},  {false, 1, false},
                               {true, 2, false},  {false, 2, false}, {true, 3, true}};
    int i = 0;
    for (const Expect& e : expected) {
        get(v)->lightSwitchInteract();
        EXPECT_EQ(get(light)->getVisible(), e.light) << i;
        EXPECT_EQ(get(counter)->getCount(), e.count) << i;
        EXPECT_EQ(get(lamp)->getVisible(), e.pulsed) << i;
        // After every second call the orientation matches the start up to sign, so the absolute
        // dot product is 1; after every first call it differs.
        if (i % 2 == 1) {  // two half turns: back where it was, up to sign
            const Quaternion q = t->getOrientation();
            EXPECT_NEAR(std::fabs(q.r * start.r + q.i * start.i + q.j * start.j + q.k * start.k), 1.0f, 1e-6);
        } else {
            EXPECT_NE(t->getOrientation(), start);
        }
        ++i;
    }
    // A switch without its light or counter turns and does nothing else.
    get(switchVolume)->lightSwitchInteract();
}

TEST_F(TriggerTargetsTest, InteractionRunsTheVolumesFunctionAndItsErrorsStopThere) {
    Handle<EventProbe> probe = add<EventProbe>(make("Script"), "dummy");
    get(switchVolume)->setTriggerFunc(get(probe)->bind(str("interact")));
    get(switchVolume)->interactWithPlayer(unchecked_handle_cast<AbstractComponent>(playerComponent));
    ASSERT_EQ(get(probe)->calls.size(), 1u);
    // The probe records "playerComponentId:switchEntityId", which shows the order of the arguments
    // passed.
    EXPECT_EQ(get(probe)->calls[0],
              std::to_string(playerComponent.getId()) + ":" + std::to_string(switchEntity.getId()));
    get(probe)->failing = true;
    leveltest::LogCapture log;
    get(switchVolume)->interactWithPlayer(unchecked_handle_cast<AbstractComponent>(playerComponent));
    // A failing function still counts as called; the failure is logged.
    EXPECT_EQ(get(probe)->calls.size(), 2u);
    EXPECT_TRUE(log.contains("interaction script failed"));
    get(switchVolume)->setTriggerFunc(ReflectorPtr());
    get(switchVolume)->interactWithPlayer(unchecked_handle_cast<AbstractComponent>(playerComponent));
    // With the function unbound, interaction calls nothing.
    EXPECT_EQ(get(probe)->calls.size(), 2u);
}

TEST_F(TriggerTargetsTest, BodyTargetsPassOverATriggerOfAnotherClass) {
    Handle<Entity> e = entityAt("Spawner", Vec4(0, 0, 0, 1));
    Handle<PhysicsComponent> b = body<PhysicsComponent>(e);
    // No trigger at all, then a body standing where the trigger should be
    // (its own playSound must not be reached again).
    get(b)->useObjectSpawner(playerBody());
    get(b)->playSound(playerBody());
    get(e)->addComponent(str("trigger"), unchecked_handle_cast<AbstractComponent>(b));
    get(b)->useObjectSpawner(playerBody());
    get(b)->playSound(playerBody());
    get(b)->openParentDoor(playerBody(), e);
    get(b)->closeParentDoor(playerBody(), e);
    get(b)->splashCredits();
    // None of the body's calls, with no trigger or with itself as "trigger", queued a door
    // request.
    EXPECT_TRUE(get(player)->getDoorInteractList().empty());
}

}  // namespace
