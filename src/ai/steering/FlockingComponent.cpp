#include "ai/steering/FlockingComponent.h"

#include "ai/path/SquareGrid.h"
#include "ai/steering/SteeringComponent.h"
#include "audio/sound/SoundComponent.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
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

#include <algorithm>
#include <cmath>
#include <string>

unsigned FlockingComponent::boidID = 0;

namespace {

TransformComponent* transformOf(Entity* e) {
    return e ? e->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
}

PhysicsComponent* bodyOf(Entity* e) {
    return e ? e->getComponentAs<PhysicsComponent>("physics"_s).lookup().get() : nullptr;
}

SteeringComponent* steeringOf(Entity* e) {
    return e ? e->getComponentAs<SteeringComponent>("steering"_s).lookup().get() : nullptr;
}

// The third column of the orientation's rotation matrix, computed alone (the
// same expressions as the whole matrix's).
Vec4 forwardOf(const Quaternion& q) {
    return Vec4(2.0f * (q.i * q.k + q.r * q.j), 2.0f * (q.j * q.k - q.r * q.i), 1.0f - 2.0f * (q.i * q.i + q.j * q.j),
                0.0f);
}

// Whether a boid facing f (unit length) sees another at offset d: within
// range (farSq a hair above its square) and inside the cone. Clearly out of
// range, or clearly behind, needs no square root; close to either edge the
// exact test decides (Vec4's length and normalisation, spelled out). Run for
// every boid of the nine cells about each boid, so it must stay inline.
inline bool sees(const Vec4& f, const Vec4& d, float range, float farSq) {
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    if (lengthSq > farSq)
        return false;
    const float dot = f.x * d.x + f.y * d.y + f.z * d.z;
    if (dot < 0.0f)
        return false;
    const float length = std::sqrt(lengthSq);
    if (length > range)
        return false;
    const float l = length > EPSILON ? length : 1.0f;
    return !(f.x * (d.x / l) + f.y * (d.y / l) + f.z * (d.z / l) < COS_HALF_NEIGHBORHOOD_ANGLE);
}

// Two cell coordinates in one key (the shift done unsigned).
int64_t packCell(int64_t cx, int64_t cz) {
    return static_cast<int64_t>((static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(static_cast<int32_t>(cz)));
}

Handle<Entity> playerOf(const Coordinator& level) {
    return checked_handle_cast<Entity>(level.getDescendantByPath("Player"_s));
}

// The mean in x, z and w (y stays 0) of the values `valueOf` yields for the
// flagged slots below `flags`: the marked list while it is valid, else every
// set flag.
template <class Flags, class ValueOf>
Vec4 flaggedMean(size_t flags, bool markedValid, const std::vector<uint32_t>& marked, const Flags& inNeighborhood,
                 ValueOf valueOf) {
    Vec4 sum;
    unsigned count = 0;
    auto add = [&](size_t i) {
        Vec4 v;
        if (!valueOf(i, v))
            return;
        sum.x += v.x;
        sum.z += v.z;
        sum.w += v.w;
        ++count;
    };
    if (markedValid) {
        for (uint32_t i : marked)
            if (i < flags)
                add(i);
    } else {
        for (size_t i = 0; i < flags; ++i)
            if (inNeighborhood[i])
                add(i);
    }
    if (count != 0)
        sum *= 1.0f / static_cast<float>(count);
    return sum;
}

}  // namespace

FlockingComponent::FlockingComponent()
    : overrideTargetPos(false),
      population(0),
      neighborhoodSize(0.0f),
      cohesionWeight(0.0f),
      targetRadius(0.0f),
      cacheValid(false),
      hashCell(0.0f),
      hashValid(false),
      markedValid(false),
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
    hashValid = false;
    markedValid = false;
}

TransformComponent* FlockingComponent::boidTransform(size_t slot) {
    if (cacheValid && slot < transformCache.size())
        return transformCache[slot];
    return transformOf(boids[slot].lookup().get());
}

PhysicsComponent* FlockingComponent::boidBody(size_t slot) {
    if (cacheValid && slot < bodyCache.size())
        return bodyCache[slot];
    return bodyOf(boids[slot].lookup().get());
}

bool FlockingComponent::boidPosition(size_t slot, Vec4& out) {
    if (cacheValid && slot < transformCache.size()) {
        if (!transformCache[slot])
            return false;
        out = positionCache[slot];
        return true;
    }
    TransformComponent* t = transformOf(boids[slot].lookup().get());
    if (t)
        out = t->getPosition();
    return t != nullptr;
}

