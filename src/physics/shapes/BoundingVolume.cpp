#include "physics/shapes/BoundingVolume.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/contacts/RigidCollision.h"
#include "physics/shapes/LightExposure.h"
#include "physics/triggers/TriggerTargets.h"
#include "reflection/runtime/IReflectedThing.h"

#include <algorithm>
#include <cmath>

namespace {

// A box's frame: rotation R (columns are the local axes in world space) and
// its position. The frame is rigid, so its inverse is R^T about the position.
struct Frame {
    Matrix4 R;
    Vec4 p;

    explicit Frame(const TransformComponent& t) : R(t.getOrientation().generateRotation()), p(t.getPosition()) {}

    Vec4 axis(int k) const { return Vec4(R[0][k], R[1][k], R[2][k], 0.0f); }
    // F * v: rotated, plus the position scaled by v.w.
    Vec4 toWorld(const Vec4& v) const {
        return Vec4(R[0][0] * v.x + R[0][1] * v.y + R[0][2] * v.z + p.x * v.w,
                    R[1][0] * v.x + R[1][1] * v.y + R[1][2] * v.z + p.y * v.w,
                    R[2][0] * v.x + R[2][1] * v.y + R[2][2] * v.z + p.z * v.w, v.w);
    }
    // F^-1 * v.
    Vec4 toLocal(const Vec4& v) const {
        const float dx = v.x - p.x * v.w, dy = v.y - p.y * v.w, dz = v.z - p.z * v.w;
        return Vec4(R[0][0] * dx + R[1][0] * dy + R[2][0] * dz, R[0][1] * dx + R[1][1] * dy + R[2][1] * dz,
                    R[0][2] * dx + R[1][2] * dy + R[2][2] * dz, v.w);
    }
};

inline float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The bullet's segment: length hitBox.z along its local z axis, centred on
// its position. Every segment test uses this one placement.
void bulletSegment(const TransformComponent& t, const Vec4& hitBox, Vec4& p0, Vec4& p1) {
    const Vec4 half = t.getOrientation().generateRotation() * Vec4(0.0f, 0.0f, hitBox.z * 0.5f, 0.0f);
    p0 = t.getPosition() - half;
    p1 = t.getPosition() + half;
}

// acc += a * s, in place (the pair tests run it per corner and axis, where a
// call per vector operation would cost more than the arithmetic).
inline void addScaled(Vec4& acc, const Vec4& a, float s) {
    acc.x += a.x * s;
    acc.y += a.y * s;
    acc.z += a.z * s;
    acc.w += a.w * s;
}

// point against the box of `frame` and half extents e: false when outside;
// otherwise depth = the distance from point to the box's surface point
// nearest to nonCollidingPoint.
bool pointInBox(const Frame& frame, const Vec4& hitBox, const Vec4& point, const Vec4& nonCollidingPoint,
                float& depth) {
    // The point of the box nearest to frame.p + offset.
    const auto nearestInBox = [&](const Vec4& offset) {
        Vec4 nearest = frame.p;
        for (int k = 0; k < 3; ++k) {
            const float e = hitBox.v[k] * 0.5f;
            const Vec4 axis = frame.axis(k);
            addScaled(nearest, axis, clampf(axis.dot(offset), -e, e));
        }
        return nearest;
    };
    const Vec4 v = point - frame.p;
    if ((nearestInBox(v) - frame.p).magnitudeSquared() + 0.0001f < v.magnitudeSquared())
        return false;
    depth = std::sqrt((nearestInBox(nonCollidingPoint - frame.p) - point).magnitudeSquared());
    return true;
}

// Fills the contact of two boxes: the depth-weighted mean of the corners of
// the box of `frame` (half extents half) that lie inside the box of `own`
// (full extents ownBox), the normal facing away from toCenter.
void fillCornerContact(RigidCollision& contact, const Frame& own, const Vec4& ownBox, const Frame& frame,
                       const Vec4& half, const Vec4& toCenter, const Vec4& axis, float depth, float scale) {
    contact.penetration = depth;
    Vec4 n = toCenter.dot(axis) > 0.0f ? -axis : axis;
    const Vec4 offset = n * scale;
    Vec4 sum;
    float total = 0.0f;
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            for (int k = -1; k <= 1; k += 2) {
                const Vec4 local(i * half.x, j * half.y, k * half.z, 1.0f);
                const Vec4 corner = frame.toWorld(local);
                float d = 0.0f;
                if (pointInBox(own, ownBox, corner, corner - offset, d)) {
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

const String& transformKey() {
    static const String key = "transform"_s;
    return key;
}
const String& physicsKey() {
    static const String key = "physics"_s;
    return key;
}

}  // namespace

BoundingVolume::BoundingVolume()
    : hitBox(),
      previousPosition(),
      previousOrientation(),
      previousMin(),
      previousMax(),
      previousMap(),
      collisions(),
      volumeType(BV_NONE),
      collisionTable{},
      trigger(false),
      interact(false),
      triggerFunc(),
      lastRequest(getNextRequestHandle()),
      isPartitioningDummy(false) {
    for (DetectCollision& entry : collisionTable)
        entry = &BoundingVolume::neverCollide;
    setVolumeType(BV_NONE);
}

BoundingVolume::~BoundingVolume() = default;

void BoundingVolume::onLoadComplete() {}

void BoundingVolume::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    IDebugDrawCollector* draw = IDebugDrawCollector::resolve(dcc);
    const Handle<TransformComponent> transform = getSiblingAs<TransformComponent>("transform"_s);
    if (!config || !config->getDebugDrawHitBoxes() || !draw || !transform.lookup())
        return;
    const Vec4 color = isPartitioningDummy ? Vec4(0.5f, 0.0f, 0.5f, 0.5f) : Vec4(0.5f, 0.0f, 1.0f, 1.0f);
    const Vec4 half = hitBox * 0.5f;
    // Corner i has +half on the axes whose bit is set in i (x 1, y 2, z 4);
    // an edge joins two corners that differ in one bit.
    auto corner = [&half](int i) {
        return Vec4(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z, 1.0f);
    };
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                draw->addLine3D(LS_LINE, corner(i), corner(i | bit), color, transform, TransformComponent::OMIT_SCALE);
}

void BoundingVolume::doFrame() {
    TransformComponent* t = transform();
    if (!t) {
        collisions.clear();
        return;
    }
    static const String gridPath = ".MapData_partitioningGrid/partitioning"_s;
    const Handle<MapRootEntity> map = t->findMap();
    PartitioningGrid* grid = nullptr;
    if (MapRootEntity* root = map.lookup().get())
        grid = checked_handle_cast<PartitioningGrid>(root->getDescendantByPath(gridPath)).lookup().get();
    Vec4 p = t->getPosition();
    p.y = 0.0f;
    const Quaternion q = t->getOrientation();
    const Handle<PartitioningGrid> gridHandle = grid ? grid->getTypedHandle() : Handle<PartitioningGrid>();
    if (map != previousMap || gridHandle != registeredGrid) {
        // A new map (or its grid came or went): out of the old grid's cells,
        // into the new one's.
        withdrawFromGrid();
        if (grid) {
            grid->addVolume(getTypedHandle());
            registeredGrid = gridHandle;
        }
    } else if (grid && (p != previousPosition || q != previousOrientation)) {
        grid->moveVolume(getTypedHandle(), previousPosition, previousOrientation, volumeType == BV_WALL);
    }
    previousPosition = p;
    previousOrientation = q;
    previousMap = map;
    collisions.clear();
}

void BoundingVolume::withdrawFromGrid() {
    if (PartitioningGrid* old = registeredGrid.lookup().get()) {
        old->removeVolume(previousMin, previousMax, getTypedHandle(), false);
        old->removeVolume(previousMin, previousMax, getTypedHandle(), true);
    }
    registeredGrid = Handle<PartitioningGrid>();
}

void BoundingVolume::onMurder() {
    withdrawFromGrid();
    SimpleComponent::onMurder();
}

bool BoundingVolume::colliding(Handle<BoundingVolume> otherHandle, CollisionList& list) {
    if (alreadyCollided(otherHandle))
        return false;
    BoundingVolume* other = otherHandle.lookup().get();
    if (!other)
        return false;
    const size_t before = list.size();
    if (!(this->*getCollisionTest(other->volumeType))(otherHandle, list))
        return false;
    addCollider(otherHandle);
    other->addCollider(getTypedHandle());
    if (volumeType != BV_PLAYER && other->volumeType != BV_PLAYER)
        return true;
    if (trigger)
        fireTrigger(*other, list, before);
    if (other->trigger)
        other->fireTrigger(*this, list, before);
    return true;
}

void BoundingVolume::fireTrigger(BoundingVolume& other, CollisionList& list, size_t before) {
    PhysicsComponent* mine = body();
    PhysicsComponent* theirs = other.body();
    if (mine && theirs) {
        if (other.volumeType == BV_PLAYER)
            addCollider(other.getTypedHandle());
        // Take back the contact of this pair, and only one that this test
        // appended: a test that makes no contact (the light tests) must not
        // cost another pair its contact.
        if (list.size() > before) {
            Collision* last = list.back();
            const Handle<BoundingVolume> me = getTypedHandle(), them = other.getTypedHandle();
            if ((last->volumes[0] == me && last->volumes[1] == them) ||
                (last->volumes[0] == them && last->volumes[1] == me)) {
                Collision::destroy(last);
                list.pop_back();
            }
        }
    }
    if (triggerFunc) {
        const Handle<PhysicsComponent> otherBody = theirs ? theirs->getTypedHandle() : Handle<PhysicsComponent>();
        // A failing script is reported by the call itself; the collision
        // stands.
        triggerFunc->call(otherBody, getParent());
    }
}

// Ids are never reused, so a kept handle that still resolves is the same
// object, of the class it was checked for.
TransformComponent* BoundingVolume::transform() const {
    if (TransformComponent* t = transformFound.lookupNoCheck().get())
        return t;
    transformFound = getSiblingAs<TransformComponent>(transformKey());
    return transformFound.lookupNoCheck().get();
}

PhysicsComponent* BoundingVolume::body() const {
    if (PhysicsComponent* b = bodyFound.lookupNoCheck().get())
        return b;
    bodyFound = getSiblingAs<PhysicsComponent>(physicsKey());
    return bodyFound.lookupNoCheck().get();
}

void BoundingVolume::setVolumeType(VolumeType t) {
    const uint32_t row = static_cast<uint32_t>(t);
    if (row >= NUM_VOLUMES) {
        // Other volumes index their tables with this type: a value outside
        // the table would pick no test at all.
        KV_LOG(Logger_::I_WARNING, formatText("%s: volume type %d refused; the type stays %d.", getName(),
                                              static_cast<int>(t), static_cast<int>(volumeType)));
        return;
    }
    volumeType = t;
    if (t == BV_PARTICLE)
        return;
    using B = BoundingVolume;
    constexpr DetectCollision no = &B::neverCollide;
    static const DetectCollision rows[NUM_VOLUMES][NUM_VOLUMES] = {
        // BV_SPHERE
        {&B::sphereToSphere, &B::sphereToBox, no, &B::sphereToBox, &B::sphereToBox, &B::sphereToBox, no,
         &B::sphereToLineSegment, no, no, no},
        // BV_BOX
        {&B::boxToSphere, &B::boxToBox, no, &B::boxToBox, &B::boxToBox, &B::boxToBox, no, &B::boxToLineSegment, no,
         &B::containerToBox, no},
        // BV_NONE
        {no, no, no, no, no, no, no, no, no, no, no},
        // BV_WALL
        {&B::boxToSphere, &B::boxToBox, no, no, no, &B::boxToBox, &B::boxToBox, &B::boxToLineSegment, no, no, no},
        // BV_DOOR
        {&B::boxToSphere, &B::boxToBox, no, no, no, &B::boxToBox, no, &B::boxToLineSegment, no, no, no},
        // BV_PLAYER
        {&B::boxToSphere, &B::boxToBox, no, &B::boxToBox, &B::boxToBox, &B::boxToBox, no, no, no, no,
         &B::playerToLight},
        // BV_SHADOW
        {no, no, no, &B::boxToBox, no, no, no, &B::boxToLineSegment, no, no, no},
        // BV_BULLET
        {&B::lineSegmentToSphere, &B::lineSegmentToBox, no, &B::lineSegmentToBox, &B::lineSegmentToBox, no,
         &B::lineSegmentToBox, no, no, no, no},
        // BV_PARTICLE (never used: the table is kept)
        {no, no, no, no, no, no, no, no, no, no, no},
        // BV_CONTAINER
        {no, &B::containerToBox, no, no, no, no, no, no, no, no, no},
        // BV_PARTITIONING_DUMMY
        {no, no, no, no, no, &B::lightToPlayer, no, no, no, no, no},
    };
    std::copy(rows[row], rows[row] + NUM_VOLUMES, collisionTable);
}

BoundingVolume::DetectCollision BoundingVolume::getCollisionTest(VolumeType other) const {
    const uint32_t column = static_cast<uint32_t>(other);
    return column < NUM_VOLUMES ? collisionTable[column] : &BoundingVolume::neverCollide;
}

void BoundingVolume::setTriggerFunc(ReflectorPtr func) {
    triggerFunc = func;
    trigger = true;
    interact = false;
}

void BoundingVolume::setInteractFunc(ReflectorPtr func) {
    triggerFunc = func;
    interact = true;
    trigger = false;
}

void BoundingVolume::setPickupFunc(ReflectorPtr func) {
    triggerFunc = func;
    trigger = true;
    interact = true;
}

bool BoundingVolume::alreadyCollided(Handle<BoundingVolume> other) {
    return std::find(collisions.begin(), collisions.end(), other) != collisions.end();
}

void BoundingVolume::addCollider(Handle<BoundingVolume> other) {
    collisions.push_back(other);
}

RigidCollision* BoundingVolume::addContact(BoundingVolume& other, CollisionList& list) const {
    PhysicsComponent* mine = body();
    PhysicsComponent* theirs = other.body();
    if (!mine || !theirs)
        return nullptr;
    RigidCollision* contact = Collision::make<RigidCollision>();
    if (!contact)
        return nullptr;
    contact->volumes[0] = getTypedHandle();
    contact->volumes[1] = other.getTypedHandle();
    contact->restitution = mine->getRestitution() * theirs->getRestitution();
    list.push_back(contact);
    return contact;
}

// --- Pair tests -------------------------------------------------------------

bool BoundingVolume::neverCollide(Handle<BoundingVolume>, CollisionList&) {
    return false;
}

bool BoundingVolume::sphereToSphere(Handle<BoundingVolume> otherHandle, CollisionList& list) {
    BoundingVolume* other = otherHandle.lookup().get();
    if (!other)
        return false;
    const TransformComponent* mine = transform();
    const TransformComponent* theirs = other->transform();
    if (!mine || !theirs)
        return false;
    const Vec4 d = mine->getPosition() - theirs->getPosition();
    const float distanceSq = d.magnitudeSquared();
    const float myRadius = hitBox.x * 0.5f;
    const float reach = myRadius + other->hitBox.x * 0.5f;
    if (!(distanceSq < reach * reach))
        return false;
    if (RigidCollision* contact = addContact(*other, list)) {
        contact->penetration = std::sqrt(reach * reach) - std::sqrt(distanceSq);
        Vec4 n = d;
        n.normalize();
        contact->contactNormal = n;
        Vec4 point = mine->getPosition() - n * myRadius;
        point.w = 1.0f;
        contact->contactPos = point;
    }
    return true;
}

bool BoundingVolume::sphereToBox(Handle<BoundingVolume> boxHandle, CollisionList& list) {
    BoundingVolume* box = boxHandle.lookup().get();
    if (!box)
        return false;
    const TransformComponent* mine = transform();
    const TransformComponent* theirs = box->transform();
    if (!mine || !theirs)
        return false;
    const Frame frame(*theirs);
    const Vec4 c = frame.toLocal(mine->getPosition());
    const Vec4& size = box->hitBox;
    if (std::fabs(c.x) - hitBox.x > size.x || std::fabs(c.y) - hitBox.x > size.y || std::fabs(c.z) - hitBox.x > size.z)
        return false;
    const Vec4 p(clampf(c.x, -size.x * 0.5f, size.x * 0.5f), clampf(c.y, -size.y * 0.5f, size.y * 0.5f),
                 clampf(c.z, -size.z * 0.5f, size.z * 0.5f), c.w);
    const Vec4 delta(c.x - p.x, c.y - p.y, c.z - p.z, 0.0f);
    const float distanceSq = delta.magnitudeSquared();
    if (!(distanceSq <= hitBox.x * hitBox.x * 0.25f))
        return false;
    if (RigidCollision* contact = addContact(*box, list)) {
        contact->penetration = hitBox.x * 0.5f - std::sqrt(distanceSq);
        Vec4 n = delta;
        n.normalize();
        contact->contactNormal = frame.toWorld(n);
        contact->contactPos = frame.toWorld(p);
    }
    return true;
}

bool BoundingVolume::boxToSphere(Handle<BoundingVolume> sphereHandle, CollisionList& list) {
    BoundingVolume* sphere = sphereHandle.lookup().get();
    return sphere && sphere->sphereToBox(getTypedHandle(), list);
}

RayCollision BoundingVolume::sphereToLineSegmentWithInfo(Vec4& pos, Vec4& direction) {
    RayCollision result;
    const TransformComponent* mine = transform();
    if (!mine)
        return result;
    const Vec4 centre = mine->getPosition();
    const Vec4 m = pos - centre;
    const float a = direction.dot(direction);
    const float b = 2.0f * direction.dot(m);
    const float c = m.dot(m) - hitBox.x * hitBox.x;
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

bool BoundingVolume::sphereToLineSegment(Handle<BoundingVolume> lineHandle, CollisionList&) {
    BoundingVolume* line = lineHandle.lookup().get();
    if (!line)
        return false;
    const TransformComponent* lineTransform = line->transform();
    if (!lineTransform)
        return false;
    Vec4 p0, p1;
    bulletSegment(*lineTransform, line->hitBox, p0, p1);
    Vec4 direction = p1 - p0;
    return sphereToLineSegmentWithInfo(p0, direction).collided;
}

bool BoundingVolume::lineSegmentToSphere(Handle<BoundingVolume> sphereHandle, CollisionList& list) {
    BoundingVolume* sphere = sphereHandle.lookup().get();
    return sphere && sphere->sphereToLineSegment(getTypedHandle(), list);
}

RayCollision BoundingVolume::boxToLineSegmentWithInfo(Vec4 pos, Vec4 direction) {
    RayCollision result;
    const TransformComponent* mine = transform();
    if (!mine)
        return result;
    const Frame frame(*mine);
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

bool BoundingVolume::boxToLineSegment(Handle<BoundingVolume> lineHandle, CollisionList&) {
    BoundingVolume* line = lineHandle.lookup().get();
    if (!line)
        return false;
    const TransformComponent* mine = transform();
    const TransformComponent* lineTransform = line->transform();
    if (!mine || !lineTransform)
        return false;
    Vec4 p0, p1;
    bulletSegment(*lineTransform, line->hitBox, p0, p1);
    if (boxToLineSegmentWithInfo(p0, p1 - p0).collided) {
        if (Object* entity = getParent().lookup().get())
            entity->murder();
        return true;
    }
    // The separating-axis form, all in the box's frame.
    const Frame frame(*mine);
    const Vec4 a = frame.toLocal(p0);
    const Vec4 b = frame.toLocal(p1);
    const Vec4 h = (b - a) * 0.5f;
    const Vec4 m = (a + b) * 0.5f;
    const Vec4 e = hitBox * 0.5f;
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

bool BoundingVolume::lineSegmentToBox(Handle<BoundingVolume> boxHandle, CollisionList& list) {
    BoundingVolume* box = boxHandle.lookup().get();
    return box && box->boxToLineSegment(getTypedHandle(), list);
}

bool BoundingVolume::lightToPlayer(Handle<BoundingVolume> playerHandle, CollisionList&) {
    // The light is the "graphics2" component of the entity above this dummy's.
    Object* dummyEntity = getParent().lookup().get();
    Object* lightEntity = dummyEntity ? dummyEntity->getParent().lookup().get() : nullptr;
    Object* lightObject = lightEntity ? lightEntity->getChild("graphics2"_s).lookup().get() : nullptr;
    const LightExposureSource* light = dynamic_cast<const LightExposureSource*>(lightObject);
    if (!light || !light->isLightVisible())
        return false;
    BoundingVolume* player = playerHandle.lookup().get();
    if (!player)
        return false;
    // The light shines from its own place: a spot's dummy sits half its
    // reach down the cone, so the light's transform is the one measured
    // from (the dummy's only when the light's entity has none).
    const TransformComponent* lightTransform = nullptr;
    if (const Entity* lamp = dynamic_cast<const Entity*>(lightEntity))
        lightTransform = lamp->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    if (!lightTransform)
        lightTransform = transform();
    const TransformComponent* playerTransform = player->transform();
    Object* playerObject = player->getSibling("player"_s).lookup().get();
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

bool BoundingVolume::playerToLight(Handle<BoundingVolume> lightHandle, CollisionList& list) {
    BoundingVolume* light = lightHandle.lookup().get();
    return light && light->lightToPlayer(getTypedHandle(), list);
}

// --- Box against box --------------------------------------------------------

float BoundingVolume::transformToAxis(const Vec4& hit, const Vec4& axis, const Vec4& col0, const Vec4& col1,
                                      const Vec4& col2) {
    return std::fabs(axis.dot(col0)) * hit.x * 0.5f + std::fabs(axis.dot(col1)) * hit.y * 0.5f +
           std::fabs(axis.dot(col2)) * hit.z * 0.5f;
}

float BoundingVolume::penetrationOnAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter,
                                        const Vec4* axes) {
    return transformToAxis(hit, axis, axes[0], axes[1], axes[2]) +
           transformToAxis(oHit, axis, axes[3], axes[4], axes[5]) - std::fabs(toCenter.dot(axis));
}

bool BoundingVolume::tryAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, unsigned index,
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

bool BoundingVolume::boxToBox(Handle<BoundingVolume> boxHandle, CollisionList& list) {
    BoundingVolume* other = boxHandle.lookup().get();
    if (!other)
        return false;
    const TransformComponent* mine = transform();
    const TransformComponent* theirs = other->transform();
    if (!mine || !theirs)
        return false;
    const Frame a(*mine);
    const Frame b(*theirs);
    const Vec4 axes[6] = {a.axis(0), a.axis(1), a.axis(2), b.axis(0), b.axis(1), b.axis(2)};
    const Vec4 toCentre = b.p - a.p;
    float smallest = -1.0f;
    int best = -1;
    for (unsigned i = 0; i < 6; ++i)
        if (!tryAxis(hitBox, other->hitBox, axes[i], toCentre, i, smallest, best, axes))
            return false;
    if (best < 0)
        return false;
    const Vec4& n = axes[best];
    const float u = b.toWorld(other->hitBox).dot(n);
    const float v = a.toWorld(hitBox).dot(n);
    const int component = best % 3;
    // The builder's contact, filled with the frames made above.
    if (u > v) {
        if (RigidCollision* contact = other->addContact(*this, list))
            fillCornerContact(*contact, b, other->hitBox, a, hitBox * 0.5f, -toCentre, n, smallest,
                              other->hitBox.v[component]);
    } else if (RigidCollision* contact = addContact(*other, list)) {
        fillCornerContact(*contact, a, hitBox, b, other->hitBox * 0.5f, toCentre, n, smallest, hitBox.v[component]);
    }
    return true;
}

void BoundingVolume::fillPointToBoxCollision(Handle<BoundingVolume> otherHandle, const Vec4& toCenter,
                                             CollisionList& list, const Vec4& axis, float depth, float scale) {
    BoundingVolume* other = otherHandle.lookup().get();
    if (!other)
        return;
    const TransformComponent* mine = transform();
    const TransformComponent* theirs = other->transform();
    if (!mine || !theirs)
        return;
    if (RigidCollision* contact = addContact(*other, list))
        fillCornerContact(*contact, Frame(*mine), hitBox, Frame(*theirs), other->hitBox * 0.5f, toCenter, axis, depth,
                          scale);
}

bool BoundingVolume::containerToBox(Handle<BoundingVolume> box, CollisionList& list) {
    const size_t before = list.size();
    if (!boxToBox(box, list))
        return false;
    // The overlap counts; the contact it made (if any) is not resolved.
    if (list.size() > before) {
        Collision::destroy(list.back());
        list.pop_back();
    }
    return true;
}

bool BoundingVolume::checkOverlaps(Handle<BoundingVolume>, float&, unsigned&, const Vec4&, const Vec4&, const Vec4&,
                                   const Vec4&, const Vec4&, const Vec4&) {
    return false;
}

bool BoundingVolume::overlapOnAxis(Handle<BoundingVolume>, Vec4, float&, unsigned, unsigned&, const Vec4&, const Vec4&,
                                   const Vec4&, const Vec4&, const Vec4&, const Vec4&) {
    return false;
}

Vec4 BoundingVolume::contactPoint(Vec4& pointOne, Vec4& axisOne, float sizeOne, Vec4& pointTwo, Vec4& axisTwo,
                                  float sizeTwo) {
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

// --- Points and segments ----------------------------------------------------

bool BoundingVolume::boxToPoint(Vec4& point) {
    const TransformComponent* mine = transform();
    if (!mine)
        return false;
    const Frame frame(*mine);
    const Vec4 v = point - frame.p;
    Vec4 q = frame.p;
    for (int k = 0; k < 3; ++k) {
        const float e = hitBox.v[k] * 0.5f;
        q += frame.axis(k) * clampf(frame.axis(k).dot(v), -e, e);
    }
    return (frame.p - q).magnitudeSquared() + 0.0001f >= v.dot(v);
}

bool BoundingVolume::boxToPoint(Vec4& point, Vec4& boundingBox, Vec4& boxPos) {
    const Vec4 v = point - boxPos;
    Vec4 q = boxPos;
    for (int k = 0; k < 3; ++k) {
        const float e = boundingBox.v[k] * 0.5f;
        q.v[k] += clampf(v.v[k], -e, e);
    }
    return (boxPos - q).magnitudeSquared() + 0.0001f >= v.magnitudeSquared();
}

bool BoundingVolume::boxToPointWithInfo(Vec4& point, Vec4& nonCollidingPoint, float& depth) {
    const TransformComponent* mine = transform();
    if (!mine)
        return false;
    return pointInBox(Frame(*mine), hitBox, point, nonCollidingPoint, depth);
}

Vec4 BoundingVolume::closestPointToLineSeg(Vec4 point) {
    const TransformComponent* mine = transform();
    if (!mine || !body())
        return point;
    Vec4 a, b;
    bulletSegment(*mine, hitBox, a, b);
    const Vec4 ab = b - a;
    if (ab.magnitudeSquared() == 0.0f)
        return a;
    const float t = clampf((point - a).dot(ab) / ab.magnitudeSquared(), 0.0f, 1.0f);
    return a + ab * t;
}

Plane BoundingVolume::getFacePlane(unsigned face) {
    // Three corners of the face, counter-clockwise seen from outside.
    static const int corners[6][3][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    const TransformComponent* mine = transform();
    if (!mine || face > 5)
        return Plane();
    const Frame frame(*mine);
    Vec4 p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = frame.toWorld(Vec4(corners[face][i][0] * hitBox.x * 0.5f, corners[face][i][1] * hitBox.y * 0.5f,
                                  corners[face][i][2] * hitBox.z * 0.5f, 1.0f));
    return Plane(p[0], p[1], p[2]);
}

Edge BoundingVolume::getEdge(unsigned edge) {
    const TransformComponent* mine = transform();
    if (!mine || edge > 11)
        return Edge();
    const Frame frame(*mine);
    // Four edges along each local axis: the axis, then the signs of the other
    // two half extents.
    const int along = static_cast<int>(edge / 4);
    const int o1 = (along + 1) % 3, o2 = (along + 2) % 3;
    Vec4 start(0.0f, 0.0f, 0.0f, 1.0f);
    start.v[along] = -hitBox.v[along] * 0.5f;
    start.v[o1] = (edge & 1 ? 0.5f : -0.5f) * hitBox.v[o1];
    start.v[o2] = (edge & 2 ? 0.5f : -0.5f) * hitBox.v[o2];
    Vec4 vector;
    vector.v[along] = hitBox.v[along];
    return Edge{frame.toWorld(start), frame.toWorld(vector)};
}

// ---- trigger and interaction targets ----------------------------------------------------

void BoundingVolume::interactWithPlayer(Handle<AbstractComponent> player) {
    TriggerTargets::interactWithPlayer(*this, player);
}

void BoundingVolume::openParentDoor(Handle<PhysicsComponent> phys, Handle<Entity>) {
    TriggerTargets::requestParentDoor(*this, phys, true);
}

void BoundingVolume::closeParentDoor(Handle<PhysicsComponent> phys, Handle<Entity>) {
    TriggerTargets::requestParentDoor(*this, phys, false);
}

void BoundingVolume::slamDoors(ObjectGroupComponent::Group groupType, Handle<PlayerPhysics> player) {
    TriggerTargets::slamDoors(*this, groupType, player);
}

void BoundingVolume::pulseLights(ObjectGroupComponent::Group groupType, bool pulse) {
    TriggerTargets::pulseLights(*this, groupType, pulse);
}

void BoundingVolume::followPlayer(ObjectGroupComponent::Group groupType) {
    TriggerTargets::followPlayer(*this, groupType);
}

void BoundingVolume::lightSwitchInteract() {
    TriggerTargets::lightSwitchInteract(*this);
}
