/*
 * Implements the collision-volume component, which does four jobs. It keeps the volume registered
 * in the partitioning grid of the map its transform lies in. It runs each broad-phase pair through
 * a per-type table of member tests, each stored beside a direct function form that testPair calls
 * without finding the other volume again. It fires trigger functions and takes back the contact
 * when a trigger meets the player, and it appends RigidCollision contacts for solid pairs. It also
 * has point, segment, face and edge helpers, and the trigger targets forward to TriggerTargets.
 */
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
#include "physics/shapes/BoxFrame.h"
#include "physics/shapes/PairTests.h"
#include "physics/triggers/TriggerTargets.h"
#include "reflection/runtime/IReflectedThing.h"

#include <algorithm>
#include <cmath>

using shapes::BoxFrame;
using shapes::clampf;

namespace {

// Built once on first use, so each sibling lookup in findTransform reuses the same String instead
// of making a new one per call.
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
      volumeType(BV_NONE),
      pairTests{},
      collisionTable{},
      previousPosition(),
      previousOrientation(),
      previousMin(),
      previousMax(),
      previousMap(),
      collisions(),
      trigger(false),
      interact(false),
      triggerFunc(),
      lastRequest(getNextRequestHandle()),
      isPartitioningDummy(false) {
    // Every column starts as neverCollide, so collisionTable and pairTests are filled in step
    // before setVolumeType writes BV_NONE's row.
    for (int column = 0; column < NUM_VOLUMES; ++column)
        setCollisionTest(static_cast<VolumeType>(column), &BoundingVolume::neverCollide);
    setVolumeType(BV_NONE);
}

BoundingVolume::~BoundingVolume() = default;

void BoundingVolume::onLoadComplete() {}

void BoundingVolume::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    IDebugDrawCollector* draw = IDebugDrawCollector::resolve(dcc);
    const Handle<TransformComponent> transform = getSiblingAs<TransformComponent>("transform"_s);
    // Draws nothing unless the config switch is on, a collector resolves and the sibling transform
    // resolves.
    if (!config || !config->getDebugDrawHitBoxes() || !draw || !transform.lookup())
        return;
    // The dummy's colour differs only in the green channel (0.5 against 1.0), not in alpha, which
    // is the fourth component.
    const Vec4 color = isPartitioningDummy ? Vec4(0.5f, 0.0f, 0.5f, 0.5f) : Vec4(0.5f, 0.0f, 1.0f, 1.0f);
    const Vec4 half = hitBox * 0.5f;
    // Corner i has +half on the axes whose bit is set in i (x 1, y 2, z 4);
    // an edge joins two corners that differ in one bit.
    auto corner = [&half](int i) {
        return Vec4(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z, 1.0f);
    };
    // Each edge is drawn once, from the corner whose bit is clear. Eight corners with three bits
    // each give 24 candidates, and half have the bit clear, so 12 edges. For example, corner 0
    // draws to 1, 2 and 4, while corner 3 draws only to 7.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                draw->addLine3D(LS_LINE, corner(i), corner(i | bit), color, transform, TransformComponent::OMIT_SCALE);
}

void BoundingVolume::doFrame() {
    // Registration runs before the collider list is emptied, so the frame's pair records are gone
    // only after the grid is up to date.
    updateRegistration();
    collisions.clear();
}

void BoundingVolume::updateRegistration() {
    registerInGrid(false);
}

bool BoundingVolume::followMove() {
    return registerInGrid(true);
}

