#include "physics/shapes/PairTests.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "physics/contacts/RigidCollision.h"
#include "physics/shapes/BoundingVolume.h"
#include "physics/shapes/BoxFrame.h"
#include "physics/shapes/LightExposure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shapes {

namespace {

// Both sides of a pair with their placements (their transforms' poses, kept
// in the volumes): what every test starts from. False when either entity has
// no transform; such a pair never touches.
struct ShapePair {
    ShapePair(BoundingVolume& first, BoundingVolume& second)
        : a(first), b(second), pa(first.placement()), pb(second.placement()) {}
    explicit operator bool() const { return pa.placed && pb.placed; }
    BoxFrame frameA() const { return BoxFrame(pa.position, pa.orientation); }
    BoxFrame frameB() const { return BoxFrame(pb.position, pb.orientation); }

    BoundingVolume& a;
    BoundingVolume& b;
    const VolumePlacement& pa;
    const VolumePlacement& pb;
};

// acc += a * s, in place.
inline void addScaled(Vec4& acc, const Vec4& a, float s) {
    acc.x += a.x * s;
    acc.y += a.y * s;
    acc.z += a.z * s;
    acc.w += a.w * s;
}

// point against the box of `frame` and full extents hitBox: false when
// outside; otherwise depth = the distance from point to the box's surface
// point nearest to nonCollidingPoint.
inline bool pointInFrame(const BoxFrame& frame, const Vec4& hitBox, const Vec4& point, const Vec4& nonCollidingPoint,
                         float& depth) {
    const Vec4 v = point - frame.p;
    Vec4 inner = frame.p;
    for (int k = 0; k < 3; ++k) {
        const float e = hitBox.v[k] * 0.5f;
        const Vec4 axis = frame.axis(k);
        addScaled(inner, axis, clampf(axis.dot(v), -e, e));
    }
    if ((inner - frame.p).magnitudeSquared() + 0.0001f < v.magnitudeSquared())
        return false;
    const Vec4 u = nonCollidingPoint - frame.p;
    Vec4 surface = frame.p;
    for (int k = 0; k < 3; ++k) {
        const float e = hitBox.v[k] * 0.5f;
        const Vec4 axis = frame.axis(k);
        addScaled(surface, axis, clampf(axis.dot(u), -e, e));
    }
    depth = std::sqrt((surface - point).magnitudeSquared());
    return true;
}

// Corner (i, j, k) of a box, each sign -1 or +1, is bit 4 i' + 2 j' + k' of a
// corner mask, where a primed sign is 1 for + and 0 for -.
constexpr unsigned kAllCorners = 0xFFu;

// Fills the contact of two boxes: the depth-weighted mean of the corners of
// the box of `frame` (half extents half) that lie inside the box of `own`
// (full extents ownBox), the normal facing away from toCenter. Only the
// corners in `corners` are tested: the caller leaves out those it knows lie
// outside.
void fillCornerContact(RigidCollision& contact, const BoxFrame& own, const Vec4& ownBox, const BoxFrame& frame,
                       const Vec4& half, const Vec4& toCenter, const Vec4& axis, float depth, float scale,
                       unsigned corners) {
    contact.penetration = depth;
    Vec4 n = toCenter.dot(axis) > 0.0f ? -axis : axis;
    const Vec4 offset = n * scale;
    Vec4 sum;
    float total = 0.0f;
    unsigned bit = 1u;
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            for (int k = -1; k <= 1; k += 2, bit <<= 1) {
                if (!(corners & bit))
                    continue;
                const Vec4 local(i * half.x, j * half.y, k * half.z, 1.0f);
                const Vec4 corner = frame.toWorld(local);
                float d = 0.0f;
                if (pointInFrame(own, ownBox, corner, corner - offset, d)) {
                    sum.x += local.x * d;
                    sum.y += local.y * d;
                    sum.z += local.z * d;
                    sum.w += d;
                    total += d;
                }
            }
    n.normalize();
    contact.contactNormal = n;
    if (total > 0.0f) {
        contact.contactPos = frame.toWorld(sum / total);
    } else {
        // No corner counts (the boxes cross edge to edge): the midpoint of
        // the two centres stands for the contact point.
        Vec4 mid = (own.p + frame.p) * 0.5f;
        mid.w = 1.0f;
        contact.contactPos = mid;
    }
}

}  // namespace

