#include "physics/triggers/ForceVolumeComponent.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Random.h"
#include "physics/bodies/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this speed in x and z (and w) a body that has left the volume is let
// go.
constexpr float kReleaseSpeed = 0.1f;
constexpr float kDrawScale = 1.0f / 32768.0f;

const Vec4 idleColor(1.0f, 0.0f, 0.0f, 1.0f);
const Vec4 touchedColor(1.0f, 1.0f, 0.0f, 1.0f);
const Vec4 armedColor(0.0f, 1.0f, 0.0f, 1.0f);

// The body of a volume: the "physics" component of its entity.
Handle<PhysicsComponent> bodyOf(const BoundingVolume& volume) {
    return volume.getSiblingAs<PhysicsComponent>("physics"_s);
}

}  // namespace

ForceVolumeComponent::ForceVolumeComponent()
    : addVolumes(false),
      forceMagnitude(0.0f),
      dampingMultiplier(1.0f),
      forceDirection(),
      maxForceOffset(),
      maxAngularVelocity(),
      forceDebugColor(),
      forceOrientation(1.0f, 0.0f, 0.0f, 0.0f) {}

ForceVolumeComponent::~ForceVolumeComponent() = default;

void ForceVolumeComponent::computeForceDirection() {
    Vec4 base(1.0f, 1.0f, 1.0f, 0.0f);
    forceDirection = forceOrientation.generateRotation() * base;
    forceDirection.w = 0.0f;
    forceDirection.normalize();
}

void ForceVolumeComponent::onLoadComplete() {
    // As the receiver of a pair it tests only the player (with the light's
    // test, which answers false where there is no light above it); as the
    // other volume of a pair it is a container, which boxes reach without
    // making a contact. The type is stored directly so this table stays.
    for (int column = 0; column < NUM_VOLUMES; ++column)
        setCollisionTest(static_cast<VolumeType>(column), &BoundingVolume::neverCollide);
    setCollisionTest(BV_PLAYER, &BoundingVolume::lightToPlayer);
    volumeType = BV_CONTAINER;
    computeForceDirection();
}

void ForceVolumeComponent::capture() {
    Vec4 d = forceDirection;
    if (TransformComponent* own = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        d = own->getOrientation().generateRotation() * forceDirection;
    d.normalize();

    for (const Handle<BoundingVolume>& collider : collisions) {
        BoundingVolume* volume = collider.lookup().get();
        if (!volume)
            continue;
        const Handle<PhysicsComponent> bodyHandle = bodyOf(*volume);
        PhysicsComponent* body = bodyHandle.lookup().get();
        if (!body)
            continue;
        const Vec4& m = maxForceOffset;
        const Vec4& s = maxAngularVelocity;
        ProjectileInfo info;
        info.hBoundingVolume = collider;
        info.hBody = bodyHandle;
        info.inVolume = true;
        info.originalDamping = body->getDamping();
        const float ux = static_cast<float>(rand15()) * (m.x - -m.x) * kDrawScale + -m.x;
        const float uy = static_cast<float>(rand15()) * (m.y - -m.y) * kDrawScale + -m.y;
        const float uz = static_cast<float>(rand15()) * (m.z - -m.z) * kDrawScale + -m.z;
        info.force = Vec4((ux + d.x) * forceMagnitude, (uy + d.y) * forceMagnitude, (uz + d.z) * forceMagnitude,
                          d.w * forceMagnitude);
        const float vx = static_cast<float>(rand15()) * s.x * kDrawScale;
        const float vy = static_cast<float>(rand15()) * s.y * kDrawScale;
        const float vz = static_cast<float>(rand15()) * s.z * kDrawScale;
        info.angularVelocity = Vec4(vx, vy, vz, 0.0f);
        projectiles.push_back(info);
        body->setDamping(dampingMultiplier * body->getDamping());
    }
}

void ForceVolumeComponent::doFrame() {
    const bool touched = !collisions.empty();
    if (!addVolumes) {
        forceDebugColor = touched ? touchedColor : idleColor;
    } else if (touched) {
        forceDebugColor = armedColor;
        addVolumes = false;
        capture();
    }
    if (!projectiles.empty())
        updateProjectiles();
    BoundingVolume::doFrame();
}

void ForceVolumeComponent::updateProjectiles() {
    for (ProjectileContainerIt it = projectiles.begin(); it != projectiles.end();) {
        PhysicsComponent* body = it->hBody.lookup().get();
        BoundingVolume* volume = it->hBoundingVolume.lookup().get();
        if (!volume || !body) {
            // A body whose volume went on its own keeps living: it gets its
            // damping back rather than staying slowed for good.
            if (body)
                body->setDamping(it->originalDamping);
            it = projectiles.erase(it);
            continue;
        }
        if (!it->inVolume) {
            const Vec4 v = body->getVelocity();
            if (std::sqrt(v.x * v.x + v.z * v.z + v.w * v.w) < kReleaseSpeed) {
                body->setDamping(it->originalDamping);
                it = projectiles.erase(it);
                continue;
            }
        } else if (std::find(collisions.begin(), collisions.end(), it->hBoundingVolume) != collisions.end()) {
            body->addForce(it->force);
            // Only a rigid body has a spin to set; a point mass is pushed
            // without one.
            if (RigidBody* rigid = checked_handle_cast<RigidBody>(it->hBody).lookup().get())
                rigid->setAngularVelocity(it->angularVelocity);
        } else {
            it->inVolume = false;
        }
        ++it;
    }
}

void ForceVolumeComponent::onMurder() {
    for (const ProjectileInfo& info : projectiles)
        if (PhysicsComponent* body = info.hBody.lookup().get())
            body->setDamping(info.originalDamping);
    projectiles.clear();
    BoundingVolume::onMurder();
}

void ForceVolumeComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    BoundingVolume::applyDebugDraw(dcc);
    computeForceDirection();
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    const Handle<TransformComponent> own = getSiblingAs<TransformComponent>("transform"_s);
    const Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    collector->addVector3D(LS_VECTOR, origin, forceDirection, forceDebugColor, own);

    // The cone of possible pushes: the eight corners of the direction plus
    // or minus the largest offset, joined to the origin and to each other
    // along the box's edges.
    Vec4 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = forceDirection + Vec4(i & 1 ? maxForceOffset.x : -maxForceOffset.x,
                                           i & 2 ? maxForceOffset.y : -maxForceOffset.y,
                                           i & 4 ? maxForceOffset.z : -maxForceOffset.z, 0.0f);
    for (int i = 0; i < 8; ++i) {
        collector->addVector3D(LS_LINE, origin, corners[i], forceDebugColor, own);
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                collector->addVector3D(LS_LINE, origin + corners[i], corners[i | bit] - corners[i], forceDebugColor,
                                       own);
    }

    for (const ProjectileInfo& info : projectiles) {
        BoundingVolume* volume = info.hBoundingVolume.lookup().get();
        if (!volume || !info.hBody.lookup())
            continue;
        const Handle<TransformComponent> at = volume->getSiblingAs<TransformComponent>("transform"_s);
        if (!at.lookup())
            continue;
        Vec4 direction = info.force;
        direction.normalize();
        collector->addVector3D(LS_VECTOR, origin, direction, forceDebugColor, at);
    }
}