bool BoundingVolume::registerInGrid(bool keepGrid) {
    TransformComponent* t = transform();
    if (!t)
        return false;
    // The grid is found by this path under the map root whenever the kept grid cannot be used.
    static const String gridPath = ".MapData_partitioningGrid/partitioning"_s;
    // Between sub-steps a volume placed in its map's space stays in that
    // map unless it moved in the object tree since it was registered.
    PartitioningGrid* grid = nullptr;
    // Starts from the recorded map, so the fast path below leaves map equal to previousMap and
    // reports no map change.
    Handle<MapRootEntity> map = previousMap;
    // Fast path for followMove: a map-space volume not reparented since registering keeps its grid
    // without finding its map. If the grid no longer resolves, grid stays null and the map is
    // looked up.
    if (keepGrid && placedAsRegistered && t->getNativeSpace() == TransformComponent::MAP_SPACE)
        grid = registeredGrid.lookup().get();
    if (!grid) {
        map = t->findMap();
        // Under keepGrid the kept grid is reused only for the same map; otherwise the grid is
        // looked up by path below.
        grid = keepGrid && map == previousMap ? registeredGrid.lookup().get() : nullptr;
    }
    // Null when there is no map, so a volume outside any map ends with no grid.
    if (MapRootEntity* root = grid ? nullptr : map.lookup().get())
        grid = checked_handle_cast<PartitioningGrid>(root->getDescendantByPath(gridPath)).lookup().get();
    Vec4 p = t->getPosition();
    // Height is dropped, so vertical motion alone neither moves the volume between cells nor
    // counts as a change.
    p.y = 0.0f;
    const Quaternion q = t->getOrientation();
    const Handle<PartitioningGrid> gridHandle = grid ? grid->getTypedHandle() : Handle<PartitioningGrid>();
    bool changed = true;
    // Also taken when the grid vanished from an unchanged map. withdrawFromGrid clears
    // registeredGrid, so with no new grid it stays invalid. No map and no grid, both before and
    // now, falls to the last branch and answers false.
    if (map != previousMap || gridHandle != registeredGrid) {
        // A new map (or its grid came or went): out of the old grid's cells,
        // into the new one's.
        withdrawFromGrid();
        if (grid) {
            grid->addVolume(getTypedHandle());
            registeredGrid = gridHandle;
        }
    } else if (grid && (p != previousPosition || q != previousOrientation)) {
        // followVolume keeps the volume's place in its cells' lists. moveVolume is handed the old
        // pose so it can take the volume out of the old cells. The wall flag selects the grid's
        // static lists.
        if (keepGrid)
            grid->followVolume(*this, volumeType == BV_WALL);
        else
            grid->moveVolume(getTypedHandle(), previousPosition, previousOrientation, volumeType == BV_WALL);
    } else {
        changed = false;
    }
    // The pose and map are recorded even when no grid was found, so a later grid appearing counts
    // as a change through the handle comparison alone.
    previousPosition = p;
    previousOrientation = q;
    previousMap = map;
    placedAsRegistered = true;
    return changed;
}

void BoundingVolume::onHierarchyChange(Handle<Object> reparentedObject, Handle<Object> oldParent) {
    SimpleComponent::onHierarchyChange(reparentedObject, oldParent);
    // Forces the next followMove to find the map again instead of trusting the kept grid.
    placedAsRegistered = false;
    // What a reader of the grid found through this volume's owner may now
    // belong to another object.
    if (PartitioningGrid* grid = registeredGrid.lookup().get())
        grid->forgetKept(previousMin, previousMax, getTypedHandle());
}

void BoundingVolume::withdrawFromGrid() {
    if (PartitioningGrid* old = registeredGrid.lookup().get()) {
        // Removed from both kinds of list, since the footprint alone does not say which one holds
        // it.
        old->removeVolume(previousMin, previousMax, getTypedHandle(), false);
        old->removeVolume(previousMin, previousMax, getTypedHandle(), true);
    }
    // Cleared even when the old grid no longer resolved, so the next registration sees a change.
    registeredGrid = Handle<PartitioningGrid>();
}

void BoundingVolume::onMurder() {
    // Cells are cleared of this volume's handle before the base class's murder handling runs.
    withdrawFromGrid();
    SimpleComponent::onMurder();
}

