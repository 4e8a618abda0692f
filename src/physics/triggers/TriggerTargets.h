#pragma once

#include "core/level/ObjectGroupComponent.h"
#include "core/object/Handle.h"

class AbstractComponent;
class BoundingVolume;
class Entity;
class PhysicsComponent;
class PlayerPhysics;

// The ready-made targets that level scripts bind to trigger and interaction
// volumes, or call themselves: what bodies and volumes do when the player
// touches them (start a spawner, play a trigger's sound, reach the credits),
// and what a volume does to its door, to object groups and to a light
// switch. The bodies' and volumes' reflected members of the same names hand
// their receiver to these.
//
// Every partner is looked up and checked for its class before it is used: a
// missing partner, or one of another class, is passed over.
class TriggerTargets {
public:
    // ---- targets of a body (the receiver), fired with the body that touched
    // ---- the volume (the player's)

    // The receiver's "trigger" component, when it is an object spawner,
    // spawns its object for `phys`.
    static void useObjectSpawner(PhysicsComponent& self, Handle<PhysicsComponent> phys);
    // The receiver's "trigger" component, when it is a sound trigger, plays
    // its sound for `phys`.
    static void playSound(PhysicsComponent& self, Handle<PhysicsComponent> phys);
    // When `phys` is the player's body: the level's picture starts dissolving
    // into white (0.005, colour (1, 1, 1, 1)) when the level has a graphics
    // manager, and the player has won (its body stops moving). A player who
    // has won already is left alone, so that the whitening runs its course.
    static void hitCreditsTrigger(PhysicsComponent& self, Handle<PhysicsComponent> phys);

    // ---- targets of a bounding volume (the receiver)

    // Runs the volume's function with the player's component and the
    // volume's own entity; the result is discarded, a script error reported.
    static void interactWithPlayer(BoundingVolume& self, Handle<AbstractComponent> player);
    // Asks the player's body (`phys`) to open or close the door whose entity
    // is the parent of the volume's entity (its hinged door under
    // "physics"). `hEntity` is not used.
    static void requestParentDoor(BoundingVolume& self, Handle<PhysicsComponent> phys, bool open);
    // Closes the hinged door of every member of the group.
    static void slamDoors(BoundingVolume& self, ObjectGroupComponent::Group groupType, Handle<PlayerPhysics> player);
    // Shows (or hides) the graphics component of every member of the group.
    static void pulseLights(BoundingVolume& self, ObjectGroupComponent::Group groupType, bool pulse);
    // Lets the follow-the-player component ("behaviors") of every member of
    // the group move its creature.
    static void followPlayer(BoundingVolume& self, ObjectGroupComponent::Group groupType);
    // Turns the switch half a turn about its local z axis and toggles the
    // map's "lightSwitchLight"; every third time the light goes on, the
    // pulsing lights come on.
    static void lightSwitchInteract(BoundingVolume& self);

private:
    TriggerTargets() = delete;
};
