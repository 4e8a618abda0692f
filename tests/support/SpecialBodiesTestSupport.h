#pragma once

// A level to build bodies, doors and volumes in (see LevelTestSupport.h),
// with helpers for the entities the physics tests need: an entity with a
// transform at a position, a body of a given class, a bounding volume, and a
// way to put volumes among another volume's colliders as the broad phase
// would. Bodies are stepped directly with a frame time in seconds.

#include "reflected/SpecialBodiesTestComponents.h"
#include "support/LevelTestSupport.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/shapes/BoundingVolume.h"

namespace bodytest {

using leveltest::get;
using leveltest::str;
using leveltest::up;

class SpecialBodiesTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        leveltest::LevelTest::SetUp();
        SoundRecorder::played().clear();
    }

    // An entity under `parent` (the level by default) with a transform at
    // `position`.
    Handle<Entity> entityAt(const char* name, Vec4 position, Handle<Object> parent = Handle<Object>()) {
        Handle<Entity> e = make(name, parent);
        Handle<TransformComponent> t = add<TransformComponent>(e, "transform");
        get(t)->setPosition(position);
        return e;
    }

    // A body of class T under "physics", its transform cached.
    template <class T>
    Handle<T> body(Handle<Entity> e) {
        Handle<T> b = add<T>(e, "physics");
        get(b)->onLoadComplete();
        return b;
    }

    // A bounding volume of class T under "boundingVolume".
    template <class T = BoundingVolume>
    Handle<T> volume(Handle<Entity> e, VolumeType type) {
        Handle<T> v = add<T>(e, "boundingVolume");
        get(v)->setVolumeType(type);
        return v;
    }

    // Makes `other` one of `receiver`'s colliders of this frame.
    template <class R, class O>
    static void collide(Handle<R> receiver, Handle<O> other) {
        get(receiver)->getColliders().push_back(unchecked_handle_cast<BoundingVolume>(other));
    }

    static Vec4 position(Handle<Entity> e) {
        return get(get(e)->getComponentAs<TransformComponent>(str("transform")))->getPosition();
    }
};

}  // namespace bodytest
