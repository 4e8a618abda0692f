// A flock of 1,000 boids, one frame of flocking each operation, side by side
// with a baseline written here: the same cohesion (pursuit of the target,
// seek of the neighbourhood's centre, velocity matching, recentring) over
// plain arrays, with neighbours found through a uniform hash of cells the
// size of the neighbourhood. Reported: ms per frame of each and the ratio.

#include "ai/steering/FlockingComponent.h"
#include "ai/steering/SteeringComponent.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/object/Object.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"
#include "reflection/database/AutoReflector.h"
#include "support/InterleavedPair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int BOIDS = 1000;
constexpr float RADIUS = 1.0f;     // neighbourhood
constexpr float SPREAD = 3.5f;     // boids start within this distance of the centre
constexpr float MAX_ACCEL = 2.0f;  // every boid's steering limits
constexpr float MAX_PREDICTION = 1.0f;

// Positions carry w = 1, while velocity and heading carry w = 0; y is 0 in all three.
struct Boid {
    Vec4 pos, vel, fwd;
};

// Seed 7 makes every run start from the same flock. r = SPREAD*sqrt(u) spreads boids evenly over
// the disc of radius 3.5 rather than bunching them at its centre. Each boid moves at 0.5 along its
// heading h.
std::vector<Boid> makeBoids() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<Boid> out;
    for (int i = 0; i < BOIDS; ++i) {
        const float r = SPREAD * std::sqrt(u(rng)), a = 6.2831853f * u(rng), h = 6.2831853f * u(rng);
        out.push_back(Boid{Vec4(r * std::cos(a), 0, r * std::sin(a), 1), Vec4(std::cos(h), 0, std::sin(h), 0) * 0.5f,
                           Vec4(std::cos(h), 0, std::sin(h), 0)});
    }
    return out;
}

// ---- ours ------------------------------------------------------------------------------------------

struct FlockWorld {
    // Builds the same flock as objects: a player at (0, 0, 10), a flocking component with the
    // baseline's radius and target, then one entity per boid with transform, physics and steering.
    explicit FlockWorld(const std::vector<Boid>& boids) {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        level = construct<Coordinator>(defaultAllocationCategory);
        Handle<MapRootEntity> map = construct<MapRootEntity>(defaultAllocationCategory);
        map.lookup()->setName("Map"_s);
        map.lookup()->setParent(unchecked_handle_cast<Object>(level));
        map.lookup()->addComponent<TransformComponent>("transform"_s);
        Handle<Entity> player = entity("Player", unchecked_handle_cast<Object>(level));
        player.lookup()->addComponent<TransformComponent>("transform"_s).lookup()->setPosition(Vec4(0, 0, 10, 1));
        Handle<Entity> f = entity("Flock", unchecked_handle_cast<Object>(map));
        f.lookup()->addComponent<TransformComponent>("transform"_s);
        flock = f.lookup()->addComponent<FlockingComponent>("flocking"_s).lookup().get();
        flock->setNeighborhoodSize(RADIUS);
        flock->setFlockTarget(Vec4(0, 0, 10, 1), Vec4(0, 0, 1, 0));
        for (size_t i = 0; i < boids.size(); ++i) {
            Handle<Entity> b = entity(("Boid" + std::to_string(i)).c_str(), unchecked_handle_cast<Object>(map));
            TransformComponent* t = b.lookup()->addComponent<TransformComponent>("transform"_s).lookup().get();
            t->setPosition(boids[i].pos);
            t->setOrientation(Quaternion::fromDirectionWithAdaptingUpVector(boids[i].fwd));
            b.lookup()->addComponent<PhysicsComponent>("physics"_s).lookup()->setVelocity(boids[i].vel);
            SteeringComponent* s = b.lookup()->addComponent<SteeringComponent>("steering"_s).lookup().get();
            // These steering limits match the baseline's MAX_ACCEL and MAX_PREDICTION.
            s->setMaxAccel(MAX_ACCEL);
            s->setMaxSpeed(1.0f);
            s->setMaxPrediction(MAX_PREDICTION);
            flock->addBoid(b);
        }
    }
    ~FlockWorld() {
        level.lookup()->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
    }
    static Handle<Entity> entity(const char* name, Handle<Object> parent) {
        Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
        // copyFrom is used because the boid loop passes c_str() of a temporary string, which dies
        // at the end of that statement.
        e.lookup()->setName(String::copyFrom(name));
        e.lookup()->setParent(parent);
        return e;
    }
    Handle<Coordinator> level;
    // A raw pointer into the level, valid until the destructor murders the level.
    FlockingComponent* flock = nullptr;
};

// ---- the baseline ------------------------------------------------------------------------------------

struct HashFlock {
    // Works on its own copy of the boids, with one accel slot per boid.
    explicit HashFlock(const std::vector<Boid>& b) : boids(b), accel(b.size()) {}