bool FlockingComponent::boidVelocity(size_t slot, Vec4& out) {
    if (cacheValid && slot < bodyCache.size()) {
        if (!bodyCache[slot])
            return false;
        out = velocityCache[slot];
        return true;
    }
    PhysicsComponent* b = bodyOf(boids[slot].lookup().get());
    if (b)
        out = b->getVelocity();
    return b != nullptr;
}

void FlockingComponent::beginFrameCache() {
    transformCache.resize(boids.size());
    bodyCache.resize(boids.size());
    steeringCache.resize(boids.size());
    positionCache.resize(boids.size());
    velocityCache.resize(boids.size());
    for (size_t i = 0; i < boids.size(); ++i) {
        Entity* e = boids[i].lookup().get();
        transformCache[i] = transformOf(e);
        bodyCache[i] = bodyOf(e);
        steeringCache[i] = steeringOf(e);
        positionCache[i] = transformCache[i] ? transformCache[i]->getPosition() : Vec4();
        velocityCache[i] = bodyCache[i] ? bodyCache[i]->getVelocity() : Vec4();
    }
    cacheValid = true;
    buildHash();
}

bool FlockingComponent::cellOf(const Vec4& p, int64_t& key) const {
    const float fx = std::floor(p.x / hashCell), fz = std::floor(p.z / hashCell);
    if (!(std::fabs(fx) < 1.0e9f) || !(std::fabs(fz) < 1.0e9f))
        return false;
    key = packCell(static_cast<int64_t>(fx), static_cast<int64_t>(fz));
    return true;
}

void FlockingComponent::buildHash() {
    for (auto& b : buckets)
        b.second.clear();
    unbucketed.clear();
    hashValid = neighborhoodSize > 0.0f && std::isfinite(neighborhoodSize);
    if (!hashValid)
        return;
    hashCell = neighborhoodSize;
    for (size_t i = 0; i < transformCache.size(); ++i) {
        if (!transformCache[i])
            continue;
        const Vec4& p = positionCache[i];
        int64_t key = 0;
        if (cellOf(p, key))
            buckets[key].push_back(Hashed{static_cast<uint32_t>(i), boids[i].getId(), p});
        else
            unbucketed.push_back(static_cast<uint32_t>(i));
    }
}

void FlockingComponent::moveInHash(uint32_t slot, const Vec4& from, const Vec4& to) {
    if (!hashValid)
        return;
    int64_t key = 0;
    if (cellOf(from, key)) {
        std::vector<Hashed>& old = buckets[key];
        auto it = std::find_if(old.begin(), old.end(), [&](const Hashed& h) { return h.slot == slot; });
        if (it != old.end())
            old.erase(it);
    } else {
        auto it = std::find(unbucketed.begin(), unbucketed.end(), slot);
        if (it != unbucketed.end())
            unbucketed.erase(it);
    }
    if (cellOf(to, key))
        buckets[key].push_back(Hashed{slot, boids[slot].getId(), to});
    else
        unbucketed.push_back(slot);
}

void FlockingComponent::clearFlags() {
    if (markedValid) {
        for (uint32_t i : marked)
            if (i < inNeighborhood.size())
                inNeighborhood[i] = false;
    } else {
        std::fill(inNeighborhood.begin(), inNeighborhood.end(), false);
    }
    marked.clear();
    markedValid = true;
}

unsigned FlockingComponent::prepNeighborhood(Handle<Entity> boid) {
    clearFlags();
    return markNeighborhood(boid, transformOf(boid.lookup().get()));
}

unsigned FlockingComponent::markNeighborhood(Handle<Entity> boid, TransformComponent* own) {
    if (!own)
        return 0;
    const Vec4 p = own->getPosition();
    Vec4 f = forwardOf(own->getOrientation());
    f.normalize();
    const size_t flags = std::min(boids.size(), inNeighborhood.size());
    unsigned count = 0;
    size_t self = flags;
    const uint32_t boidId = boid.getId();
    const float range = neighborhoodSize;
    const float rangeSq = range * range;
    const float farSq = rangeSq * 1.0001f + 1e-12f;
    auto mark = [&](size_t i) {
        inNeighborhood[i] = true;
        marked.push_back(static_cast<uint32_t>(i));
        ++count;
    };
    // The boid's own slot (the last one, should it hold several).
    auto noteSelf = [&](size_t i) { self = (self == flags || i > self) ? i : self; };
    auto considerSlot = [&](size_t i) {
        Vec4 other;
        if (boidPosition(i, other)) {
            if (boids[i].getId() == boidId)
                noteSelf(i);
            else if (sees(f, other - p, range, farSq))
                mark(i);
        } else if (boids[i].getId() == boidId) {
            noteSelf(i);
        }
    };
    int64_t key = 0;
    if (cacheValid && hashValid && cellOf(p, key)) {
        // Anything within neighborhoodSize lies in the nine cells about the
        // boid's own (the four-component distance is never shorter than the
        // horizontal one).
        const int64_t cx = key >> 32;
        const int32_t cz = static_cast<int32_t>(static_cast<uint32_t>(key));
        for (uint32_t i : unbucketed)
            if (i < flags)
                considerSlot(i);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int32_t dz = -1; dz <= 1; ++dz) {
                auto it = buckets.find(packCell(cx + dx, cz + dz));
                if (it == buckets.end())
                    continue;
                for (const Hashed& h : it->second) {
                    if (h.slot >= flags)
                        continue;
                    if (h.id == boidId)
                        noteSelf(h.slot);
                    else if (sees(f, h.pos - p, range, farSq))
                        mark(h.slot);
                }
            }
        std::sort(marked.begin(), marked.end());
    } else {
        for (size_t i = 0; i < flags; ++i)
            considerSlot(i);
    }
    if (count != 0 && self < flags) {
        inNeighborhood[self] = true;
        marked.insert(std::lower_bound(marked.begin(), marked.end(), static_cast<uint32_t>(self)),
                      static_cast<uint32_t>(self));
    }
    return count;
}