// ---- spheres ------------------------------------------------------------------

bool sphereToSphere(BoundingVolume& sphere, BoundingVolume& other, CollisionList& contacts) {
    const ShapePair pair(sphere, other);
    if (!pair)
        return false;
    const Vec4 d = pair.pa.position - pair.pb.position;
    const float distanceSq = d.magnitudeSquared();
    const float myRadius = sphere.getHitBox().x * 0.5f;
    const float reach = myRadius + other.getHitBox().x * 0.5f;
    if (!(distanceSq < reach * reach))
        return false;
    if (RigidCollision* contact = sphere.addContact(other, contacts)) {
        contact->penetration = std::sqrt(reach * reach) - std::sqrt(distanceSq);
        Vec4 n = d;
        n.normalize();
        contact->contactNormal = n;
        Vec4 point = pair.pa.position - n * myRadius;
        point.w = 1.0f;
        contact->contactPos = point;
    }
    return true;
}

bool sphereToBox(BoundingVolume& sphere, BoundingVolume& box, CollisionList& contacts) {
    const ShapePair pair(sphere, box);
    if (!pair)
        return false;
    const BoxFrame frame = pair.frameB();
    const Vec4 c = frame.toLocal(pair.pa.position);
    const Vec4 size = box.getHitBox();
    const float diameter = sphere.getHitBox().x;
    if (std::fabs(c.x) - diameter > size.x || std::fabs(c.y) - diameter > size.y || std::fabs(c.z) - diameter > size.z)
        return false;
    const Vec4 p(clampf(c.x, -size.x * 0.5f, size.x * 0.5f), clampf(c.y, -size.y * 0.5f, size.y * 0.5f),
                 clampf(c.z, -size.z * 0.5f, size.z * 0.5f), c.w);
    const Vec4 delta(c.x - p.x, c.y - p.y, c.z - p.z, 0.0f);
    const float distanceSq = delta.magnitudeSquared();
    if (!(distanceSq <= diameter * diameter * 0.25f))
        return false;
    if (RigidCollision* contact = sphere.addContact(box, contacts)) {
        contact->penetration = diameter * 0.5f - std::sqrt(distanceSq);
        Vec4 n = delta;
        n.normalize();
        contact->contactNormal = frame.toWorld(n);
        contact->contactPos = frame.toWorld(p);
    }
    return true;
}

// ---- segments -----------------------------------------------------------------

RayCollision sphereSegmentHit(const BoundingVolume& sphere, const Vec4& pos, const Vec4& direction) {
    RayCollision result;
    const TransformComponent* mine = sphere.transform();
    if (!mine)
        return result;
    const float radius = sphere.getHitBox().x;
    const Vec4 centre = mine->getPosition();
    const Vec4 m = pos - centre;
    const float a = direction.dot(direction);
    const float b = 2.0f * direction.dot(m);
    const float c = m.dot(m) - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return result;
    const float root = std::sqrt(disc);
    float t = (-b - root) / (2.0f * a);
    if (t < 0.0f)
        t = (root - b) / (2.0f * a);
    if (!(t >= 0.0f && t <= 1.0f))
        return result;
    result.collided = true;
    result.point = pos + direction * t;
    result.normal = result.point - centre;
    result.t = t;
    return result;
}

