// The broad phase per frame: ours (each volume's registration in the grid,
// the pairs of every cell, the collision-table tests) against Box2D's
// dynamic tree over the same footprints (moved proxies re-inserted, every
// volume's footprint queried, the same table test on each pair found), at
// constant density, 10 % and 100 % of the volumes moving per frame. Volumes
// have no bodies, so no contact is made and nothing moves but what the
// benchmark moves: both sides do the same work on the same scene. Also the
// worst case (every volume in one cell), bullets spawned and dying for
// 10,000 frames, and segment queries against brute force.

#include "PhysicsBenchLevel.h"

#include "core/level/MapRootEntity.h"
#include "core/math/Random.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/broadphase/PartitioningManager.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr float kDensityArea = 9.0f;  // world units squared per volume: one per cell on average

// One scene shared by both broad phases. There is a map root whose transform is scaled to the
// extent, an entity holding the PartitioningGrid, and n volumes parented under the root. The index
// of a volume in `volumes` is also its user data in the Box2D tree, so the order must not change
// after construction.
struct Scene {
    PhysicsBenchLevel level;
    Handle<MapRootEntity> map;
    PartitioningGrid* grid = nullptr;
    std::vector<BoundingVolume*> volumes;
    float extent = 0.0f;

    // `oneCell` sets the cell size to the whole extent, which puts every volume in a single cell.
    // Cell size and map size are set before updateSize() so that it sees both.
    explicit Scene(int64_t n, float density = kDensityArea, bool oneCell = false) {
        extent = std::sqrt(static_cast<float>(n) * density);
        Handle<MapRootEntity> root = construct<MapRootEntity>(defaultAllocationCategory);
        root.lookup()->setName("Map"_s);
        root.lookup()->setParent(unchecked_handle_cast<Object>(level.level));
        map = root;
        TransformComponent* t = root.lookup()->addComponent<TransformComponent>("transform"_s).lookup().get();
        t->setScale(Vec4(extent, extent, extent, 0));
        Handle<Entity> holder = construct<Entity>(defaultAllocationCategory);
        holder.lookup()->setName(".MapData_partitioningGrid"_s);
        holder.lookup()->setParent(unchecked_handle_cast<Object>(root));
        grid = holder.lookup()->addComponent<PartitioningGrid>("partitioning"_s).lookup().get();
        grid->setCellSize(oneCell ? extent : 3.0f);
        grid->setSize(Vec4(extent, 0, extent, 0));
        grid->updateSize();
        // A fixed seed for the random draws that follow, so each Scene of the same n is built from
        // the same sequence.
        seedRand15(99);
        for (int64_t i = 0; i < n; ++i) {
            // Keeps centres 2 units inside the edge, more than the largest hit-box extent of 1.2.
            // For 1000 volumes, half is 94.9/2 − 2 ≈ 45.4.
            const float half = extent * 0.5f - 2.0f;
            // Every fourth volume (i % 4 == 0) is a sphere and the rest are boxes, each with a
            // random yaw and random x and z sizes.
            BoundingVolume* v = level.add(Vec4(randomFloat(-half, half), 0, randomFloat(-half, half)),
                                          Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), randomFloat(0, 3.14f)),
                                          i % 4 == 0 ? BV_SPHERE : BV_BOX,
                                          Vec4(randomFloat(0.3f, 1.2f), 1, randomFloat(0.3f, 1.2f), 0), false);
            // Moves each volume's owning entity under the map root, the same tree the grid's
            // holder entity belongs to.
            v->getParent().lookup()->setParent(unchecked_handle_cast<Object>(root));
            volumes.push_back(v);
        }
    }
    // Uses lookupNoCheck, so it relies on every volume having a sibling component under the key
    // "transform".
    TransformComponent* transformOf(BoundingVolume* v) {
        return v->getSiblingAs<TransformComponent>("transform"_s).lookupNoCheck().get();
    }
    // Moves every `every`-th volume a little, staying inside the map.
    void move(int every, int frame) {
        const float half = extent * 0.5f - 2.0f;
        // The start offset frame % every rotates which share moves. With every = 10 and frame 13,
        // indices 3, 13, 23… move. With every = 1, all volumes move each frame.
        for (size_t i = static_cast<size_t>(frame % every); i < volumes.size(); i += static_cast<size_t>(every)) {
            TransformComponent* t = transformOf(volumes[i]);
            Vec4 p = t->getPosition() + Vec4(randomFloat(-0.3f, 0.3f), 0, randomFloat(-0.3f, 0.3f), 0);
            // Clamps x and z to ±half so that moved volumes stay inside the map, as they were
            // placed.
            p.x = std::fmax(-half, std::fmin(half, p.x));
            p.z = std::fmax(-half, std::fmin(half, p.z));
            t->setPosition(p);
        }
    }
    // Our frame: the two managers' work.
    int ours() {
        // Each volume's doFrame runs before the grid's collision check, in the order the two
        // managers run.
        for (BoundingVolume* v : volumes)
            v->doFrame();
        grid->checkCollisions();
        grid->resolveCollisions(0.0);
        int pairs = 0;
        // Sums the sizes of the collider lists and halves the total, which counts a pair once when
        // it appears in the lists of both its volumes.
        for (BoundingVolume* v : volumes)
            pairs += static_cast<int>(v->getColliders().size());
        return pairs / 2;
    }
};

