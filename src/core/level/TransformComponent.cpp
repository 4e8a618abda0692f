/*
 * Computes an entity's pose queries: positions and matrices under the TransformMatrixFlags bits,
 * the facing direction and the roll about it, and the matrix between world and map space.
 * getTransformationMatrix builds scale, rotation and translation separately and multiplies them in
 * an order chosen by TRANSPOSE and INVERT. getCameraMatrix and getSpaceChangeTransform call it
 * with altered flags, the latter on the map's own transform found through findMap. nativeSpace,
 * set by onHierarchyChange, steers both findMap and getSpaceChangeTransform.
 */
#include "core/level/TransformComponent.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"

#include <algorithm>
#include <cmath>

namespace {

// True when one of bits a and b is set but not both: TRANSPOSE alone or INVERT alone gives true,
// both or neither false.
bool exactlyOneOf(unsigned flags, unsigned a, unsigned b) {
    return ((flags & a) != 0) != ((flags & b) != 0);
}

}  // namespace

// Identity pose: the position is a point (w 1), the quaternion stores its scalar part first, and
// the scale's w is 0; a zero model origin offset leaves USE_OFFSET without effect.
TransformComponent::TransformComponent()
    : position(Vec4(0.0f, 0.0f, 0.0f, 1.0f)),
      orientation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f)),
      scale(1.0f, 1.0f, 1.0f, 0.0f),
      // Placed in a tree or not, a transform that has not been told its
      // parent yet is taken to stand in the world.
      nativeSpace(WORLD_SPACE),
      ready(false),
      modelOriginOffset(0.0f, 0.0f, 0.0f, 0.0f) {}

TransformComponent::~TransformComponent() = default;

Vec4 TransformComponent::getPositionWithFlags(unsigned flags) const {
    Vec4 p = position.get();
    // The offset is turned by the orientation and scaled before it is subtracted, so it is
    // expressed in the entity's local frame.
    if (flags & USE_OFFSET)
        p = position.get() - scale * (orientation.get().generateRotation() * modelOriginOffset);
    // INVERT also flips w, from 1 to -1 for a stored point; translate reads only x, y and z, so
    // the matrix is unaffected.
    if (flags & INVERT)
        p = -p;
    return p;
}

Matrix4 TransformComponent::getTransformationMatrix(unsigned flags) const {
    // Inverting or transposing T*R*S each reverses the product to S*R*T, and doing both restores
    // the forward order; R^-1 equals R^T, so the rotation is transposed exactly when the order is
    // reversed.
    const bool inverseOrder = exactlyOneOf(flags, TRANSPOSE, INVERT);

    Matrix4 s;
    if (!(flags & OMIT_SCALE)) {
        if (flags & INVERT)
            s.scale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
        else
            s.scale(scale.x, scale.y, scale.z);
    }

    Matrix4 rot;
    if (!(flags & OMIT_ROTATE)) {
        rot = orientation.get().generateRotation();
        if (inverseOrder)
            rot = rot.transpose();
    }

    Matrix4 t;
    if (!(flags & OMIT_TRANSLATE)) {
        // The space bits are masked off; INVERT negates the position here, giving T(-p), the
        // inverse translation.
        t.translate(getPositionWithFlags(flags & ~static_cast<unsigned>(SPACES_MASK)));
        if (flags & TRANSPOSE)
            t = t.transpose();
    }

    return inverseOrder ? s * rot * t : t * rot * s;
}

Matrix4 TransformComponent::getCameraMatrix(unsigned flags) const {
    // Because INVERT is toggled, a caller that passes INVERT gets the camera's own placement
    // rather than its view matrix.
    return getTransformationMatrix((flags ^ INVERT) | OMIT_SCALE);
}

void TransformComponent::doFrame() {}

void TransformComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugDrawTransformAxesEnabled())
        return;
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    const Vec4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    const Handle<TransformComponent> self = getTypedHandle();
    collector->addVector3D(LS_VECTOR, origin, Vec4(1, 0, 0, 0), Vec4(1, 0, 0, 1), self, OMIT_SCALE);
    collector->addVector3D(LS_VECTOR, origin, Vec4(0, 1, 0, 0), Vec4(0, 1, 0, 1), self, OMIT_SCALE);
    collector->addVector3D(LS_VECTOR, origin, Vec4(0, 0, 1, 0), Vec4(0, 0, 1, 1), self, OMIT_SCALE);
}