Vec4 FlockingComponent::getNeighborhoodCenter() {
    return flaggedMean(std::min(boids.size(), inNeighborhood.size()), markedValid, marked, inNeighborhood,
                       [this](size_t i, Vec4& out) { return boidPosition(i, out); });
}

Vec4 FlockingComponent::getNeighborhoodAvgVel() {
    return flaggedMean(std::min(boids.size(), inNeighborhood.size()), markedValid, marked, inNeighborhood,
                       [this](size_t i, Vec4& out) { return boidVelocity(i, out); });
}

void FlockingComponent::steer(SteeringComponent& steering, unsigned neighbours) {
    if (!overrideTargetPos)
        steering.setSteeringTarget(flockTarget.pos);
    steering.updatePursue(steering.getSteeringTarget(), flockTarget.vel, 1.0f);
    if (neighbours > 0) {
        const Vec4 c = getNeighborhoodCenter();
        const Vec4 a = getNeighborhoodAvgVel();
        steering.updateSeek(c, 2.0f, Vec4(), false);
        steering.updateVelocityMatch(a, 1.0f);
    }
}

void FlockingComponent::cohesion(Handle<Entity> boid) {
    SteeringComponent* steering = steeringOf(boid.lookup().get());
    if (!steering)
        return;
    const unsigned n = prepNeighborhood(boid);
    steer(*steering, n);
}

void FlockingComponent::cohesionAt(size_t slot) {
    SteeringComponent* steering = steeringCache[slot];
    if (!steering)
        return;
    clearFlags();
    const unsigned n = markNeighborhood(boids[slot], transformCache[slot]);
    steer(*steering, n);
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

    beginFrameCache();
    struct CacheGuard {
        bool& valid;
        ~CacheGuard() { valid = false; }
    } guard{cacheValid};

    std::fill(inNeighborhood.begin(), inNeighborhood.end(), true);
    markedValid = false;
    const Vec4 centre = getNeighborhoodCenter();

    size_t i = 0;
    while (i < boids.size()) {
        if (boids[i].lookup()) {
            TransformComponent* t = boidTransform(i);
            if (!t)
                return;
            const Vec4 p = positionCache[i];
            if ((centre - p).magnitude() > 4.0f) {
                t->setPosition(centre);
                // A boid listed twice shares its transform between slots:
                // every slot of it reads the new place, as its transform does.
                for (size_t k = 0; k < transformCache.size(); ++k)
                    if (transformCache[k] == t)
                        positionCache[k] = centre;
                moveInHash(static_cast<uint32_t>(i), p, centre);
            }
            cohesionAt(i);
            ++i;
            continue;
        }
        // A dead boid leaves the flock; the entry that moves into its
        // position waits for the next frame.
        boids.erase(boids.begin() + static_cast<std::ptrdiff_t>(i));
        transformCache.erase(transformCache.begin() + static_cast<std::ptrdiff_t>(i));
        bodyCache.erase(bodyCache.begin() + static_cast<std::ptrdiff_t>(i));
        steeringCache.erase(steeringCache.begin() + static_cast<std::ptrdiff_t>(i));
        positionCache.erase(positionCache.begin() + static_cast<std::ptrdiff_t>(i));
        velocityCache.erase(velocityCache.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < inNeighborhood.size())
            inNeighborhood.erase(inNeighborhood.begin() + static_cast<std::ptrdiff_t>(i));
        markedValid = false;
        buildHash();  // the slots moved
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
    markedValid = false;
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    Handle<Entity> player = playerOf(*level);
    KV_CHECK_WARN(player.lookup(), , "Player not found!");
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
