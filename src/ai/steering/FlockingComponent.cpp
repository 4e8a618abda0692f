#include "ai/steering/FlockingComponent.h"

#include "ai/path/SquareGrid.h"
#include "ai/steering/SteeringComponent.h"
#include "audio/sound/SoundComponent.h"
#include "core/base/Assertions.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Random.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "physics/bodies/PhysicsComponent.h"

#include <string>

unsigned FlockingComponent::boidID = 0;

namespace {

TransformComponent* transformOf(Entity* e) {
    return e ? e->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
}

Handle<Entity> playerOf(const Coordinator& level) {
    return checked_handle_cast<Entity>(level.getDescendantByPath("Player"_s));
}

}  // namespace

FlockingComponent::FlockingComponent()
    : overrideTargetPos(false),
      population(0),
      neighborhoodSize(0.0f),
      cohesionWeight(0.0f),
      targetRadius(0.0f),
      cacheValid(false),
      reportedNoPlayer(false) {}

FlockingComponent::~FlockingComponent() = default;

void FlockingComponent::setFlockTarget(Vec4 position, Vec4 velocity) {
    flockTarget.pos = position;
    flockTarget.vel = velocity;
    flockTarget.fTime = 0.0;
}

bool FlockingComponent::atFlockTarget() {
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    return t && (t->getPosition() - flockTarget.pos).magnitude() < targetRadius;
}

void FlockingComponent::handleFlockMessage(const ReflectorPtr&, bool val) {
    overrideTargetPos = val;
}

void FlockingComponent::populateFlock() {
    for (unsigned i = 0; i < population; ++i) {
        spawnBoid(String::copyFrom("Boid" + std::to_string(boidID)));
        ++boidID;
    }
}

void FlockingComponent::spawnBoid(String) {}

void FlockingComponent::addBoid(Handle<Entity> boid) {
    boids.push_back(boid);
    inNeighborhood.resize(boids.size(), false);
    cacheValid = false;
}

TransformComponent* FlockingComponent::boidTransform(size_t slot) {
    if (cacheValid && slot < transformCache.size())
        return transformCache[slot];
    return transformOf(boids[slot].lookup().get());
}

void FlockingComponent::cacheTransforms() {
    transformCache.resize(boids.size());
    for (size_t i = 0; i < boids.size(); ++i)
        transformCache[i] = transformOf(boids[i].lookup().get());
    cacheValid = true;
}

unsigned FlockingComponent::prepNeighborhood(Handle<Entity> boid) {
    std::fill(inNeighborhood.begin(), inNeighborhood.end(), false);
    TransformComponent* own = transformOf(boid.lookup().get());
    if (!own)
        return 0;
    const Vec4 p = own->getPosition();
    Vec4 f = own->getOrientation().generateRotation().getColumn(2);
    f.normalize();
    const float rangeSq = neighborhoodSize * neighborhoodSize;
    unsigned count = 0;
    size_t self = boids.size();
    const size_t flags = std::min(boids.size(), inNeighborhood.size());
    for (size_t i = 0; i < flags; ++i) {
        inNeighborhood[i] = false;
        if (boids[i].getId() == boid.getId()) {
            self = i;
            continue;
        }
        TransformComponent* other = boidTransform(i);
        if (!other)
            continue;
        Vec4 d = other->getPosition() - p;
        // Compared squared first; the exact test decides at the boundary.
        const float distSq = d.magnitudeSquared();
        if (distSq > rangeSq && d.magnitude() > neighborhoodSize)
            continue;
        d.normalize();
        if (f.x * d.x + f.y * d.y + f.z * d.z < COS_HALF_NEIGHBORHOOD_ANGLE)
            continue;
        inNeighborhood[i] = true;
        ++count;
    }
    if (count != 0 && self < flags)
        inNeighborhood[self] = true;
    return count;
}

Vec4 FlockingComponent::getNeighborhoodCenter() {
    Vec4 sum;
    unsigned count = 0;
    const size_t flags = std::min(boids.size(), inNeighborhood.size());
    for (size_t i = 0; i < flags; ++i) {
        if (!inNeighborhood[i])
            continue;
        TransformComponent* t = boidTransform(i);
        if (!t)
            continue;
        const Vec4 p = t->getPosition();
        sum.x += p.x;
        sum.z += p.z;
        sum.w += p.w;
        ++count;
    }
    if (count != 0)
        sum *= 1.0f / static_cast<float>(count);
    return sum;
}