// The footprint of a volume, as the grid takes it.
b2AABB footprintOf(Scene& s, BoundingVolume* v) {
    // Builds the world AABB on the x–z plane of the rotated hit box, using half-extents. Along x
    // the extent is Σ|R[0][j]·h_j|, so a box with h = (1.2, 1, 0.3) turned a quarter turn about y
    // gets ex = 0.3 and ez = 1.2. The y axis is dropped for the 2D tree.
    TransformComponent* t = s.transformOf(v);
    const Matrix4 R = t->getOrientation().generateRotation();
    const Vec4 h = v->getHitBox();
    const float ex = std::fabs(R[0][0] * h.x) + std::fabs(R[0][1] * h.y) + std::fabs(R[0][2] * h.z);
    const float ez = std::fabs(R[2][0] * h.x) + std::fabs(R[2][1] * h.y) + std::fabs(R[2][2] * h.z);
    const Vec4 p = t->getPosition();
    b2AABB box;
    box.lowerBound.Set(p.x - ex, p.z - ez);
    box.upperBound.Set(p.x + ex, p.z + ez);
    return box;
}

// The Box2D side. There is one proxy per volume. `last` holds the footprint currently in the tree,
// `current` is the volume being queried, and `pairs` counts the results of the collision tests.
struct TreeAnchor {
    Scene& scene;
    b2DynamicTree tree;
    std::vector<int32> proxies;
    std::vector<b2AABB> last;
    CollisionList contacts;
    size_t current = 0;
    int pairs = 0;

