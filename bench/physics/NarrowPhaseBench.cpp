// The narrow phase: ns per pair of our pair tests (through the collision
// table's direct test, as colliding runs it once the broad phase has found
// both volumes, with the check that the volumes' placements are current and
// the contact made and freed) against Bullet's own box-box and sphere-box
// tests on the same shapes, interleaved batch by batch (thread processor
// time, the order swapped every round). Bullet is given its shapes and
// transforms ready-made; ours reads them from the volumes as the broad phase
// does.

#include "PhysicsBenchLevel.h"

#include "support/InterleavedPair.h"

#include "core/math/Random.h"
#include "physics/contacts/Collision.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btDiscreteCollisionDetectorInterface.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

enum PairKind { SPHERE_SPHERE, SPHERE_BOX, BOX_BOX_ALIGNED, BOX_BOX_ROTATED, SEGMENT_BOX };

constexpr int kPairs = 1024;

struct DeepestResult : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
        if (depth < deepest) {
            deepest = depth;
            n = normal;
            p = point;
        }
        ++points;
    }
    btScalar deepest = BT_LARGE_FLOAT;
    btVector3 n, p;
    int points = 0;
};

btTransform toBullet(const Vec4& p, const Quaternion& q) {
    return btTransform(btQuaternion(q.i, q.j, q.k, q.r), btVector3(p.x, p.y, p.z));
}

struct Pair {
    BoundingVolume* receiver;
    BoundingVolume* other;
    // Bullet's copy of the same shapes.
    std::unique_ptr<btCollisionShape> shapeA, shapeB;
    btCollisionObject objA, objB;
    btTransform ta, tb;
};

Quaternion randomTurn(bool rotated) {
    if (!rotated)
        return Quaternion();
    Vec4 axis(randomFloat(-1, 1), randomFloat(-1, 1), randomFloat(-1, 1), 0);
    axis.normalize();
    return Quaternion::fromAxisAngle(axis, randomFloat(0, 3.14159f));
}

// Pairs placed so that about half of them touch. Without contacts the other
// side's entity has no body: the shapes still touch, and no contact is made.
std::vector<std::unique_ptr<Pair>> makePairs(PhysicsBenchLevel& level, PairKind kind, bool contacts) {
    seedRand15(7);
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int i = 0; i < kPairs; ++i) {
        auto pair = std::make_unique<Pair>();
        const Vec4 base(static_cast<float>(i % 32) * 10.0f, 0.0f, static_cast<float>(i / 32) * 10.0f, 1.0f);
        const Vec4 offset(randomFloat(-1.6f, 1.6f), randomFloat(-0.8f, 0.8f), randomFloat(-0.8f, 0.8f), 0.0f);
        const bool rotated = kind == BOX_BOX_ROTATED || kind == SPHERE_BOX || kind == SEGMENT_BOX;
        const Quaternion qa = randomTurn(kind == BOX_BOX_ROTATED);
        const Quaternion qb = randomTurn(rotated);
        const Vec4 size(randomFloat(0.5f, 1.5f), randomFloat(0.5f, 1.5f), randomFloat(0.5f, 1.5f), 0.0f);
        const Vec4 otherSize(randomFloat(0.5f, 1.5f), randomFloat(0.5f, 1.5f), randomFloat(0.5f, 1.5f), 0.0f);
        switch (kind) {
            case SPHERE_SPHERE:
                pair->receiver = level.add(base, qa, BV_SPHERE, Vec4(size.x, 0, 0, 0));
                pair->other = level.add(base + offset, qb, BV_SPHERE, Vec4(otherSize.x, 0, 0, 0));
                pair->shapeA = std::make_unique<btSphereShape>(size.x * 0.5f);
                pair->shapeB = std::make_unique<btSphereShape>(otherSize.x * 0.5f);
                break;
            case SPHERE_BOX:
                pair->receiver = level.add(base, qa, BV_SPHERE, Vec4(size.x, 0, 0, 0));
                pair->other = level.add(base + offset, qb, BV_BOX, otherSize, contacts);
                pair->shapeA = std::make_unique<btSphereShape>(size.x * 0.5f);
                pair->shapeB = std::make_unique<btBoxShape>(btVector3(otherSize.x, otherSize.y, otherSize.z) * 0.5f);
                break;
            case BOX_BOX_ALIGNED:
            case BOX_BOX_ROTATED:
                pair->receiver = level.add(base, qa, BV_BOX, size);
                pair->other = level.add(base + offset, qb, BV_BOX, otherSize, contacts);
                pair->shapeA = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f);
                pair->shapeB = std::make_unique<btBoxShape>(btVector3(otherSize.x, otherSize.y, otherSize.z) * 0.5f);
                break;
            case SEGMENT_BOX:
                pair->receiver = level.add(base, qa, BV_BULLET, Vec4(0, 0, size.z * 2.0f, 0));
                pair->other = level.add(base + offset, qb, BV_BOX, otherSize);
                break;
        }
        pair->ta = toBullet(base, qa);
        pair->tb = toBullet(base + offset, qb);
        if (pair->shapeA) {
            pair->objA.setCollisionShape(pair->shapeA.get());
            pair->objA.setWorldTransform(pair->ta);
            pair->objB.setCollisionShape(pair->shapeB.get());
            pair->objB.setWorldTransform(pair->tb);
        }
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// Ours on every pair: the table entry, the contact made and freed.
int runOurs(std::vector<std::unique_ptr<Pair>>& pairs, CollisionList& contacts) {
    int hits = 0;
    for (auto& pair : pairs) {
        hits += pair->receiver->testPair(*pair->other, contacts);
    }
    for (Collision* c : contacts)
        Collision::destroy(c);
    contacts.clear();
    return hits;
}