bool sphereToSegment(BoundingVolume& sphere, BoundingVolume& bullet, CollisionList&) {
    const ShapePair pair(sphere, bullet);
    if (!pair)
        return false;
    Vec4 p0, p1;
    bulletSegment(pair.pb.position, pair.pb.orientation, bullet.getHitBox(), p0, p1);
    return sphereSegmentHit(sphere, p0, p1 - p0).collided;
}

RayCollision boxSegmentHit(const BoundingVolume& box, const Vec4& pos, const Vec4& direction) {
    RayCollision result;
    const TransformComponent* mine = box.transform();
    if (!mine)
        return result;
    const Vec4 hitBox = box.getHitBox();
    const BoxFrame frame(*mine);
    const Vec4 p = frame.toLocal(pos);
    const Vec4 d = frame.toLocal(direction);
    float tmin = 0.0f, tmax = 1.0f;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        const float e = hitBox.v[i] * 0.5f;
        if (std::fabs(d.v[i]) < 0.0001f && (p.v[i] < -e || p.v[i] > e))
            return result;
        const float inverse = 1.0f / d.v[i];
        float t1 = (-e - p.v[i]) * inverse;
        float t2 = (e - p.v[i]) * inverse;
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
        }
        if (t2 < tmax)
            tmax = t2;
        if (tmin > tmax)
            return result;
    }
    result.collided = true;
    result.point = p + d * tmin;
    if (axis >= 0)
        result.normal.v[axis] = result.point.v[axis] < 0.0f ? -1.0f : 1.0f;
    result.t = tmin;
    return result;
}

bool boxToSegment(BoundingVolume& box, BoundingVolume& bullet, CollisionList&) {
    const ShapePair pair(box, bullet);
    if (!pair)
        return false;
    Vec4 p0, p1;
    bulletSegment(pair.pb.position, pair.pb.orientation, bullet.getHitBox(), p0, p1);
    if (boxSegmentHit(box, p0, p1 - p0).collided) {
        if (Object* entity = box.getParent().lookup().get())
            entity->murder();
        return true;
    }
    // The separating-axis form, all in the box's frame.
    const BoxFrame frame = pair.frameA();
    const Vec4 a = frame.toLocal(p0);
    const Vec4 b = frame.toLocal(p1);
    const Vec4 h = (b - a) * 0.5f;
    const Vec4 m = (a + b) * 0.5f;
    const Vec4 e = box.getHitBox() * 0.5f;
    const float hx = std::fabs(h.x), hy = std::fabs(h.y), hz = std::fabs(h.z);
    if (std::fabs(m.x) > e.x + hx || std::fabs(m.y) > e.y + hy || std::fabs(m.z) > e.z + hz)
        return false;
    if (std::fabs(m.z * h.y - m.y * h.z) > e.z * hy + e.y * hz + 0.0001f)
        return false;
    if (std::fabs(m.x * h.z - h.x * m.z) > hx * e.z + e.x * hz + 0.0001f)
        return false;
    if (std::fabs(h.x * m.y - m.x * h.y) > hx * e.y + e.x * hy + 0.0001f)
        return false;
    return true;
}

Vec4 closestPointOnSegment(const BoundingVolume& bullet, const Vec4& point) {
    const TransformComponent* mine = bullet.transform();
    if (!mine || !bullet.body())
        return point;
    Vec4 a, b;
    bulletSegment(*mine, bullet.getHitBox(), a, b);
    const Vec4 ab = b - a;
    if (ab.magnitudeSquared() == 0.0f)
        return a;
    const float t = clampf((point - a).dot(ab) / ab.magnitudeSquared(), 0.0f, 1.0f);
    return a + ab * t;
}

// ---- the light and the player ---------------------------------------------------