bool BoundingVolume::colliding(Handle<BoundingVolume> otherHandle, CollisionList& list) {
    // A pair reached from both sides is tested once per frame, because the first hit records each
    // side in the other's list, which doFrame empties.
    if (alreadyCollided(otherHandle))
        return false;
    BoundingVolume* other = otherHandle.lookup().get();
    if (!other)
        return false;
    // Marks where this test's contacts start, so fireTrigger can take back only a contact appended
    // by this call.
    const size_t before = list.size();
    if (!testPair(*other, list))
        return false;
    addCollider(otherHandle);
    other->addCollider(getTypedHandle());
    // Triggers only fire in pairs that include the player's volume; other hits just stay recorded.
    if (volumeType != BV_PLAYER && other->volumeType != BV_PLAYER)
        return true;
    // When both sides are triggers, the first call removes the pair's contact and the second finds
    // the list back at before and removes nothing.
    if (trigger)
        fireTrigger(*other, list, before);
    if (other->trigger)
        other->fireTrigger(*this, list, before);
    return true;
}

bool BoundingVolume::canMakeSolidContact(const BoundingVolume& other) const {
    using B = BoundingVolume;
    // Only these four tests append a RigidCollision. Bullet, light and container tests do other
    // work or make no contact.
    const DetectCollision test = getCollisionTest(other.volumeType);
    if (test != &B::boxToBox && test != &B::sphereToBox && test != &B::boxToSphere && test != &B::sphereToSphere)
        return false;
    const bool withPlayer = volumeType == BV_PLAYER || other.volumeType == BV_PLAYER;
    // colliding takes such a pair's contact back: the player passes through
    // triggers.
    if ((trigger || other.trigger) && withPlayer)
        return false;
    // A contact needs both bodies, and between two immovable ones it moves
    // nothing (the player's slide along a surface aside).
    const PhysicsComponent* mine = body();
    // The other body is looked up only when this side has one.
    const PhysicsComponent* theirs = mine ? other.body() : nullptr;
    if (!theirs)
        return false;
    // With the player both bodies may be immovable (inverse mass 0) and still pass, since the
    // contact slows the player.
    return withPlayer || mine->getInverseMass() != 0.0f || theirs->getInverseMass() != 0.0f;
}

void BoundingVolume::fireTrigger(BoundingVolume& other, CollisionList& list, size_t before) {
    PhysicsComponent* mine = body();
    PhysicsComponent* theirs = other.body();
    if (mine && theirs) {
        // The player's handle is appended again; the collider list keeps duplicates.
        if (other.volumeType == BV_PLAYER)
            addCollider(other.getTypedHandle());
        // Take back the contact of this pair, and only one that this test
        // appended: a test that makes no contact (the light tests) must not
        // cost another pair its contact.
        if (list.size() > before) {
            // Only the list's last entry is checked, and only when this test grew the list, so an
            // earlier pair's contact is never removed.
            Collision* last = list.back();
            const Handle<BoundingVolume> me = getTypedHandle(), them = other.getTypedHandle();
            if ((last->volumes[0] == me && last->volumes[1] == them) ||
                (last->volumes[0] == them && last->volumes[1] == me)) {
                Collision::destroy(last);
                list.pop_back();
            }
        }
    }
    // The function runs even when a body is missing; then it gets an invalid body handle.
    if (triggerFunc) {
        const Handle<PhysicsComponent> otherBody = theirs ? theirs->getTypedHandle() : Handle<PhysicsComponent>();
        // A failing script is reported by the call itself; the collision
        // stands.
        triggerFunc->call(otherBody, getParent());
    }
}

// Ids are never reused, so a kept handle that still resolves (the header's
// fast path) is the same object, of the class it was checked for.
TransformComponent* BoundingVolume::findTransform() const {
    // A failed lookup is kept as an unresolved handle, so transform() tries the lookup again on
    // its next call.
    transformFound = getSiblingAs<TransformComponent>(transformKey());
    return transformFound.lookupNoCheck().get();
}

PhysicsComponent* BoundingVolume::findBody() const {
    bodyFound = getSiblingAs<PhysicsComponent>(physicsKey());
    return bodyFound.lookupNoCheck().get();
}