    // cx goes in the high 32 bits and cz, as unsigned, in the low 32 bits, so a negative cz cannot
    // spill into cx's bits. For example, (1, -1) gives 0x1FFFFFFFF.
    static int64_t key(int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz); }
    // Returns acceleration of full strength toward the point `to`, flattened to the ground plane.
    static Vec4 seek(const Vec4& from, const Vec4& to) {
        Vec4 d = to - from;
        d.y = 0;
        d.normalize();
        return d * MAX_ACCEL;
    }

    void frame() {
        Vec4 centre;
        for (const Boid& b : boids)
            centre += Vec4(b.pos.x, 0, b.pos.z, b.pos.w);
        // The flock's mean position with y zeroed. BOIDS is nonzero, so the division is defined.
        centre *= 1.0f / static_cast<float>(boids.size());
        cells.clear();
        for (size_t i = 0; i < boids.size(); ++i) {
            // Recentring: a boid more than 4 from the centre is moved onto the centre before it is
            // hashed, so it is filed in its new cell.
            if ((centre - boids[i].pos).magnitude() > 4.0f)
                boids[i].pos = centre;
            // floor is used rather than truncation, so x = -0.5 lands in cell -1 instead of
            // sharing cell 0 with x = 0.5.
            cells[key(static_cast<int>(std::floor(boids[i].pos.x / RADIUS)),
                      static_cast<int>(std::floor(boids[i].pos.z / RADIUS)))]
                .push_back(static_cast<int>(i));
        }
        // The same target and target velocity that FlockWorld gives its component.
        const Vec4 target(0, 0, 10, 1), targetVel(0, 0, 1, 0);
        for (size_t i = 0; i < boids.size(); ++i) {
            const Boid& b = boids[i];
            const float distance = (target - b.pos).magnitude(), speed = b.vel.magnitude();
            // Pursuit looks ahead by MAX_PREDICTION unless the boid would reach the target sooner.
            // At distance 10 and speed 0.5, 10 >= 0.5, so the look-ahead is 1.0 and the seek aims
            // at (0, 0, 11).
            const float prediction = distance / MAX_PREDICTION >= speed ? MAX_PREDICTION : distance / speed;
            Vec4 a = seek(b.pos, target + targetVel * prediction);
            Vec4 sumPos, sumVel;
            int n = 0;
            const int cx = static_cast<int>(std::floor(b.pos.x / RADIUS)),
                      cz = static_cast<int>(std::floor(b.pos.z / RADIUS));
            // Cells are RADIUS wide, so every boid within RADIUS lies in the 3 by 3 block of cells
            // around b's cell.
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    auto it = cells.find(key(cx + dx, cz + dz));
                    if (it == cells.end())
                        continue;
                    for (int j : it->second) {
                        if (static_cast<size_t>(j) == i)
                            continue;
                        Vec4 d = boids[j].pos - b.pos;
                        if (d.magnitude() > RADIUS)
                            continue;
                        d.normalize();
                        // Only boids inside the view cone around b's heading count as neighbours.
                        if (b.fwd.dot(d) < COS_HALF_NEIGHBORHOOD_ANGLE)
                            continue;
                        sumPos += Vec4(boids[j].pos.x, 0, boids[j].pos.z, boids[j].pos.w);
                        sumVel += Vec4(boids[j].vel.x, 0, boids[j].vel.z, boids[j].vel.w);
                        ++n;
                    }
                }
            if (n > 0) {
                // b joins its neighbours in both averages, hence n + 1: three neighbours give inv
                // = 0.25.
                sumPos += Vec4(b.pos.x, 0, b.pos.z, b.pos.w);
                sumVel += Vec4(b.vel.x, 0, b.vel.z, b.vel.w);
                const float inv = 1.0f / static_cast<float>(n + 1);
                a += seek(b.pos, sumPos * inv) * 2.0f;
                const Vec4 diff = sumVel * inv - b.vel;
                // Velocity matching applies only when the gap exceeds MAX_ACCEL, and then at
                // exactly MAX_ACCEL along the gap's direction.
                if (diff.magnitudeSquared() > MAX_ACCEL * MAX_ACCEL) {
                    Vec4 m = diff;
                    m.normalize();
                    a += m * MAX_ACCEL;
                }
            }
            // accel is added to and never cleared, and positions are not advanced. After the first
            // frame's recentring, every frame therefore repeats the same work.
            accel[i] += a;
        }
    }

    std::vector<Boid> boids;
    std::vector<Vec4> accel;
    std::unordered_map<int64_t, std::vector<int>> cells;
};

void BM_Flocking1000(benchmark::State& state) {
    const std::vector<Boid> boids = makeBoids();
    FlockWorld world(boids);
    HashFlock baseline(boids);
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                world.flock->doFrame();
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                baseline.frame();
            benchmark::DoNotOptimize(baseline.accel.data());
        },
        1, 1.0);
    // Converts the ours_ns and anchor_ns counters to milliseconds.
    state.counters["ours_ms"] = state.counters["ours_ns"] / 1e6;
    state.counters["anchor_ms"] = state.counters["anchor_ns"] / 1e6;
}
BENCHMARK(BM_Flocking1000)->Unit(benchmark::kMillisecond);

}  // namespace
