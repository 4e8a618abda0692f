#include "support/FakeReflectedThing.h"
#include "support/PhysicsTestSupport.h"
#include "support/RecordingCall.h"

#include "core/level/MapRootEntity.h"
#include "core/math/Random.h"
#include "core/memory/Allocators.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/triggers/ForceVolumeComponent.h"

#include <cmath>

#include <set>
#include <utility>

using namespace physicstest;

namespace {

class BroadPhaseTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        map = newMap("Map", Vec4(0, 0, 0, 1), 60.0f);
    }

    // A map root under the level, its transform at centre with a square
    // extent, and its partitioning grid of 3-unit cells.
    Handle<MapRootEntity> newMap(const char* name, Vec4 centre, float extent) {
        Handle<MapRootEntity> root = newEntity<MapRootEntity>(up(level), name);
        TransformComponent* t = get(get(root)->addComponent<TransformComponent>(str("transform")));
        t->setPosition(centre);
        t->setScale(Vec4(extent, extent, extent, 0));
        Handle<Entity> holder = newEntity(up(root), ".MapData_partitioningGrid");
        PartitioningGrid* g = get(get(holder)->addComponent<PartitioningGrid>(str("partitioning")));
        g->setCellSize(3.0f);
        g->setSize(Vec4(extent, 0, extent, 0));
        g->setPosition(centre);
        g->updateSize();
        return root;
    }
    PartitioningGrid* gridOf(Handle<MapRootEntity> root) {
        return checked_handle_cast<PartitioningGrid>(
                   get(root)->getDescendantByPath(str(".MapData_partitioningGrid/partitioning")))
            .lookup()
            .get();
    }
    // A thing in the map.
    template <class B = RigidBody>
    Thing inMap(const char* name, Vec4 pos, int type = BV_BOX, Vec4 hitBox = Vec4(1, 1, 1, 0)) {
        Thing th = thing<B>(name, pos, type, hitBox);
        get(th.entity)->setParent(up(map));
        return th;
    }
    // The set of touching pairs the last frame recorded, from the colliders.
    static std::set<std::pair<uint32_t, uint32_t>> recorded(const std::vector<Thing>& things) {
        std::set<std::pair<uint32_t, uint32_t>> out;
        for (const Thing& th : things)
            if (BoundingVolume* v = th.v())
                for (const Handle<BoundingVolume>& o : v->getColliders())
                    out.insert(std::minmax(th.volume.getId(), o.getId()));
        return out;
    }

    Handle<MapRootEntity> map;
};

TEST_F(BroadPhaseTest, TheBroadPhaseFindsExactlyTheTouchingPairs) {
    // Volumes without bodies make no contacts and are not moved by the
    // frame, so the scene a frame tests is the scene brute force sees.
    seedRand15(1234);
    std::vector<Thing> things;
    const int types[] = {BV_SPHERE, BV_BOX, BV_WALL, BV_DOOR, BV_CONTAINER};
    auto spawn = [&] {
        const int type = types[rand15() % 5];
        const Vec4 pos(randomFloat(-28, 28), randomFloat(0, 2), randomFloat(-28, 28), 1);
        Vec4 size(randomFloat(0.5f, 4), randomFloat(0.5f, 4), randomFloat(0.5f, 4), 0);
        if (type == BV_SPHERE)  // a sphere's footprint is its hitBox turned: keep it round
            size = Vec4(size.x, size.x, size.x, 0);
        Thing th = inMap<void>("V", pos, type, size);
        th.t()->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), randomFloat(0, 3.14f)));
        things.push_back(th);
    };
    for (int i = 0; i < 150; ++i)
        spawn();
    for (int f = 0; f < 12; ++f) {
        // Move a tenth, kill a few, spawn a few.
        for (Thing& th : things)
            if (th.v() && th.v()->getVolumeType() != BV_WALL && rand15() % 10 == 0)
                th.t()->setPosition(th.t()->getPosition() + Vec4(randomFloat(-3, 3), 0, randomFloat(-3, 3), 0));
        for (int k = 0; k < 5; ++k) {
            Thing& victim = things[static_cast<size_t>(rand15()) % things.size()];
            if (Entity* e = get(victim.entity))
                e->murder();
        }
        cremateDeadObjects();
        for (int k = 0; k < 5; ++k)
            spawn();
        frame(level);
        // Brute force over every live pair, with the same tests.
        std::set<std::pair<uint32_t, uint32_t>> expected;
        CollisionList scratch;
        for (size_t a = 0; a < things.size(); ++a)
            for (size_t b = a + 1; b < things.size(); ++b) {
                BoundingVolume* va = things[a].v();
                BoundingVolume* vb = things[b].v();
                if (!va || !vb)
                    continue;
                if (va->getVolumeType() == BV_WALL && vb->getVolumeType() == BV_WALL)
                    continue;
                if ((va->*(va->getCollisionTest(vb->getVolumeType())))(things[b].volume, scratch))
                    expected.insert(std::minmax(things[a].volume.getId(), things[b].volume.getId()));
            }
        EXPECT_TRUE(scratch.empty());
        EXPECT_EQ(recorded(things), expected) << "frame " << f;
        EXPECT_FALSE(expected.empty());
    }
    // Dead volumes left their cells: the grid lists live volumes only.
    PartitioningGrid* g = gridOf(map);
    for (unsigned z = 0; z < g->getRows(); ++z)
        for (unsigned x = 0; x < g->getColumns(); ++x) {
            for (const Handle<BoundingVolume>& h : g->getGridCellList(x, z))
                EXPECT_TRUE(h.lookup());
            for (const Handle<BoundingVolume>& h : g->getStaticGridCellList(x, z))
                EXPECT_TRUE(h.lookup());
        }
}