void BoundingVolume::setVolumeType(VolumeType t) {
    const uint32_t row = static_cast<uint32_t>(t);
    // The unsigned cast also refuses negative values: -1 becomes 4294967295, which is at least 11.
    if (row >= NUM_VOLUMES) {
        // Other volumes index their tables with this type: a value outside
        // the table would pick no test at all.
        KV_LOG(Logger_::I_WARNING, formatText("%s: volume type %d refused; the type stays %d.", getName(),
                                              static_cast<int>(t), static_cast<int>(volumeType)));
        return;
    }
    volumeType = t;
    // The type is stored, but the table keeps the previous type's tests.
    if (t == BV_PARTICLE)
        return;
    using B = BoundingVolume;
    constexpr DetectCollision no = &B::neverCollide;
    // Indexed [own type][other type], both in enumeration order. For example, row BV_PLAYER,
    // column BV_PARTITIONING_DUMMY holds playerToLight. The rows are not symmetric: a wall tests
    // shadows with boxToBox and a shadow tests walls, but a wall tests no walls.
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
    for (int column = 0; column < NUM_VOLUMES; ++column)
        setCollisionTest(static_cast<VolumeType>(column), rows[row][column]);
}

void BoundingVolume::setCollisionTest(VolumeType column, DetectCollision test) {
    const uint32_t c = static_cast<uint32_t>(column);
    // An out-of-range column is ignored, so the arrays are never written past their end.
    if (c >= NUM_VOLUMES)
        return;
    collisionTable[c] = test;
    // Kept in step with the member entry, so testPair's direct call and the member call give the
    // same answer.
    pairTests[c] = directTest(test);
}

BoundingVolume::PairTest BoundingVolume::directTest(DetectCollision test) {
    using B = BoundingVolume;
    using L = CollisionList;
    struct Entry {
        DetectCollision member;
        PairTest direct;
    };
    // A linear search over twelve member pointers. The mirrored entries wrap the shared shape test
    // in a lambda that swaps the two volumes.
    static const Entry entries[] = {
        {&B::neverCollide, [](B&, B&, L&) { return false; }},
        {&B::sphereToSphere, shapes::sphereToSphere},
        {&B::sphereToBox, shapes::sphereToBox},
        {&B::boxToSphere, [](B& box, B& sphere, L& list) { return shapes::sphereToBox(sphere, box, list); }},
        {&B::boxToBox, shapes::boxToBox},
        {&B::containerToBox, shapes::containerToBox},
        {&B::sphereToLineSegment, shapes::sphereToSegment},
        {&B::lineSegmentToSphere,
         [](B& line, B& sphere, L& list) { return shapes::sphereToSegment(sphere, line, list); }},
        {&B::boxToLineSegment, shapes::boxToSegment},
        {&B::lineSegmentToBox, [](B& line, B& box, L& list) { return shapes::boxToSegment(box, line, list); }},
        {&B::lightToPlayer, shapes::lightToPlayer},
        {&B::playerToLight, [](B& player, B& light, L& list) { return shapes::lightToPlayer(light, player, list); }},
    };
    for (const Entry& entry : entries)
        if (entry.member == test)
            return entry.direct;
    // Null makes testPair call the member pointer itself.
    return nullptr;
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
    // Linear in the number of colliders this frame, since the list is emptied in doFrame.
    return std::find(collisions.begin(), collisions.end(), other) != collisions.end();
}

void BoundingVolume::addCollider(Handle<BoundingVolume> other) {
    collisions.push_back(other);
}

void BoundingVolume::refreshPlacement() const {
    // Written through the mutable kept record, so placement() can refresh it from a const volume.
    kept.read(getTypedHandle(), transform(), body());
}

RigidCollision* BoundingVolume::addContact(BoundingVolume& other, CollisionList& list) const {
    const VolumePlacement& mine = placement();
    const VolumePlacement& theirs = other.placement();
    // Either side not solid gives no contact and leaves the list unchanged.
    if (!mine.solid || !theirs.solid)
        return nullptr;
    RigidCollision* contact = Collision::make<RigidCollision>();
    if (!contact)
        return nullptr;
    contact->volumes[0] = mine.self;
    contact->volumes[1] = theirs.self;
    // For example, restitutions 0.5 and 0.8 give 0.4, and a side with 0 makes the contact
    // bounce-free.
    contact->restitution = mine.restitution * theirs.restitution;
    // The contact is the list's last entry, which fireTrigger relies on to take it back.
    list.push_back(contact);
    return contact;
}