bool lightToPlayer(BoundingVolume& dummy, BoundingVolume& player, CollisionList&) {
    // The light is the "graphics2" component of the entity above the dummy's.
    Object* dummyEntity = dummy.getParent().lookup().get();
    Object* lightEntity = dummyEntity ? dummyEntity->getParent().lookup().get() : nullptr;
    Object* lightObject = lightEntity ? lightEntity->getChild("graphics2"_s).lookup().get() : nullptr;
    const LightExposureSource* light = dynamic_cast<const LightExposureSource*>(lightObject);
    if (!light || !light->isLightVisible())
        return false;
    // The light shines from its own place: a spot's dummy sits half its
    // reach down the cone, so the light's transform is the one measured
    // from (the dummy's only when the light's entity has none).
    const TransformComponent* lightTransform = nullptr;
    if (const Entity* lamp = dynamic_cast<const Entity*>(lightEntity))
        lightTransform = lamp->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    if (!lightTransform)
        lightTransform = dummy.transform();
    const TransformComponent* playerTransform = player.transform();
    Object* playerObject = player.getSibling("player"_s).lookup().get();
    LightExposureReceiver* receiver = dynamic_cast<LightExposureReceiver*>(playerObject);
    if (!lightTransform || !playerTransform || !receiver)
        return false;
    const Vec4 d = playerTransform->getPosition() - lightTransform->getPosition();
    const float distanceSq = d.magnitudeSquared();
    if (light->isSpotLight()) {
        // Inside the cone when the angle between the light's forward axis
        // and the way to the player is within the outer angle, at any
        // distance: the offset's projection is compared with the cosine
        // scaled by the offset's length. The light's own place counts as lit.
        const Vec4 forward = lightTransform->getOrientation().generateRotation() * Vec4(0.0f, 0.0f, 1.0f, 0.0f);
        if (forward.dot(d) < std::cos(light->getSpotOuterAngle()) * std::sqrt(d.dot(d)))
            return false;
    }
    const float end = light->getLightFalloffEnd();
    const float begin = light->getLightFalloffBegin();
    if (end * end < distanceSq)
        return false;
    const float x = clampf((std::sqrt(distanceSq) - begin) / (end - begin), 0.0f, 1.0f);
    const float falloff = 1.0f - x * x * (3.0f - 2.0f * x);
    receiver->addLightSanityInfluence(falloff * falloff);
    return true;
}

// ---- boxes ----------------------------------------------------------------------

float projectedHalfExtent(const Vec4& hit, const Vec4& axis, const Vec4& col0, const Vec4& col1, const Vec4& col2) {
    return std::fabs(axis.dot(col0)) * hit.x * 0.5f + std::fabs(axis.dot(col1)) * hit.y * 0.5f +
           std::fabs(axis.dot(col2)) * hit.z * 0.5f;
}

float penetrationOnAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, const Vec4* axes) {
    return projectedHalfExtent(hit, axis, axes[0], axes[1], axes[2]) +
           projectedHalfExtent(oHit, axis, axes[3], axes[4], axes[5]) - std::fabs(toCenter.dot(axis));
}

bool tryAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, unsigned index,
             float& smallestDepth, int& bestAxis, const Vec4* axes) {
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
        return true;
    const float pen = penetrationOnAxis(hit, oHit, axis, toCenter, axes);
    if (pen < 0.0f)
        return false;
    if (smallestDepth < 0.0f || pen < smallestDepth) {
        smallestDepth = pen;
        bestAxis = static_cast<int>(index);
    }
    return true;
}