TEST_F(BroadPhaseTest, APairIsTestedOnceAFrameAndItsContactFreed) {
    // Two boxes overlapping across four cells (cell edges at multiples of 3).
    Thing a = inMap("A", Vec4(0, 0.5f, 0), BV_BOX, Vec4(1, 1, 1, 0));
    Thing b = inMap("B", Vec4(10, 0.5f, 0.2f), BV_BOX, Vec4(1, 1, 1, 0));
    a.b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
    b.b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
    frame(level);
    EXPECT_TRUE(a.v()->getColliders().empty());
    b.t()->setPosition(Vec4(0.4f, 0.5f, 0.2f, 1));
    const uint32_t before = defaultAllocationCategory.objectCount;
    frame(level);
    EXPECT_EQ(a.v()->getColliders(), std::vector<Handle<BoundingVolume>>{b.volume});
    EXPECT_EQ(b.v()->getColliders(), std::vector<Handle<BoundingVolume>>{a.volume});
    EXPECT_TRUE(gridOf(map)->getCollisions().empty());
    EXPECT_EQ(defaultAllocationCategory.objectCount, before);  // the contact was freed
    // The contact pushed them apart along x (least overlap 0.6).
    EXPECT_NEAR(b.t()->getPosition().x - a.t()->getPosition().x, 1.0f, 1e-4);

    // A stopped level keeps registering volumes but makes no contacts.
    a.t()->setPosition(Vec4(0, 0.5f, 0, 1));
    b.t()->setPosition(Vec4(0.4f, 0.5f, 0.2f, 1));
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    frame(level);
    EXPECT_TRUE(a.v()->getColliders().empty());
    EXPECT_EQ(b.t()->getPosition(), Vec4(0.4f, 0.5f, 0.2f, 1));
}

TEST_F(BroadPhaseTest, TriggersFireEveryFrameWhileThePlayerTouches) {
    Thing player = inMap("Player", Vec4(0, 0.5f, 0), BV_PLAYER);
    Thing trigger = inMap("Trigger", Vec4(0.5f, 0.5f, 0), BV_BOX, Vec4(2, 2, 2, 0));
    for (Thing* th : {&player, &trigger})
        th->b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
    // A trigger function.
    RecordingCall<> recording;
    RecordingCall<>* fn = &recording;
    trigger.v()->setTriggerFunc(ReflectorPtr(fn));
    for (int f = 1; f <= 3; ++f) {
        frame(level);
        ASSERT_EQ(fn->calls.size(), static_cast<size_t>(f));
        const SavedArguments& args = fn->calls.back();
        ASSERT_EQ(args.getArgCount(), 2u);
        EXPECT_EQ(args[0].get<Handle<PhysicsComponent>>().value, player.body);
        EXPECT_EQ(args[1].get<Handle<Object>>().value, up(trigger.entity));
        EXPECT_EQ(trigger.v()->getColliders(), (std::vector<Handle<BoundingVolume>>{player.volume, player.volume}));
    }
    EXPECT_EQ(player.t()->getPosition(), Vec4(0, 0.5f, 0, 1));  // the trigger's contact was not resolved
    player.t()->setPosition(Vec4(20, 0.5f, 0, 1));
    frame(level);
    EXPECT_EQ(fn->calls.size(), 3u);
    trigger.v()->setTriggerFuncNoTrigger(ReflectorPtr());
}