    explicit TreeAnchor(Scene& s) : scene(s) {
        for (size_t i = 0; i < s.volumes.size(); ++i) {
            last.push_back(footprintOf(s, s.volumes[i]));
            // The volume's index is stored as the proxy's user data, so QueryCallback can map a
            // proxy back to `scene.volumes`.
            proxies.push_back(tree.CreateProxy(last.back(), reinterpret_cast<void*>(i)));
        }
    }
    // Called by b2DynamicTree::Query for each proxy whose fattened box overlaps. Skipping other <=
    // current drops the self-hit and tests each unordered pair once. b2TestOverlap then repeats
    // the test on the unfattened footprints, as the grid sees them. Returning true lets the query
    // go on.
    bool QueryCallback(int32 proxyId) {
        const size_t other = reinterpret_cast<size_t>(tree.GetUserData(proxyId));
        if (other <= current)
            return true;
        BoundingVolume* a = scene.volumes[current];
        BoundingVolume* b = scene.volumes[other];
        const b2AABB& fa = last[current];
        const b2AABB& fb = last[other];
        if (!b2TestOverlap(fa, fb))
            return true;
        // Calls the member test chosen by the other volume's type and adds its result to `pairs`.
        // Contacts collect in `contacts` until frame() frees them.
        pairs += (a->*(a->getCollisionTest(b->getVolumeType())))(b->getTypedHandle(), contacts);
        return true;
    }
    int frame() {
        for (size_t i = 0; i < scene.volumes.size(); ++i) {
            const b2AABB box = footprintOf(scene, scene.volumes[i]);
            // Only footprints that changed are given to MoveProxy, with zero displacement. Unmoved
            // volumes cost one comparison.
            if (box.lowerBound != last[i].lowerBound || box.upperBound != last[i].upperBound) {
                last[i] = box;
                tree.MoveProxy(proxies[i], box, b2Vec2(0, 0));
            }
        }
        pairs = 0;
        // Queries the tree with every volume's footprint, not only the moved ones, as the comment
        // on the file states.
        for (current = 0; current < scene.volumes.size(); ++current)
            tree.Query(this, last[current]);
        // Frees this frame's contacts so that the list does not grow from frame to frame.
        for (Collision* c : contacts)
            Collision::destroy(c);
        contacts.clear();
        return pairs;
    }
};