// --- Pair tests -------------------------------------------------------------
// The table's entries resolve the other volume and hand both sides to the
// shapes' test (see PairTests.h); the mirrored ones swap the sides.

bool BoundingVolume::pairWith(Handle<BoundingVolume> otherHandle, CollisionList& list, PairTest test) {
    BoundingVolume* other = otherHandle.lookup().get();
    // Receiver first. pairFrom below passes the other volume first, which is how the mirrored
    // members reuse one shape test.
    return other && test(*this, *other, list);
}

bool BoundingVolume::pairFrom(Handle<BoundingVolume> otherHandle, CollisionList& list, PairTest test) {
    BoundingVolume* other = otherHandle.lookup().get();
    return other && test(*other, *this, list);
}

bool BoundingVolume::neverCollide(Handle<BoundingVolume>, CollisionList&) {
    return false;
}

bool BoundingVolume::sphereToSphere(Handle<BoundingVolume> other, CollisionList& list) {
    return pairWith(other, list, shapes::sphereToSphere);
}

bool BoundingVolume::sphereToBox(Handle<BoundingVolume> box, CollisionList& list) {
    return pairWith(box, list, shapes::sphereToBox);
}

bool BoundingVolume::boxToSphere(Handle<BoundingVolume> sphere, CollisionList& list) {
    return pairFrom(sphere, list, shapes::sphereToBox);
}

bool BoundingVolume::boxToBox(Handle<BoundingVolume> box, CollisionList& list) {
    return pairWith(box, list, shapes::boxToBox);
}

bool BoundingVolume::containerToBox(Handle<BoundingVolume> box, CollisionList& list) {
    return pairWith(box, list, shapes::containerToBox);
}

bool BoundingVolume::sphereToLineSegment(Handle<BoundingVolume> line, CollisionList& list) {
    return pairWith(line, list, shapes::sphereToSegment);
}

bool BoundingVolume::lineSegmentToSphere(Handle<BoundingVolume> sphere, CollisionList& list) {
    return pairFrom(sphere, list, shapes::sphereToSegment);
}

bool BoundingVolume::boxToLineSegment(Handle<BoundingVolume> line, CollisionList& list) {
    return pairWith(line, list, shapes::boxToSegment);
}

bool BoundingVolume::lineSegmentToBox(Handle<BoundingVolume> box, CollisionList& list) {
    return pairFrom(box, list, shapes::boxToSegment);
}

bool BoundingVolume::lightToPlayer(Handle<BoundingVolume> player, CollisionList& list) {
    return pairWith(player, list, shapes::lightToPlayer);
}

bool BoundingVolume::playerToLight(Handle<BoundingVolume> light, CollisionList& list) {
    return pairFrom(light, list, shapes::lightToPlayer);
}

RayCollision BoundingVolume::sphereToLineSegmentWithInfo(Vec4& pos, Vec4& direction) {
    return shapes::sphereSegmentHit(*this, pos, direction);
}

RayCollision BoundingVolume::boxToLineSegmentWithInfo(Vec4 pos, Vec4 direction) {
    return shapes::boxSegmentHit(*this, pos, direction);
}

float BoundingVolume::transformToAxis(const Vec4& hit, const Vec4& axis, const Vec4& col0, const Vec4& col1,
                                      const Vec4& col2) {
    return shapes::projectedHalfExtent(hit, axis, col0, col1, col2);
}

float BoundingVolume::penetrationOnAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter,
                                        const Vec4* axes) {
    return shapes::penetrationOnAxis(hit, oHit, axis, toCenter, axes);
}

bool BoundingVolume::tryAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, unsigned index,
                             float& smallestDepth, int& bestAxis, const Vec4* axes) {
    return shapes::tryAxis(hit, oHit, axis, toCenter, index, smallestDepth, bestAxis, axes);
}

void BoundingVolume::fillPointToBoxCollision(Handle<BoundingVolume> otherHandle, const Vec4& toCenter,
                                             CollisionList& list, const Vec4& axis, float depth, float scale) {
    // Nothing is written when the other volume no longer resolves.
    if (BoundingVolume* other = otherHandle.lookup().get())
        shapes::boxCornerContact(*this, *other, toCenter, list, axis, depth, scale);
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
    return shapes::edgeContactPoint(pointOne, axisOne, sizeOne, pointTwo, axisTwo, sizeTwo);
}