TEST_F(BroadPhaseTest, ALongFrameFiresTriggersOnceAndStopsAFastBodyAtAThinWall) {
    // A frame of a quarter or a whole second is taken in many physics
    // steps; the trigger the player stands in still fires once a frame.
    Thing player = inMap("Player", Vec4(0, 0.5f, 0), BV_PLAYER);
    Thing trigger = inMap("Trigger", Vec4(0.5f, 0.5f, 0), BV_BOX, Vec4(2, 2, 2, 0));
    for (Thing* th : {&player, &trigger})
        th->b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
    RecordingCall<> recording;
    trigger.v()->setTriggerFunc(recording.ptr());
    size_t frames = 0;
    for (const TimerTicks ticks : {TimerTicks(68), TimerTicks(1024), TimerTicks(4096)}) {
        frame(level, ticks);
        EXPECT_EQ(recording.calls.size(), ++frames) << ticks;
        EXPECT_EQ(trigger.v()->getColliders(), (std::vector<Handle<BoundingVolume>>{player.volume, player.volume}));
    }
    trigger.v()->setTriggerFuncNoTrigger(ReflectorPtr());

    // A box of 0.6 thrown at 12 units a second at a wall 0.15 thick, in a
    // frame of a quarter of a second, stops on its side of it.
    Thing wall = inMap<RigidBody>("Wall", Vec4(10, 0.5f, 0), BV_WALL, Vec4(0.15f, 2, 4, 0));
    wall.b()->setInverseMass(0);
    Thing box = inMap("Box", Vec4(8, 0.5f, 0), BV_BOX, Vec4(0.6f, 0.6f, 0.6f, 0));
    box.b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
    box.b()->setVelocity(Vec4(12, 0, 0, 0));
    box.b()->setRestitution(0);
    frame(level, 1024);
    EXPECT_LE(box.t()->getPosition().x, 10 - 0.075f - 0.3f + 1e-4f);
}

TEST_F(BroadPhaseTest, VolumesLeaveTheirCellsWhenTheyDieOrChangeMap) {
    PartitioningGrid* g = gridOf(map);
    Thing a = inMap<void>("A", Vec4(0, 0, 0), BV_BOX, Vec4(2, 2, 2, 0));
    frame(level);
    EXPECT_GT(g->countEntries(), 0u);
    Handle<MapRootEntity> other = newMap("Other", Vec4(100, 0, 0, 1), 30.0f);
    get(a.entity)->setParent(up(other));
    a.t()->setPosition(Vec4(100, 0, 0, 1));
    frame(level);
    EXPECT_EQ(g->countEntries(), 0u);
    EXPECT_GT(gridOf(other)->countEntries(), 0u);
    get(a.entity)->murder();
    cremateDeadObjects();
    EXPECT_EQ(gridOf(other)->countEntries(), 0u);

    // Bullets spawned and dying every frame do not grow the lists.
    for (int f = 0; f < 200; ++f) {
        Thing bullet = inMap<void>("Bullet", Vec4(float(f % 20) - 10, 1, 0), BV_BULLET, Vec4(0, 0, 1, 0));
        frame(level);
        get(bullet.entity)->murder();
        cremateDeadObjects();
    }
    EXPECT_EQ(g->countEntries(), 0u);
}

TEST_F(BroadPhaseTest, SegmentQueriesWalkTheCellsAndReturnTheNearestHit) {
    PartitioningGrid* g = gridOf(map);  // 20 x 20 cells of 3 units from (-30, -30)
    // The segment from the centre of cell (2, 2) to that of (6, 3) runs along
    // z = -22.5 + (x + 22.5) / 4 and passes through (2, 2), (3, 2), (4, 2),
    // (4, 3), (5, 3), (6, 3). One small box on the line in each of those
    // cells but (4, 3), and one on the line in (4, 3), the cell that a walk
    // of one cell per column cuts off.
    const Vec4 begin = g->calcCellWorldCoords(2, 2), dir = g->calcCellWorldCoords(6, 3) - begin;
    std::vector<Thing> boxes;
    for (float x : {-22.5f, -19.5f, -17.5f, -13.5f, -10.5f})
        boxes.push_back(inMap<void>("Box", Vec4(x, 0, -22.5f + (x + 22.5f) / 4, 1), BV_BOX, Vec4(0.2f, 4, 0.2f, 0)));
    Thing skipped = inMap<void>("Skipped", Vec4(-15.6f, 0, -20.775f, 1), BV_BOX, Vec4(0.4f, 4, 0.2f, 0));
    frame(level);
    SegmentHit hit = g->checkSegment(begin, dir);
    ASSERT_TRUE(hit.first.collided);
    EXPECT_EQ(hit.second, boxes[0].volume);
    EXPECT_EQ(hit.first.t, 0.0f);  // starts inside it
    get(boxes[0].entity)->murder();
    cremateDeadObjects();
    hit = g->checkSegment(begin, dir);
    EXPECT_EQ(hit.second, boxes[1].volume);
    EXPECT_NEAR(hit.first.t, (3.0f - 0.1f) / 12.0f, 1e-4);

    // Interaction rays pass over volumes that are no targets; dummies are
    // never hit; the box in the corner cell is found.
    boxes[4].v()->setInteract(true);
    hit = g->checkSegment(begin, dir, true);
    EXPECT_EQ(hit.second, boxes[4].volume);
    boxes[1].v()->setIsPartitioningDummy(true);
    boxes[2].v()->setIsPartitioningDummy(true);
    hit = g->checkSegment(begin, dir);
    EXPECT_EQ(hit.second, skipped.volume);
    EXPECT_TRUE(skipped.v()->boxToLineSegmentWithInfo(begin, dir).collided);

    // A vertical segment tests its own cell.
    hit = g->checkSegment(begin, Vec4(0, -5, 0, 0));
    EXPECT_FALSE(hit.first.collided);
    EXPECT_FALSE(hit.second.isValid());
    hit = g->checkSegment(boxes[3].t()->getPosition() + Vec4(0.05f, 3, 0, 0), Vec4(0, -5, 0, 0));
    EXPECT_EQ(hit.second, boxes[3].volume);
    EXPECT_NEAR(hit.first.t, 0.2f, 1e-5);

    // A segment that starts outside the grid enters it on its own line.
    hit = g->checkSegment(begin - dir * 2.0f, dir * 4.0f);
    ASSERT_TRUE(hit.first.collided);
    EXPECT_EQ(hit.second, skipped.volume);
}

