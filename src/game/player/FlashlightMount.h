#pragma once

class Entity;
class PhysicsComponent;

// Makes a picked-up object the held flashlight: the object's entity moves
// below the camera (right, below and in front of it) under the name
// "flashlight", its loose body goes, its bounding volume stops taking part
// in contacts, and its light casts shadows. The map remembers the pick-up,
// so the object is not placed again when the map is loaded later.
class FlashlightMount {
public:
    // `body` is the object's loose body, `item` its entity, `camera` the
    // player's camera entity.
    static void hang(PhysicsComponent& body, Entity& item, Entity& camera);
};
