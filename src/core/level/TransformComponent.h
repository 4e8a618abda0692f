#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/StateRevision.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class DebugCollectorComponent;
class MapRootEntity;

// Where an entity is: position, orientation and scale, the coordinate space
// they are expressed in, and the offset between the entity's origin and its
// model's origin. Other components reach it as their sibling "transform" and
// ask it for positions, directions and matrices built under a set of flags.
//
// Matrices act on column vectors (translation in elements 3, 7 and 11).
class TransformComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(TransformComponent)
public:
    enum CoordinateSpace : int32_t {
        MAP_SPACE = 0,  // relative to the map root that contains the object
        WORLD_SPACE = 1,
        SCREEN_SPACE = 2,
        NATIVE_SPACE = 3,
    };

    // Bit flags combined into the `flags` arguments.
    enum TransformMatrixFlags : uint32_t {
        OMIT_TRANSLATE = 1,
        OMIT_ROTATE = 2,
        OMIT_SCALE = 4,
        TRANSPOSE = 8,          // the transposed matrix, for row-vector consumers
        INVERT = 16,            // the inverse transformation
        USE_OFFSET = 32,        // apply modelOriginOffset to the position
        INTO_WORLD_SPACE = 64,  // space request bits: accepted and ignored,
        INTO_MAP_SPACE = 128,   // results are always in the native space
        SPACES_MASK = 192,
        INTO_NATIVE_SPACE = 0,  // no space change (the default)
    };

    // The pose is Tracked: copies of it kept elsewhere (a volume's
    // placement) learn from the StateRevision that it changed.
    void setPosition(Vec4 val) { position.set(val); }
    Vec4 getPosition() const { return position; }
    // position, or with USE_OFFSET position - scale * (R * modelOriginOffset);
    // with INVERT all four components negated.
    Vec4 getPositionWithFlags(unsigned flags) const;
    // Stored as given (not normalised).
    void setOrientation(Quaternion q) { orientation.set(q); }
    Quaternion getOrientation() const { return orientation; }
    void setModelOriginOffset(Vec4 off) { modelOriginOffset = off; }
    Vec4 getModelOriginOffset() const { return modelOriginOffset; }
    void setScale(Vec4 s) { scale = s; }
    Vec4 getScale() const { return scale; }
    // Nothing: a transform has no per-frame work.
    void doFrame() override;
    // Draws the red, green and blue axes at the entity's origin when the
    // global configuration's transform-axes switch is set.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // From now on setAngle works.
    void onLoadComplete() override;
    // The map that holds this transform: in map space the nearest map root
    // above it, in world space the level's map around the position. Other
    // spaces, or a world-space transform outside any level, are reported and
    // give the invalid handle.
    Handle<MapRootEntity> findMap();
    // Recomputes the native space: MAP_SPACE below a map root, WORLD_SPACE
    // otherwise. The arguments are not used.
    void onHierarchyChange(Handle<Object> reparentedObject, Handle<Object> newParent) override;
    // The facing direction: the third column of the rotation with its middle
    // component negated, w 0.
    Vec4 getDirection() const;
    // The facing direction as a rotation (with an adapting up vector).
    Quaternion getDirectionQuaternion() const;
    // The roll about the facing direction, in radians (0 to 2 pi).
    float getAngle() const;
    // Sets the roll about the facing direction, keeping the direction. Only
    // after onLoadComplete; before it nothing changes.
    void setAngle(float val);
    // orientation times the inverse of getDirectionQuaternion.
    Quaternion getAngleQuaternion() const;

    // T * R * S; with INVERT the inverse S^-1 * R^T * T(-p); with TRANSPOSE
    // the transpose of either. OMIT_* leave factors out; USE_OFFSET applies
    // to the translation; the space bits change nothing.
    Matrix4 getTransformationMatrix(unsigned flags = INTO_NATIVE_SPACE) const;
    // The view matrix of a camera at this transform: the transformation
    // matrix with INVERT toggled and OMIT_SCALE added.
    Matrix4 getCameraMatrix(unsigned flags = INTO_NATIVE_SPACE) const;
    // The matrix that takes this transform's native space into `space`
    // (world <-> map through the map's own transform, OMIT_SCALE; TRANSPOSE
    // and INVERT of `flags` apply). The identity for the same space; other
    // pairs, or a missing map or map transform, are reported and give the
    // identity.
    Matrix4 getSpaceChangeTransform(CoordinateSpace space, unsigned flags = 0);

    CoordinateSpace getNativeSpace() const { return nativeSpace; }
    bool isReady() const { return ready; }

    // "MAP_SPACE", ... or "<invalid enum value>".
    static const char* getCoordinateSpaceName(int32_t space);

protected:
    TransformComponent();
    ~TransformComponent() override;

private:
    StateRevision::Tracked<Vec4> position;
    StateRevision::Tracked<Quaternion> orientation;
    Vec4 scale;
    CoordinateSpace nativeSpace;
    bool ready;
    Vec4 modelOriginOffset;
};