TEST_F(BroadPhaseTest, SegmentQueriesFindWhatEveryVolumeTestedFinds) {
    // Volumes of the broad-phase benchmark's kind (one per cell on average,
    // turned, footprints of several cells) and segments of 1 to 16 cells in
    // every direction; the walk's nearest hit is the nearest of all.
    seedRand15(77);
    std::vector<Thing> things;
    for (int i = 0; i < 400; ++i) {
        Thing th = inMap<void>("V", Vec4(randomFloat(-28, 28), 0, randomFloat(-28, 28), 1), i % 4 ? BV_BOX : BV_SPHERE,
                               Vec4(randomFloat(0.3f, 1.2f), 1, randomFloat(0.3f, 1.2f), 0));
        th.t()->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), randomFloat(0, 3.14f)));
        things.push_back(th);
    }
    frame(level);
    PartitioningGrid* g = gridOf(map);
    int wrong = 0;
    for (int q = 0; q < 2000; ++q) {
        const Vec4 begin(randomFloat(-25, 25), 0.2f, randomFloat(-25, 25), 1);
        const float angle = randomFloat(0, 6.28f), length = 3.0f * float(1 << (q % 5));
        const Vec4 dir(std::cos(angle) * length, 0, std::sin(angle) * length, 0);
        const SegmentHit hit = g->checkSegment(begin, dir);
        float nearest = INFINITY;
        for (Thing& th : things) {
            const RayCollision r = th.v()->boxToLineSegmentWithInfo(begin, dir);
            if (r.collided && r.t < nearest)
                nearest = r.t;
        }
        // Equal distances (a segment starting inside two volumes) may name
        // either volume.
        if (hit.first.t != nearest && wrong++ < 3)
            ADD_FAILURE() << "segment " << begin << " + " << dir << ": nearest hit at " << nearest << ", walk found "
                          << hit.first.t;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BroadPhaseTest, AForceVolumeKeepsPushingABodyThatMovesInsideIt) {
    // Whichever of the two came first into the grid, and although the body
    // moves (and so is listed anew, last in its cells, every frame).
    for (bool fanFirst : {false, true}) {
        std::vector<Handle<Entity>> made;
        auto fan = [&] {
            Handle<Entity> e = newEntity(up(map), "Fan");
            get(get(e)->addComponent<TransformComponent>(str("transform")))->setPosition(Vec4(0, 0, 0, 1));
            ForceVolumeComponent* f = get(get(e)->addComponent<ForceVolumeComponent>(str("boundingVolume")));
            f->setHitBox(Vec4(30, 30, 30, 0));
            f->onLoadComplete();
            f->setForceMagnitude(10.0f);
            f->triggerForce();
            made.push_back(e);
        };
        if (fanFirst)
            fan();
        Thing crate = inMap("Crate", Vec4(0.5f, 0.5f, 0.5f), BV_BOX, Vec4(1, 1, 1, 0));
        made.push_back(crate.entity);
        if (!fanFirst)
            fan();
        const float push = 10.0f / std::sqrt(3.0f);
        frame(level);  // the first broad phase finds the crate inside
        for (int f = 2; f <= 8; ++f) {
            frame(level);
            EXPECT_NEAR(crate.b()->getNetForce().x, push, 1e-4) << "frame " << f << (fanFirst ? ", fan first" : "");
            EXPECT_NEAR(crate.b()->getNetForce().z, push, 1e-4) << "frame " << f << (fanFirst ? ", fan first" : "");
        }
        EXPECT_GT(crate.t()->getPosition().x, 0.5f);  // it moved
        for (Handle<Entity> e : made)
            get(e)->murder();
        cremateDeadObjects();
    }
}

}  // namespace