void BM_BroadPhase(benchmark::State& state) {
    const int64_t n = state.range(0);
    const int every = static_cast<int>(state.range(1));  // 10: a tenth moves, 1: all
    Scene scene(n);
    // One frame of ours runs outside the timed loop, before the anchor is built.
    scene.ours();
    TreeAnchor anchor(scene);
    double ours = 0.0, theirs = 0.0;
    int ourPairs = 0, theirPairs = 0, frame = 0;
    for (auto _ : state) {
        // Movement happens before t0, outside both timed spans, so both sides see the same
        // positions.
        scene.move(every, frame++);
        auto t0 = std::chrono::steady_clock::now();
        ourPairs = scene.ours();
        auto t1 = std::chrono::steady_clock::now();
        theirPairs = anchor.frame();
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    // The pair counters hold the last frame's counts from each side, which lets the two be checked
    // against each other.
    const double frames = static_cast<double>(state.iterations());
    state.counters["ours_us_per_frame"] = ours / frames * 1e6;
    state.counters["box2d_us_per_frame"] = theirs / frames * 1e6;
    state.counters["ours_over_box2d"] = ours / theirs;
    state.counters["pairs"] = ourPairs;
    state.counters["box2d_pairs"] = theirPairs;
}
BENCHMARK(BM_BroadPhase)
    ->ArgNames({"volumes", "moveEvery"})
    ->Args({1000, 10})
    ->Args({1000, 1})
    ->Args({5000, 10})
    ->Args({5000, 1})
    ->Args({20000, 10})
    ->Args({20000, 1})
    ->Unit(benchmark::kMicrosecond);

// Every volume in one cell: the quadratic worst case of the grid.
void BM_BroadPhaseOneCell(benchmark::State& state) {
    // With one cell and nothing moving, every frame repeats the same all-pairs work on the grid
    // side.
    Scene scene(state.range(0), kDensityArea, true);
    scene.ours();
    TreeAnchor anchor(scene);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scene.ours();
        auto t1 = std::chrono::steady_clock::now();
        anchor.frame();
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_us_per_frame"] = ours / static_cast<double>(state.iterations()) * 1e6;
    state.counters["box2d_us_per_frame"] = theirs / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ours_over_box2d"] = ours / theirs;
}
BENCHMARK(BM_BroadPhaseOneCell)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Bullets spawned and dying through 10,000 frames: the frame time and the
// grid's entries stay flat.
void BM_BulletsThroughFrames(benchmark::State& state) {
    Scene scene(1000);
    for (auto _ : state) {
        double first = 0.0, last = 0.0;
        size_t maxEntries = 0;
        std::vector<Handle<Entity>> live;
        // Five bullets spawn per frame. Once more than 50 are live, the oldest five die. Frame 10
        // reaches 55 and drops to 50, so from then on 55 are live during doFrame and 50 after it.
        for (int f = 0; f < 10000; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < 5; ++k) {
                BoundingVolume* b = scene.level.add(Vec4(randomFloat(-20, 20), 1, randomFloat(-20, 20)), Quaternion(),
                                                    BV_BULLET, Vec4(0, 0, 1, 0), false);
                b->getParent().lookup()->setParent(unchecked_handle_cast<Object>(scene.map));
                live.push_back(unchecked_handle_cast<Entity>(b->getParent()));
            }
            (*scene.level).doFrame();
            if (live.size() > 50) {
                for (size_t k = 0; k < 5; ++k)
                    live[k].lookup()->murder();
                live.erase(live.begin(), live.begin() + 5);
                cremateDeadObjects();
            }
            // The timed span covers spawning, the level's frame and cremation. countEntries is
            // read after t1.
            auto t1 = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double>(t1 - t0).count() * 1e6;
            // Each of the two windows sums 1000 frame times divided by 1000, giving the mean time
            // per frame over the first and last thousand frames.
            if (f < 1000)
                first += us / 1000;
            if (f >= 9000)
                last += us / 1000;
            maxEntries = std::max(maxEntries, scene.grid->countEntries());
        }
        state.counters["first_1000_us_per_frame"] = first;
        state.counters["last_1000_us_per_frame"] = last;
        state.counters["max_grid_entries"] = static_cast<double>(maxEntries);
        state.counters["final_grid_entries"] = static_cast<double>(scene.grid->countEntries());
    }
}
BENCHMARK(BM_BulletsThroughFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// A segment query through the grid against brute force over every volume,
// by segment length in cells.
void BM_SegmentQuery(benchmark::State& state) {
    // With 5000 volumes the extent is sqrt(45000) ≈ 212, so starts drawn within ±40 lie well
    // inside the map.
    Scene scene(5000);
    scene.ours();
    // The argument is a length in 3-unit cells, so Arg(4) gives segments 12 units long in a random
    // direction.
    const float length = static_cast<float>(state.range(0)) * 3.0f;
    double ours = 0.0, brute = 0.0;
    int agree = 0, sameVolume = 0, queries = 0;
    for (auto _ : state) {
        const Vec4 begin(randomFloat(-40, 40), 0.2f, randomFloat(-40, 40), 1);
        const float angle = randomFloat(0, 6.28f);
        const Vec4 dir(std::cos(angle) * length, 0, std::sin(angle) * length, 0);
        auto t0 = std::chrono::steady_clock::now();
        SegmentHit hit = scene.grid->checkSegment(begin, dir);
        auto t1 = std::chrono::steady_clock::now();
        float best = INFINITY;
        BoundingVolume* bestVolume = nullptr;
        // Brute force tests every volume and keeps the smallest t among the hits.
        for (BoundingVolume* v : scene.volumes) {
            RayCollision r = v->boxToLineSegmentWithInfo(begin, dir);
            if (r.collided && r.t < best) {
                best = r.t;
                bestVolume = v;
            }
        }
        auto t2 = std::chrono::steady_clock::now();
        // The same nearest distance is agreement; when two volumes are hit at
        // that distance (a segment starting inside both), either may be named.
        agree += hit.first.t == best;
        // When brute force finds nothing, it compares a default handle against the grid's hit.
        sameVolume += (bestVolume ? bestVolume->getTypedHandle() : Handle<BoundingVolume>()) == hit.second;
        ++queries;
        ours += std::chrono::duration<double>(t1 - t0).count();
        brute += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_us_per_query"] = ours / queries * 1e6;
    state.counters["brute_us_per_query"] = brute / queries * 1e6;
    state.counters["ours_over_brute"] = ours / brute;
    // Both agreement counters are reported as fractions of all queries.
    state.counters["agreeing"] = static_cast<double>(agree) / queries;
    state.counters["same_volume"] = static_cast<double>(sameVolume) / queries;
}
BENCHMARK(BM_SegmentQuery)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