void TransformComponent::onLoadComplete() {
    ready = true;
}

Handle<MapRootEntity> TransformComponent::findMap() {
    switch (nativeSpace) {
        case MAP_SPACE:
            return getAncestorOfType<MapRootEntity>();
        case WORLD_SPACE: {
            Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
            KV_CHECK_ERROR(level, Handle<MapRootEntity>(),
                           "Unable to look up map for a world-space transform outside any level (%s)", getName());
            return level->findMap(position.get());
        }
        default:
            KV_ERROR(formatText("Unable to look up map for transforms with native space %s",
                                getCoordinateSpaceName(nativeSpace)));
            return Handle<MapRootEntity>();
    }
}

void TransformComponent::onHierarchyChange(Handle<Object>, Handle<Object>) {
    // Recomputed on every reparenting; until the first call, the constructor's WORLD_SPACE stands.
    nativeSpace = getAncestorOfType<MapRootEntity>().lookup() ? MAP_SPACE : WORLD_SPACE;
}

Vec4 TransformComponent::getDirection() const {
    const Matrix4 r = orientation.get().generateRotation();
    // With the identity orientation, the third column is (0, 0, 1), so the direction is (0, 0, 1,
    // 0).
    return Vec4(r[0][2], -r[1][2], r[2][2], 0.0f);
}

Quaternion TransformComponent::getDirectionQuaternion() const {
    return Quaternion::fromDirectionWithAdaptingUpVector(getDirection());
}

Quaternion TransformComponent::getAngleQuaternion() const {
    return orientation.get() * getDirectionQuaternion().inverse();
}

float TransformComponent::getAngle() const {
    Quaternion q = getAngleQuaternion();
    // Normalised first so that r is the cosine of half the angle: r = 0.7071 gives 2 *
    // acos(0.7071), about pi/2.
    q.normalize();
    // Rounding can push the scalar part just past 1, where acos has no value.
    return 2.0f * std::acos(std::clamp(q.r, -1.0f, 1.0f));
}

void TransformComponent::setAngle(float val) {
    if (!ready)
        return;
    const Quaternion d = getDirectionQuaternion();
    // A turn of val about the axis of the fourth component, applied after the direction rotation:
    // val = pi gives about (0, 0, 0, 1).
    const Quaternion z(std::cos(val / 2.0f), 0.0f, 0.0f, std::sin(val / 2.0f));
    Quaternion q = d * z;
    q.normalize();
    setOrientation(q);
}

Matrix4 TransformComponent::getSpaceChangeTransform(CoordinateSpace space, unsigned flags) {
    if (space == nativeSpace)
        return Matrix4();

    const bool worldToMap = nativeSpace == WORLD_SPACE && space == MAP_SPACE;
    const bool mapToWorld = nativeSpace == MAP_SPACE && space == WORLD_SPACE;
    KV_CHECK_ERROR(worldToMap || mapToWorld, Matrix4(), "Unsupported space change: %s -> %s",
                   getCoordinateSpaceName(nativeSpace), getCoordinateSpaceName(space));

    MapRootEntity* map = findMap().lookup().get();
    TransformComponent* mapTransform =
        map ? map->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    KV_CHECK_ERROR(mapTransform, Matrix4(), "No map transform for the space change of %s: %s -> %s", getName(),
                   getCoordinateSpaceName(nativeSpace), getCoordinateSpaceName(space));

    // Only TRANSPOSE and INVERT carry over. The map's forward matrix takes map coordinates into
    // the world, so world-to-map toggles INVERT: asking for INVERT on a world-space transform
    // yields the forward matrix.
    const unsigned f = (flags & (TRANSPOSE | INVERT)) | OMIT_SCALE;
    return mapTransform->getTransformationMatrix(worldToMap ? (f ^ INVERT) : f);
}

const char* TransformComponent::getCoordinateSpaceName(int32_t space) {
    switch (space) {
        case MAP_SPACE:
            return "MAP_SPACE";
        case WORLD_SPACE:
            return "WORLD_SPACE";
        case SCREEN_SPACE:
            return "SCREEN_SPACE";
        case NATIVE_SPACE:
            return "NATIVE_SPACE";
        default:
            return "<invalid enum value>";
    }
}
