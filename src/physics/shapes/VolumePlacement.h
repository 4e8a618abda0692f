#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/StateRevision.h"

#include <cstdint>

class BoundingVolume;
class PhysicsComponent;
class TransformComponent;

// What the pair tests read of a volume's entity, kept in the volume beside
// its shape, so that a pair reads its two volumes and nothing else.
//
// What it caches: the transform's position and orientation, the body's
// restitution, whether the entity has either, and the volume's own handle
// (which a contact records).
//
// When it stops being current: whenever the StateRevision moves. It then
// always equals what the volume's transform and body would answer now: the
// values it copies are StateRevision::Tracked (a pose or restitution write
// anywhere moves the counter), and a transform or body that appears or dies
// moves it through the object table.
//
// Who must tell it: nobody by hand. A value added here must be Tracked where
// it is stored (VolumePlacementTest walks every reflected setter of the
// transform and the body and fails when one leaves the placement stale).
//
// What shows that it pays: BM_NarrowPhase (bench/physics/NarrowPhaseBench.cpp)
// times the pair tests with the check that both placements are current.
class VolumePlacement {
public:
    // Whether the values are those of the revision showing now.
    bool current() const noexcept { return revision == StateRevision::current(); }
    // Reads the values from the transform and the body (either may be
    // null) and records the revision they were read at.
    void read(const Handle<BoundingVolume>& volume, const TransformComponent* transform, const PhysicsComponent* body);

private:
    uint64_t revision = 0;  // never current: read on first use

public:
    float restitution = 0.0f;  // the body's; 0 without one
    bool placed = false;       // the entity has a transform
    bool solid = false;        // the entity has a body
    Vec4 position;
    Quaternion orientation;
    // The volume's own handle, which a contact records: beside the rest, so
    // that making one reads nothing else of the volume.
    Handle<BoundingVolume> self;
};
