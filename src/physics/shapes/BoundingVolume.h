#pragma once

#include "core/level/ObjectGroupComponent.h"
#include "core/level/SimpleComponent.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/contacts/Collision.h"
#include "physics/shapes/Edge.h"
#include "physics/shapes/Plane.h"
#include "physics/shapes/RayCollision.h"
#include "physics/shapes/VolumePlacement.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <vector>

class AbstractComponent;
class Entity;
class MapRootEntity;
class PartitioningGrid;
class PlayerPhysics;
class RigidCollision;

// The kind of a collision shape; stored and compared as an integer.
enum VolumeType : int32_t {
    BV_SPHERE = 0,               // sphere of diameter hitBox.x
    BV_BOX = 1,                  // box of full extents hitBox along the transform's axes
    BV_NONE = 2,                 // collides with nothing (a new volume's type)
    BV_WALL = 3,                 // box in the grid's static lists; its body never moves
    BV_DOOR = 4,                 // box
    BV_PLAYER = 5,               // box; trigger functions fire only in pairs with one
    BV_SHADOW = 6,               // box tested only against walls and bullets
    BV_BULLET = 7,               // segment of length hitBox.z along the local z axis
    BV_PARTICLE = 8,             // no row of its own
    BV_CONTAINER = 9,            // box whose overlap with boxes makes no contact
    BV_PARTITIONING_DUMMY = 10,  // a light's volume, tested against the player
    NUM_VOLUMES = 11,
};