Vec4 FlockingComponent::getNeighborhoodAvgVel() {
    Vec4 sum;
    unsigned count = 0;
    const size_t flags = std::min(boids.size(), inNeighborhood.size());
    for (size_t i = 0; i < flags; ++i) {
        if (!inNeighborhood[i])
            continue;
        Entity* e = boids[i].lookup().get();
        PhysicsComponent* b = e ? e->getComponentAs<PhysicsComponent>("physics"_s).lookup().get() : nullptr;
        if (!b)
            continue;
        const Vec4 v = b->getVelocity();
        sum.x += v.x;
        sum.z += v.z;
        sum.w += v.w;
        ++count;
    }
    if (count != 0)
        sum *= 1.0f / static_cast<float>(count);
    return sum;
}

void FlockingComponent::cohesion(Handle<Entity> boid) {
    Entity* e = boid.lookup().get();
    SteeringComponent* steering = e ? e->getComponentAs<SteeringComponent>("steering"_s).lookup().get() : nullptr;
    if (!steering)
        return;
    const unsigned n = prepNeighborhood(boid);
    if (!overrideTargetPos)
        steering->setSteeringTarget(flockTarget.pos);
    steering->updatePursue(steering->getSteeringTarget(), flockTarget.vel, 1.0f);
    if (n > 0) {
        const Vec4 c = getNeighborhoodCenter();
        const Vec4 a = getNeighborhoodAvgVel();
        steering->updateSeek(c, 2.0f, Vec4(), false);
        steering->updateVelocityMatch(a, 1.0f);
    }
}

void FlockingComponent::doFrame() {
    TransformComponent* own = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    MapRootEntity* map = getAncestorOfType<MapRootEntity>().lookup().get();
    if (!own || !level || !map)
        return;
    TimeKeeper* master = level->getTimer("master"_s);
    flockTarget.fTime = master ? master->getFrameTimeSeconds() : 0.0;

    Entity* player = playerOf(*level).lookup().get();
    if (!player) {
        // Reported once, to the log: a level without a player would
        // otherwise report in every frame.
        if (!reportedNoPlayer)
            KV_WARN("Player not found!");
        reportedNoPlayer = true;
        return;
    }
    reportedNoPlayer = false;
    TransformComponent* playerTransform = transformOf(player);
    if (!playerTransform)
        return;
    auto murderFlock = [&]() {
        if (Object* parent = getParent().lookup().get())
            parent->murder();
        else
            KV_WARN("Unable to look up flock parent!");
    };
    if ((playerTransform->getPosition() - own->getPosition()).magnitude() > 55.0f) {
        murderFlock();
        return;
    }

    cacheTransforms();
    struct CacheGuard {
        bool& valid;
        ~CacheGuard() { valid = false; }
    } guard{cacheValid};

    std::fill(inNeighborhood.begin(), inNeighborhood.end(), true);
    const Vec4 centre = getNeighborhoodCenter();

    size_t i = 0;
    while (i < boids.size()) {
        if (boids[i].lookup()) {
            TransformComponent* t = boidTransform(i);
            if (!t)
                return;
            if ((centre - t->getPosition()).magnitude() > 4.0f)
                t->setPosition(centre);
            cohesion(boids[i]);
            ++i;
            continue;
        }
        // A dead boid leaves the flock; the entry that moves into its
        // position waits for the next frame.
        boids.erase(boids.begin() + static_cast<std::ptrdiff_t>(i));
        transformCache.erase(transformCache.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < inNeighborhood.size())
            inNeighborhood.erase(inNeighborhood.begin() + static_cast<std::ptrdiff_t>(i));
        if (boids.empty()) {
            murderFlock();
            return;
        }
        if (i == 0)
            i = 1;
        else if (boids[i - 1].getId() != boids.back().getId())
            ++i;
    }
    own->setPosition(centre);

    SquareGrid* grid =
        checked_handle_cast<SquareGrid>(map->getDescendantByPath(".MapData_mainPathGrid/grid"_s)).lookup().get();
    if (!grid)
        return;
    const GridCell cell = grid->getCellFromPoint(centre);
    if (cell.isValid() && !isWalkable(cell) && !boids.empty()) {
        const size_t slot = static_cast<size_t>(rand15()) % boids.size();
        if (TransformComponent* t = transformOf(boids[slot].lookup().get()))
            own->setPosition(t->getPosition());
    }
}

void FlockingComponent::onLoadComplete() {
    boids.resize(population);
    inNeighborhood.resize(population, false);
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    Handle<Entity> player = playerOf(*level);
    if (!player.lookup()) {
        KV_WARN("Player not found!");
        return;
    }
    if (SoundComponent* sound = getSiblingAs<SoundComponent>("sound"_s).lookup().get()) {
        sound->setListener(player);
        sound->playSoundEffect("FlockWhisper"_s);
    }
}

void FlockingComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (config && config->getDebugDrawFlockInfoEnabled())
        IDebugDrawCollector::resolve(dcc);
}