// --- Points and segments ----------------------------------------------------

bool BoundingVolume::boxToPoint(Vec4& point) {
    const TransformComponent* mine = transform();
    if (!mine)
        return false;
    const BoxFrame frame(*mine);
    // v runs from the box centre to the point.
    const Vec4 v = point - frame.p;
    Vec4 q = frame.p;
    for (int k = 0; k < 3; ++k) {
        const float e = hitBox.v[k] * 0.5f;
        // Each local-axis component of v is clamped to the half extent, which builds the box point
        // nearest to the query point.
        q += frame.axis(k) * clampf(frame.axis(k).dot(v), -e, e);
    }
    // Inside when clamping shortened nothing. For example, with half extent 1, local (0.5,0,0)
    // gives 0.25+0.0001 ≥ 0.25, which is true, while (2,0,0) gives 1.0001 < 4, which is false.
    return (frame.p - q).magnitudeSquared() + 0.0001f >= v.dot(v);
}

bool BoundingVolume::boxToPoint(Vec4& point, Vec4& boundingBox, Vec4& boxPos) {
    const Vec4 v = point - boxPos;
    Vec4 q = boxPos;
    for (int k = 0; k < 3; ++k) {
        const float e = boundingBox.v[k] * 0.5f;
        // The same clamp on world axes, for a box that has no rotation.
        q.v[k] += clampf(v.v[k], -e, e);
    }
    return (boxPos - q).magnitudeSquared() + 0.0001f >= v.magnitudeSquared();
}

bool BoundingVolume::boxToPointWithInfo(Vec4& point, Vec4& nonCollidingPoint, float& depth) {
    return shapes::boxContainsPoint(*this, point, nonCollidingPoint, depth);
}

Vec4 BoundingVolume::closestPointToLineSeg(Vec4 point) {
    return shapes::closestPointOnSegment(*this, point);
}

Plane BoundingVolume::getFacePlane(unsigned face) {
    // Three corners of the face, counter-clockwise seen from outside.
    static const int corners[6][3][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    const TransformComponent* mine = transform();
    // An invalid face or a missing transform gives a default Plane.
    if (!mine || face > 5)
        return Plane();
    const BoxFrame frame(*mine);
    Vec4 p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = frame.toWorld(Vec4(corners[face][i][0] * hitBox.x * 0.5f, corners[face][i][1] * hitBox.y * 0.5f,
                                  corners[face][i][2] * hitBox.z * 0.5f, 1.0f));
    return Plane(p[0], p[1], p[2]);
}

Edge BoundingVolume::getEdge(unsigned edge) {
    const TransformComponent* mine = transform();
    // An invalid edge or a missing transform gives a default Edge.
    if (!mine || edge > 11)
        return Edge();
    const BoxFrame frame(*mine);
    // Four edges along each local axis: the axis, then the signs of the other
    // two half extents.
    const int along = static_cast<int>(edge / 4);
    // For example, edge 5 has along y, o1 z and o2 x. Bit 1 is set, so z is +half; bit 2 is clear,
    // so x is -half. The start is at -half y.
    const int o1 = (along + 1) % 3, o2 = (along + 2) % 3;
    Vec4 start(0.0f, 0.0f, 0.0f, 1.0f);
    start.v[along] = -hitBox.v[along] * 0.5f;
    start.v[o1] = (edge & 1 ? 0.5f : -0.5f) * hitBox.v[o1];
    start.v[o2] = (edge & 2 ? 0.5f : -0.5f) * hitBox.v[o2];
    Vec4 vector;
    vector.v[along] = hitBox.v[along];
    // The direction spans the full extent along the axis and goes through the same toWorld as the
    // start point.
    return Edge{frame.toWorld(start), frame.toWorld(vector)};
}

// ---- trigger and interaction targets ----------------------------------------------------

void BoundingVolume::interactWithPlayer(Handle<AbstractComponent> player) {
    // Each target below only hands this volume to TriggerTargets, which does the work.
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