// The collision shape of an entity: the component under "boundingVolume".
// Its position and orientation are those of the sibling "transform", its body
// (if any) the sibling "physics". Scale is never applied to shapes.
//
// Per type of the other volume, the collision table names the pair test to
// run: one indirect call per pair, no switch in the broad phase. A pair test
// answers whether the shapes touch and, when both entities have bodies and
// the shapes are solid, appends one contact (a RigidCollision) to the list it
// is given. The geometry lives in physics/shapes/PairTests.h as free
// functions of the two volumes; the table's members resolve the other
// volume and hand both to it. The mirror tests (boxToSphere,
// lineSegmentToSphere, lineSegmentToBox, playerToLight) swap the sides, so
// each pair of shapes is handled by one piece of code.
//
// A bullet's segment is always centred on the bullet's position, of length
// hitBox.z along its local z axis, whatever the shape it is tested against.
class BoundingVolume : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(BoundingVolume)
public:
    // One pair test: (other volume, the frame's contact list) -> touching.
    typedef bool (BoundingVolume::*DetectCollision)(Handle<BoundingVolume> other, CollisionList& collisions);
    // The same test as a function of the two volumes, sides already in
    // place: what a table entry runs once the other volume is found.
    typedef bool (*PairTest)(BoundingVolume& receiver, BoundingVolume& other, CollisionList& collisions);

    void onLoadComplete() override;
    // updateRegistration, then empties the collider list.
    void doFrame() override;
    // Keeps the volume registered in the grid of the map its transform lies
    // in: added when it enters a map (and withdrawn from the grid of the map
    // it left), re-registered when its position in the XZ plane or its
    // orientation changed. Then records the position (y 0), orientation and
    // map. Without a transform, a map or a grid nothing is registered. The
    // physics step calls it between its sub-steps for a volume that came
    // since the last frame, where the colliders and the volume's own work of
    // the frame are left alone.
    void updateRegistration();
    //! \cond
    // The same between the physics step's sub-steps, where no script runs
    // that could give a map another grid or move the volume in the object
    // tree: a volume still in the map it was registered in keeps the grid
    // that lists it, unless that grid is gone, and one placed in its map's
    // space is in that map still, unless it moved in the object tree since
    // (onHierarchyChange). A volume that stays in its cells keeps its place
    // in their lists (PartitioningGrid::followVolume). Answers whether the
    // registration changed (the volume moved across the floor, turned, or
    // came into or left a grid). Engine code only.
    bool followMove();
    //! \endcond
    // Withdraws the volume from its grid's cells, then leaves the manager.
    void onMurder() override;
    // Drops what readers of the grid keep beside the volume's entries.
    void onHierarchyChange(Handle<Object> reparentedObject, Handle<Object> oldParent) override;
    // With the hit-box debug switch of the global configuration on: the
    // twelve edges of the hit box in the volume's transform (its scale left
    // out), in violet, or a dim violet for a partitioning dummy. Every volume
    // type draws as this box. Nothing without a transform.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // One pair of the broad phase: unless other already collided with this
    // volume in this frame, runs the table's test; on a hit both record each
    // other as colliders. When one of the two is the player's volume, each
    // side that is a trigger takes back the contact this test made for the
    // pair and calls its function with (the other side's body, its own
    // entity).
    virtual bool colliding(Handle<BoundingVolume> other, CollisionList& collisions);

    // Whether the pair can make a contact that does something, decided
    // without the shapes' test: the table's test for other's type is one
    // that makes contacts (spheres and boxes; not the tests whose touch does
    // something else, bullets and lights, nor containers), the pair is no
    // trigger with the player (colliding takes that contact back), both
    // have bodies, and a contact can move one of them (one is movable, or
    // is the player, which a contact always slows).
    bool canMakeSolidContact(const BoundingVolume& other) const;

    VolumeType getVolumeType() const { return volumeType; }
    // Stores t and refills the collision table with the row of t; BV_PARTICLE
    // keeps the table as it is. A value outside the enumeration is refused
    // with a warning (the type stays).
    void setVolumeType(VolumeType t);
    bool getTrigger() const { return trigger; }
    bool getInteract() const { return interact; }
    void setInteract(bool i) { interact = i; }
    void setTrigger(bool t) { trigger = t; }
    // The volume's one function, and the flags each setter leaves behind:
    // trigger (trigger on, interact off), interaction (the reverse), pickup
    // (both on), and the two NoTrigger forms (flags unchanged).
    void setTriggerFunc(ReflectorPtr func);
    void setInteractFunc(ReflectorPtr func);
    void setPickupFunc(ReflectorPtr func);
    ReflectorPtr getTriggerFunc() const { return triggerFunc; }
    void setTriggerFuncNoTrigger(ReflectorPtr func) { triggerFunc = func; }
    void setInteractFuncNoTrigger(ReflectorPtr func) { triggerFunc = func; }

    // Whether point lies in the oriented box, with the penetration: depth is
    // the distance from point to the box's surface point nearest to
    // nonCollidingPoint. False (depth unchanged) when outside or without a
    // transform.
    bool boxToPointWithInfo(Vec4& point, Vec4& nonCollidingPoint, float& depth);
    // Whether point lies in the oriented box (tolerance 0.0001 on squared
    // lengths); false without a transform.
    bool boxToPoint(Vec4& point);
    // The point of the volume's segment nearest to point; point itself when
    // the entity has no transform or no body.
    Vec4 closestPointToLineSeg(Vec4 point);

    Vec4 getHitBox() const { return hitBox; }
    void setHitBox(const Vec4& box) { hitBox = box; }

    // Whether the collider list holds other's id.
    bool alreadyCollided(Handle<BoundingVolume> other);
    // Appends other to the collider list, duplicates included.
    void addCollider(Handle<BoundingVolume> other);
    Vec4 getPreviousMin() const { return previousMin; }
    Vec4 getPreviousMax() const { return previousMax; }
    bool getIsPartitioningDummy() const { return isPartitioningDummy; }
    void setIsPartitioningDummy(bool val) { isPartitioningDummy = val; }

    // Kept for scripts of the edge-contact builder, which the face-axis test
    // never reaches: both answer false and write nothing.
    bool checkOverlaps(Handle<BoundingVolume> box, float& depth, unsigned& axis, const Vec4& col0, const Vec4& col1,
                       const Vec4& col2, const Vec4& oCol0, const Vec4& oCol1, const Vec4& oCol2);
    bool overlapOnAxis(Handle<BoundingVolume> box, Vec4 axis, float& depth, unsigned axisNum, unsigned& contactAxis,
                       const Vec4& col0, const Vec4& col1, const Vec4& col2, const Vec4& oCol0, const Vec4& oCol1,
                       const Vec4& oCol2);
    // Where two box edges (point, direction, length bound) meet: the midpoint
    // of their closest points, or pointOne when they run parallel or the
    // closest points lie beyond a bound.
    Vec4 contactPoint(Vec4& pointOne, Vec4& axisOne, float sizeOne, Vec4& pointTwo, Vec4& axisTwo, float sizeTwo);
    // Whether point lies in the axis-aligned box of full size boundingBox
    // centred at boxPos (tolerance 0.0001).
    static bool boxToPoint(Vec4& point, Vec4& boundingBox, Vec4& boxPos);

    // The pair tests of the collision table.
    bool sphereToSphere(Handle<BoundingVolume> other, CollisionList& collisions);
    bool sphereToBox(Handle<BoundingVolume> box, CollisionList& collisions);
    bool boxToSphere(Handle<BoundingVolume> sphere, CollisionList& collisions);
    bool boxToBox(Handle<BoundingVolume> box, CollisionList& collisions);
    bool containerToBox(Handle<BoundingVolume> box, CollisionList& collisions);
    bool sphereToLineSegment(Handle<BoundingVolume> line, CollisionList& collisions);
    bool lineSegmentToSphere(Handle<BoundingVolume> sphere, CollisionList& collisions);
    // A bullet that reaches a box destroys the box's entity.
    bool boxToLineSegment(Handle<BoundingVolume> line, CollisionList& collisions);
    bool lineSegmentToBox(Handle<BoundingVolume> box, CollisionList& collisions);
    // Adds the light's exposure of the player to the player's sanity
    // influence (see LightExposure.h).
    bool lightToPlayer(Handle<BoundingVolume> playerHandle, CollisionList& collisions);
    bool playerToLight(Handle<BoundingVolume> light, CollisionList& collisions);
    bool neverCollide(Handle<BoundingVolume> other, CollisionList& collisions);

    // The segment pos + t * direction, 0 <= t <= 1, against the sphere of
    // radius hitBox.x: point and normal (point - centre, not normalised) in
    // world space.
    RayCollision sphereToLineSegmentWithInfo(Vec4& pos, Vec4& direction);
    // The same segment against the oriented box (slab method); point and
    // normal come back in the box's local space. A segment starting inside
    // hits at t 0 with a zero normal.
    RayCollision boxToLineSegmentWithInfo(Vec4 pos, Vec4 direction);

    // The plane of face 0..5 through three of the box's world corners, and
    // edge 0..11 as world points; offered for callers, unused by the tests.
    Plane getFacePlane(unsigned face);
    Edge getEdge(unsigned edge);

    // The steps of boxToBox. Axes are the three columns of each box's
    // rotation; indices 0..2 this box's, 3..5 the other's.
    static float transformToAxis(const Vec4& hit, const Vec4& axis, const Vec4& col0, const Vec4& col1,
                                 const Vec4& col2);
    static float penetrationOnAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter,
                                   const Vec4* axes);
    static bool tryAxis(const Vec4& hit, const Vec4& oHit, const Vec4& axis, const Vec4& toCenter, unsigned index,
                        float& smallestDepth, int& bestAxis, const Vec4* axes);
    // Builds the contact from the corners of other that lie inside this box.
    void fillPointToBoxCollision(Handle<BoundingVolume> other, const Vec4& toCenter, CollisionList& collisions,
                                 const Vec4& axis, float depth, float scale);

    const std::vector<Handle<BoundingVolume>>& getColliders() const { return collisions; }
    std::vector<Handle<BoundingVolume>>& getColliders() { return collisions; }
    RequestHandle getLastRequest() const { return lastRequest; }
    void setLastRequest(RequestHandle val) { lastRequest = val; }
    // What a reader of the grid found on this volume's owner entity: the
    // owner's id and the component found there (the renderer's culling keeps
    // the drawn component here, under the rule of its DrawnComponentCache).
    // Owner 0: nothing kept.
    uint32_t getFoundOwner() const { return foundOwner; }
    Handle<AbstractComponent> getFoundComponent() const { return foundComponent; }
    void setFound(uint32_t owner, Handle<AbstractComponent> component) {
        foundOwner = owner;
        foundComponent = component;
    }
    DetectCollision getCollisionTest(VolumeType other) const {
        const uint32_t column = static_cast<uint32_t>(other);
        return column < NUM_VOLUMES ? collisionTable[column] : &BoundingVolume::neverCollide;
    }
    // The table's test for other's type, run on other as it is: the same
    // answer and contact as the entry called with other's handle, without
    // finding other again. colliding runs this once other is found.
    bool testPair(BoundingVolume& other, CollisionList& collisions) {
        const uint32_t column = static_cast<uint32_t>(other.volumeType);
        if (column >= NUM_VOLUMES)
            return false;
        if (const PairTest direct = pairTests[column])
            return direct(*this, other, collisions);
        return (this->*collisionTable[column])(other.getTypedHandle(), collisions);
    }
    // The grid stores the cell coordinates of the footprint it listed.
    void setFootprint(const Vec4& min, const Vec4& max) {
        previousMin = min;
        previousMax = max;
    }
    // The grid whose cells list this volume (invalid when none).
    Handle<PartitioningGrid> getRegisteredGrid() const { return registeredGrid; }
    //! \cond
    // The physics step marks a volume that moved since the last sub-step
    // with the mark of the coming settling of contacts (see
    // PartitioningGrid::settleMovedCells); engine code only.
    void markMoved(uint64_t mark) { movedMark = mark; }
    bool movedUnder(uint64_t mark) const { return movedMark == mark; }
    //! \endcond

    // The entity's transform and body, checked for their classes. The pair
    // tests ask for them on every pair, so each is kept once found and looked
    // up again only when it no longer resolves.
    TransformComponent* transform() const {
        if (TransformComponent* t = transformFound.lookupNoCheck().get())
            return t;
        return findTransform();
    }
    PhysicsComponent* body() const {
        if (PhysicsComponent* b = bodyFound.lookupNoCheck().get())
            return b;
        return findBody();
    }
    // What the pair tests read of the entity's transform and body; always
    // what transform() and body() would answer now (see VolumePlacement).
    const VolumePlacement& placement() const {
        if (!kept.current())
            refreshPlacement();
        return kept;
    }

    // A contact of this pair (this volume first) with the bodies'
    // restitutions multiplied, appended to collisions; null when either
    // entity has no body.
    RigidCollision* addContact(BoundingVolume& other, CollisionList& collisions) const;

    // ---- trigger and interaction targets: level scripts bind these as the
    // ---- volume's function or call them themselves

    // Runs the volume's function with the player's component and the
    // volume's own entity (the interaction form).
    void interactWithPlayer(Handle<AbstractComponent> player);
    // Ask the player's body (phys) to open or close the hinged door whose
    // entity is the parent of this volume's entity. hEntity is not used.
    void openParentDoor(Handle<PhysicsComponent> phys, Handle<Entity> hEntity);
    void closeParentDoor(Handle<PhysicsComponent> phys, Handle<Entity> hEntity);
    // Closes the hinged door of every member of the level's object group.
    void slamDoors(ObjectGroupComponent::Group groupType, Handle<PlayerPhysics> player);
    // Shows or hides the graphics component of every member of the group.
    void pulseLights(ObjectGroupComponent::Group groupType, bool pulse);
    // Lets the follow-the-player behaviour of every member of the group move
    // its creature.
    void followPlayer(ObjectGroupComponent::Group groupType);
    // Turns this light switch and toggles its map's "lightSwitchLight".
    void lightSwitchInteract();