namespace {

// The corners of the box `frame` (base fb of the axes, half extents half)
// that may lie inside the box `own` (base ob, full extents ownBox), judged in
// own's frame from the products of the axes: a corner inside own lies within
// own's half extent on each of own's axes. Every corner when either box's
// axes are not orthonormal (an orientation that is not a unit quaternion) or
// own has a negative extent, where that reasoning does not hold.
// pointInFrame counts points within about 0.01 of the box (its tolerance is
// 0.0001 on squared lengths, plus rounding that grows with the distance), so
// the margin keeps every corner it could count.
unsigned cornersInside(const float (&g)[6][6], int ob, const Vec4& ownBox, int fb, const Vec4& half,
                       const float (&centre)[3], const Vec4& centreOffset) {
    float skew = 0.0f;
    for (int base = 0; base <= 3; base += 3)
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
                skew = std::max(skew, std::fabs(g[base + k][base + l] - (k == l ? 1.0f : 0.0f)));
    if (skew > 0.001f || !(ownBox.x >= 0.0f && ownBox.y >= 0.0f && ownBox.z >= 0.0f))
        return kAllCorners;
    const float spread = std::fabs(centreOffset.x) + std::fabs(centreOffset.y) + std::fabs(centreOffset.z) +
                         std::fabs(half.x) + std::fabs(half.y) + std::fabs(half.z) + ownBox.x + ownBox.y + ownBox.z;
    const float margin = 0.02f + 0.01f * spread;
    // The signs of corner m's half axes, in the mask's bit order.
    static constexpr float kSign[3][8] = {
        {-1, -1, -1, -1, 1, 1, 1, 1}, {-1, -1, 1, 1, -1, -1, 1, 1}, {-1, 1, -1, 1, -1, 1, -1, 1}};
    unsigned outside = 0;
    for (int k = 0; k < 3; ++k) {
        // The frame's centre and half axes along own's axis k.
        const float limit = ownBox.v[k] * 0.5f + margin;
        const float x = half.x * g[fb][ob + k], y = half.y * g[fb + 1][ob + k], z = half.z * g[fb + 2][ob + k];
        for (int m = 0; m < 8; ++m) {
            const float along = centre[k] + kSign[0][m] * x + kSign[1][m] * y + kSign[2][m] * z;
            outside |= static_cast<unsigned>(std::fabs(along) > limit) << m;
        }
    }
    return kAllCorners & ~outside;
}

}  // namespace

bool boxToBox(BoundingVolume& box, BoundingVolume& other, CollisionList& contacts) {
    const ShapePair pair(box, other);
    if (!pair)
        return false;
    const Vec4 hitBox = box.getHitBox(), otherBox = other.getHitBox();
    const BoxFrame a = pair.frameA();
    const BoxFrame b = pair.frameB();
    const Vec4 axes[6] = {a.axis(0), a.axis(1), a.axis(2), b.axis(0), b.axis(1), b.axis(2)};
    const Vec4 toCentre = b.p - a.p;
    // The separating-axis steps of tryAxis, with each product of two axes
    // taken once (g is symmetric): the same sums in the same order, so the
    // same depths.
    const float extent[6] = {hitBox.x, hitBox.y, hitBox.z, otherBox.x, otherBox.y, otherBox.z};
    float g[6][6];
    float centreOn[6];
    float smallest = -1.0f;
    int best = -1;
    for (int i = 0; i < 6; ++i) {
        for (int k = i; k < 6; ++k)
            g[i][k] = g[k][i] = axes[i].dot(axes[k]);
        centreOn[i] = toCentre.dot(axes[i]);
        const Vec4& axis = axes[i];
        if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
            continue;
        const float own = std::fabs(g[i][0]) * extent[0] * 0.5f + std::fabs(g[i][1]) * extent[1] * 0.5f +
                          std::fabs(g[i][2]) * extent[2] * 0.5f;
        const float theirs = std::fabs(g[i][3]) * extent[3] * 0.5f + std::fabs(g[i][4]) * extent[4] * 0.5f +
                             std::fabs(g[i][5]) * extent[5] * 0.5f;
        const float pen = own + theirs - std::fabs(centreOn[i]);
        if (pen < 0.0f)
            return false;
        if (smallest < 0.0f || pen < smallest) {
            smallest = pen;
            best = i;
        }
    }
    if (best < 0)
        return false;
    const Vec4& n = axes[best];
    const float u = b.toWorld(otherBox).dot(n);
    const float v = a.toWorld(hitBox).dot(n);
    const int component = best % 3;
    // The contact goes to the side that reaches further along the axis,
    // filled with the frames made above.
    if (u > v) {
        if (RigidCollision* contact = other.addContact(box, contacts)) {
            const Vec4 half = hitBox * 0.5f;
            const float centre[3] = {-centreOn[3], -centreOn[4], -centreOn[5]};
            const unsigned corners = cornersInside(g, 3, otherBox, 0, half, centre, toCentre);
            fillCornerContact(*contact, b, otherBox, a, half, -toCentre, n, smallest, otherBox.v[component], corners);
        }
    } else if (RigidCollision* contact = box.addContact(other, contacts)) {
        const Vec4 half = otherBox * 0.5f;
        const float centre[3] = {centreOn[0], centreOn[1], centreOn[2]};
        const unsigned corners = cornersInside(g, 0, hitBox, 3, half, centre, toCentre);
        fillCornerContact(*contact, a, hitBox, b, half, toCentre, n, smallest, hitBox.v[component], corners);
    }
    return true;
}

