#pragma once

#include "core/math/Vector.h"
#include "physics/contacts/Collision.h"
#include "physics/shapes/RayCollision.h"

class BoundingVolume;

// The pair tests of the collision table, as free functions of the two
// volumes: whether the shapes touch and, when both entities have bodies and
// the shapes are solid, one contact (a RigidCollision) appended to the list.
// A volume's shape is its hitBox placed by its entity's "transform" (scale
// left out); a pair whose entities lack a transform never touches. The
// volume's collision table reaches these through its members of the same
// names, which resolve the other volume's handle first; the mirrored members
// (boxToSphere, lineSegmentToSphere, lineSegmentToBox, playerToLight) call
// the same function with the sides swapped, so each pair of shapes has one
// piece of code.
//
// A new pair of shapes: a function here of the same form, a member of the
// volume that hands its receiver to it, and the member in the table's rows.
namespace shapes {

// Spheres of diameter hitBox.x touch when their centres are closer than the
// sum of their radii. The contact's normal points from other to sphere.
bool sphereToSphere(BoundingVolume& sphere, BoundingVolume& other, CollisionList& contacts);
// The sphere against the oriented box (full extents hitBox), through the
// box's point nearest to the centre (touching counts). The contact's normal
// points from the box to the sphere.
bool sphereToBox(BoundingVolume& sphere, BoundingVolume& box, CollisionList& contacts);
// Two oriented boxes by the separating axes of their faces (edge axes are
// not tried). The contact is made on the side whose box reaches further
// along the axis of least penetration, from the corners of the other box
// that lie inside it.
bool boxToBox(BoundingVolume& box, BoundingVolume& other, CollisionList& contacts);
// boxToBox whose overlap counts but whose contact is taken back.
bool containerToBox(BoundingVolume& container, BoundingVolume& box, CollisionList& contacts);
// The bullet's segment (see BoundingVolume) against a sphere of radius
// hitBox.x; no contact.
bool sphereToSegment(BoundingVolume& sphere, BoundingVolume& bullet, CollisionList& contacts);
// The bullet's segment against the oriented box; no contact. A segment that
// reaches the box destroys the box's entity.
bool boxToSegment(BoundingVolume& box, BoundingVolume& bullet, CollisionList& contacts);
// The light's exposure of the player, added to the player's sanity
// influence (see LightExposure.h); no contact.
bool lightToPlayer(BoundingVolume& light, BoundingVolume& player, CollisionList& contacts);

// ---- the steps and queries the tests are built from

// The segment pos + t * direction, 0 <= t <= 1, against the sphere of
// radius hitBox.x: point and normal (point - centre, not normalised) in
// world space. Not collided without a transform.
RayCollision sphereSegmentHit(const BoundingVolume& sphere, const Vec4& pos, const Vec4& direction);
// The same segment against the oriented box (slab method); point and normal
// come back in the box's local space. A segment starting inside hits at t 0
// with a zero normal.
RayCollision boxSegmentHit(const BoundingVolume& box, const Vec4& pos, const Vec4& direction);
// Whether point lies in the oriented box (tolerance 0.0001 on squared
// lengths), and then depth = the distance from point to the box's surface
// point nearest to nonCollidingPoint. False without a transform.
bool boxContainsPoint(const BoundingVolume& box, const Vec4& point, const Vec4& nonCollidingPoint, float& depth);
// The distance from point to the oriented box (0 inside it); infinite
// without a transform.
float boxPointDistance(const BoundingVolume& box, const Vec4& point);
// The contact of two overlapping boxes along axis with the given depth,
// made on own's side (own first): the depth-weighted mean of the corners of
// other inside own, the normal facing away from toCenter (own to other).
void boxCornerContact(BoundingVolume& own, BoundingVolume& other, const Vec4& toCenter, CollisionList& contacts,
                      const Vec4& axis, float depth, float scale);
// The half extent hit projected on axis, for a box of axes col0..col2.
float projectedHalfExtent(const Vec4& hit, const Vec4& axis, const Vec4& col0, const Vec4& col1, const Vec4& col2);
// The overlap of two boxes on axis; axes holds both boxes' three axes.
float penetrationOnAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, const Vec4* axes);
// One separating-axis step: false when axis separates the boxes; otherwise
// keeps the smallest penetration and its axis index. A zero axis passes.
bool tryAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, unsigned index,
             float& smallestDepth, int& bestAxis, const Vec4* axes);
// Where two box edges (point, direction, length bound) meet: the midpoint of
// their closest points, or pointOne when they run parallel or the closest
// points lie beyond a bound.
Vec4 edgeContactPoint(const Vec4& pointOne, const Vec4& axisOne, float sizeOne, const Vec4& pointTwo,
                      const Vec4& axisTwo, float sizeTwo);
// The point of the bullet's segment nearest to point; point itself when the
// bullet's entity has no transform or no body.
Vec4 closestPointOnSegment(const BoundingVolume& bullet, const Vec4& point);

}  // namespace shapes