void BM_NarrowPhase(benchmark::State& state) {
    const PairKind kind = static_cast<PairKind>(state.range(0));
    PhysicsBenchLevel level;
    auto pairs = makePairs(level, kind, state.range(1) != 0);
    CollisionList contacts;
    contacts.reserve(kPairs);

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    std::unique_ptr<btSphereBoxCollisionAlgorithm> sphereBox;

    int ourHits = 0, theirHits = 0;
    auto ours = [&](int64_t batches) {
        for (int64_t b = 0; b < batches; ++b)
            ourHits = runOurs(pairs, contacts);
    };
    auto bullet = [&](int64_t batches) {
        for (int64_t b = 0; b < batches; ++b) {
            int hits = 0;
            if (kind == BOX_BOX_ALIGNED || kind == BOX_BOX_ROTATED) {
                for (auto& pair : pairs) {
                    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
                    input.m_transformA = pair->ta;
                    input.m_transformB = pair->tb;
                    btBoxBoxDetector detector(static_cast<btBoxShape*>(pair->shapeA.get()),
                                              static_cast<btBoxShape*>(pair->shapeB.get()));
                    DeepestResult result;
                    detector.getClosestPoints(input, result, nullptr);
                    hits += result.points > 0;
                }
            } else {
                for (auto& pair : pairs) {
                    btCollisionObjectWrapper sphereWrap(nullptr, pair->shapeA.get(), &pair->objA, pair->ta, -1, -1);
                    btCollisionObjectWrapper boxWrap(nullptr, pair->shapeB.get(), &pair->objB, pair->tb, -1, -1);
                    if (!sphereBox) {
                        btCollisionAlgorithmConstructionInfo ci(&dispatcher, 1);
                        sphereBox =
                            std::make_unique<btSphereBoxCollisionAlgorithm>(nullptr, ci, &sphereWrap, &boxWrap, false);
                    }
                    btVector3 point, normal;
                    btScalar depth = 0;
                    const btScalar radius = static_cast<btSphereShape*>(pair->shapeA.get())->getRadius();
                    hits += sphereBox->getSphereDistance(&boxWrap, point, normal, depth, pair->ta.getOrigin(), radius,
                                                         0.0f);
                }
            }
            theirHits = hits;
        }
    };
    // One operation is one pair; a batch is every pair once.
    const bool hasAnchor = kind == SPHERE_BOX || kind == BOX_BOX_ALIGNED || kind == BOX_BOX_ROTATED;
    if (hasAnchor) {
        bench_pair::runInterleaved(
            state, [&](int64_t n) { ours(n / kPairs); }, [&](int64_t n) { bullet(n / kPairs); }, kPairs, 1.2);
        state.counters["ours_ns_per_pair"] = state.counters["ours_ns"];
        state.counters["bullet_ns_per_pair"] = state.counters["anchor_ns"];
        state.counters["ours_over_bullet"] = state.counters["ratio"];
        state.counters["bullet_touching"] = theirHits;
    } else {
        const int64_t t0 = bench_pair::threadNanoseconds();
        for (auto _ : state)
            ours(1);
        const double n = static_cast<double>(state.iterations()) * kPairs;
        state.counters["ours_ns_per_pair"] = static_cast<double>(bench_pair::threadNanoseconds() - t0) / n;
    }
    state.counters["touching"] = ourHits;
}
BENCHMARK(BM_NarrowPhase)
    ->ArgNames({"kind", "contact"})
    ->Args({SPHERE_SPHERE, 1})
    ->Args({SPHERE_BOX, 1})
    ->Args({BOX_BOX_ALIGNED, 1})
    ->Args({BOX_BOX_ROTATED, 1})
    ->Args({SEGMENT_BOX, 1})
    // Bullet's sphere-box test answers its point, normal and depth in
    // locals; ours also allocates the 288-byte contact record, fills it and
    // frees it. Without bodies ours makes none (and so also skips the point
    // and normal): a bound on what the record costs.
    ->Args({SPHERE_BOX, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