void boxCornerContact(BoundingVolume& own, BoundingVolume& other, const Vec4& toCenter, CollisionList& contacts,
                      const Vec4& axis, float depth, float scale) {
    const ShapePair pair(own, other);
    if (!pair)
        return;
    if (RigidCollision* contact = own.addContact(other, contacts))
        fillCornerContact(*contact, pair.frameA(), own.getHitBox(), pair.frameB(), other.getHitBox() * 0.5f, toCenter,
                          axis, depth, scale, kAllCorners);
}

bool containerToBox(BoundingVolume& container, BoundingVolume& box, CollisionList& contacts) {
    const size_t before = contacts.size();
    if (!boxToBox(container, box, contacts))
        return false;
    // The overlap counts; the contact it made (if any) is not resolved.
    if (contacts.size() > before) {
        Collision::destroy(contacts.back());
        contacts.pop_back();
    }
    return true;
}

bool boxContainsPoint(const BoundingVolume& box, const Vec4& point, const Vec4& nonCollidingPoint, float& depth) {
    const TransformComponent* mine = box.transform();
    if (!mine)
        return false;
    return pointInFrame(BoxFrame(*mine), box.getHitBox(), point, nonCollidingPoint, depth);
}

float boxPointDistance(const BoundingVolume& box, const Vec4& point) {
    const TransformComponent* mine = box.transform();
    if (!mine)
        return std::numeric_limits<float>::infinity();
    const Vec4 local = BoxFrame(*mine).toLocal(Vec4(point.x, point.y, point.z, 1.0f));
    const Vec4 hit = box.getHitBox();
    const float dx = std::max(std::fabs(local.x) - hit.x / 2.0f, 0.0f);
    const float dy = std::max(std::fabs(local.y) - hit.y / 2.0f, 0.0f);
    const float dz = std::max(std::fabs(local.z) - hit.z / 2.0f, 0.0f);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec4 edgeContactPoint(const Vec4& pointOne, const Vec4& axisOne, float sizeOne, const Vec4& pointTwo,
                      const Vec4& axisTwo, float sizeTwo) {
    const float a = axisOne.magnitudeSquared();
    const float b = axisTwo.magnitudeSquared();
    const float c = axisOne.dot(axisTwo);
    const Vec4 s = pointOne - pointTwo;
    const float d1 = axisOne.dot(s);
    const float d2 = axisTwo.dot(s);
    const float denom = a * b - c * c;
    if (std::fabs(denom) < 0.0001f)
        return pointOne;
    const float mua = (c * d2 - b * d1) / denom;
    const float mub = (a * d2 - c * d1) / denom;
    if (mua > sizeOne || mua < -sizeOne || mub > sizeTwo || mub < -sizeTwo)
        return pointOne;
    return (pointOne + axisOne * mua) * 0.5f + (pointTwo + axisTwo * mub) * 0.5f;
}

}  // namespace shapes
