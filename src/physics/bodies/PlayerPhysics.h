#pragma once

#include "core/math/Matrix4.h"
#include "core/object/Handle.h"
#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

// The player's body. It never turns from torques (its inverse inertia is zero
// but for the last element) and keeps the shadow bodies that the physics step
// hands it each frame (the shadows of the latest step only).
class PlayerPhysics : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(PlayerPhysics)
public:
    void addShadow(Handle<PhysicsComponent> shadow) { shadowList.push_back(shadow); }
    const std::vector<Handle<PhysicsComponent>>& getShadowList() const { return shadowList; }
    void clearShadows() { shadowList.clear(); }
    Matrix4 getInverseInertia() const override;
    Matrix4 getInverseInertiaWorld() const override;

protected:
    PlayerPhysics();
    ~PlayerPhysics() override;

    std::vector<Handle<PhysicsComponent>> shadowList;
};
