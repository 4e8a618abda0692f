#pragma once

// A level on the deterministic time source (68 ticks of 4096 a second per
// frame) and helpers that make entities with a transform, a body and a
// bounding volume. Everything is murdered and cremated after each test.

#include "support/FrameTestSupport.h"

#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/RigidBody.h"
#include "physics/contacts/RigidCollision.h"
#include "physics/shapes/BoundingVolume.h"

namespace physicstest {

using frametest::get;
using frametest::str;
using frametest::up;

// Frame time of one frame on the deterministic source.
inline constexpr double kFrame = 68.0 / 4096.0;

class PhysicsTest : public frametest::FrameTest {
protected:
    void SetUp() override {
        frametest::FrameTest::SetUp();
        level = newLevel("PhysicsLevel");
    }

    void TearDown() override {
        for (Collision* c : contacts)
            Collision::destroy(c);
        contacts.clear();
        frametest::FrameTest::TearDown();
    }

    struct Thing {
        Handle<Entity> entity;
        Handle<TransformComponent> transform;
        Handle<PhysicsComponent> body;
        Handle<BoundingVolume> volume;

        TransformComponent* t() const { return get(transform); }
        PhysicsComponent* b() const { return get(body); }
        BoundingVolume* v() const { return get(volume); }
        RigidBody* rigid() const { return checked_handle_cast<RigidBody>(body).lookup().get(); }
    };

    // An entity at pos with a transform, a body of class B (none when B is
    // void) and a volume of the given type and size (none for type -1).
    template <class B = RigidBody>
    Thing thing(const char* name, Vec4 pos, int type = BV_BOX, Vec4 hitBox = Vec4(1, 1, 1, 0),
                Quaternion orientation = Quaternion()) {
        Thing th;
        th.entity = newEntity(up(level), name);
        Entity* e = get(th.entity);
        th.transform = e->addComponent<TransformComponent>(str("transform"));
        pos.w = 1.0f;
        th.t()->setPosition(pos);
        th.t()->setOrientation(orientation);
        if constexpr (!std::is_void_v<B>) {
            th.body = unchecked_handle_cast<PhysicsComponent>(e->addComponent<B>(str("physics")));
            th.b()->onLoadComplete();
        }
        if (type >= 0) {
            th.volume = e->addComponent<BoundingVolume>(str("boundingVolume"));
            th.v()->setVolumeType(static_cast<VolumeType>(type));
            th.v()->setHitBox(hitBox);
        }
        return th;
    }

    PhysicsManager* physics() {
        return checked_handle_cast<PhysicsManager>(get(level)->getManager(str("physics"))).lookup().get();
    }

    Handle<Coordinator> level;
    CollisionList contacts;
};

}  // namespace physicstest