protected:
    BoundingVolume();
    ~BoundingVolume() override;

    // updateRegistration; with keepGrid, the grid of an unchanged map is
    // the one that lists the volume (followMove). Answers whether the
    // registration changed.
    bool registerInGrid(bool keepGrid);
    // Takes the volume out of every cell of its footprint in the grid that
    // lists it, dynamic and static lists alike.
    void withdrawFromGrid();
    // Calls the function of a trigger touched by other (whose body is
    // passed) and takes back the pair's contact made since `before`.
    void fireTrigger(BoundingVolume& other, CollisionList& collisions, size_t before);

    // Sets the table's entry for the type column, its direct form with it.
    void setCollisionTest(VolumeType column, DetectCollision test);
    // The direct form of a table entry: the function of PairTests.h it hands
    // both volumes to, sides swapped for the mirrored entries; null for an
    // entry that is not one of this class's tests (then called as it is).
    static PairTest directTest(DetectCollision test);
    // test(*this, other), or test(other, *this); false when other does not
    // resolve.
    bool pairWith(Handle<BoundingVolume> other, CollisionList& collisions, PairTest test);
    bool pairFrom(Handle<BoundingVolume> other, CollisionList& collisions, PairTest test);
    // The slow paths of transform() and body(): the sibling looked up and kept.
    TransformComponent* findTransform() const;
    PhysicsComponent* findBody() const;
    // Reads the placement from the transform and the body.
    void refreshPlacement() const;

    // What a pair test reads of each volume, together: the shape, its kind,
    // its placement and the table's direct tests (BM_NarrowPhase measures
    // the order).
    Vec4 hitBox;
    VolumeType volumeType;
    mutable VolumePlacement kept;
    PairTest pairTests[NUM_VOLUMES];  // directTest of each entry, kept with it

private:
    // Written only through setVolumeType and setCollisionTest, which keep
    // pairTests beside it.
    DetectCollision collisionTable[NUM_VOLUMES];

protected:
    // Where the transform and body were found: read only to fill the
    // placement and by the other users of transform() and body().
    mutable Handle<TransformComponent> transformFound;
    mutable Handle<PhysicsComponent> bodyFound;
    Vec4 previousPosition;
    Quaternion previousOrientation;
    Vec4 previousMin;
    Vec4 previousMax;
    Handle<MapRootEntity> previousMap;
    std::vector<Handle<BoundingVolume>> collisions;
    bool trigger;
    bool interact;
    ReflectorPtr triggerFunc;
    RequestHandle lastRequest;
    uint32_t foundOwner = 0;
    Handle<AbstractComponent> foundComponent;
    bool isPartitioningDummy;
    Handle<PartitioningGrid> registeredGrid;
    uint64_t movedMark = 0;
    // Registered, and not moved in the object tree since.
    bool placedAsRegistered = false;
};
