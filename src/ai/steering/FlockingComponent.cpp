/*
 * Runs a flock each frame. doFrame checks the player's distance, snapshots each boid's components,
 * position, velocity and facing into parallel caches indexed by slot, and sorts them into the
 * BoidGrid. It then pulls straying boids onto the flock centre and runs cohesion for each live
 * boid. A neighbourhood query sets flags in inNeighborhood and keeps the set slots, in order, in
 * marked, which the averaging helpers read; clearFlags must run before each marking. The caches
 * hold only inside doFrame, so outside it the same queries resolve components on every call.
 */
#include "ai/steering/FlockingComponent.h"

#include "ai/path/SquareGrid.h"
#include "ai/steering/SteeringComponent.h"
#include "audio/sound/SoundComponent.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/Hints.h"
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

// Shared by every flock; populateFlock advances it once per name, so the names Boid0, Boid1 and so
// on do not repeat across flocks.
unsigned FlockingComponent::boidID = 0;

namespace {

// The keys are made once: every boid is looked up every frame.
TransformComponent* transformOf(Entity* e) {
    static const String key = "transform"_s;
    return e ? e->getComponentAs<TransformComponent>(key).lookup().get() : nullptr;
}

PhysicsComponent* bodyOf(Entity* e) {
    static const String key = "physics"_s;
    return e ? e->getComponentAs<PhysicsComponent>(key).lookup().get() : nullptr;
}

SteeringComponent* steeringOf(Entity* e) {
    static const String key = "steering"_s;
    return e ? e->getComponentAs<SteeringComponent>(key).lookup().get() : nullptr;
}

// The third column of the orientation's rotation matrix, computed alone (the
// same expressions as the whole matrix's).
Vec4 boidForwardOf(const Quaternion& q) {
    return Vec4(2.0f * (q.i * q.k + q.r * q.j), 2.0f * (q.j * q.k - q.r * q.i), 1.0f - 2.0f * (q.i * q.i + q.j * q.j),
                0.0f);
}

// The boid's facing as the neighbourhood test takes it: normalised over all
// four components (w is 0).
Vec4 facingOf(const TransformComponent& t) {
    // Normalising once here lets sees compare a plain dot product against the cosine;
    // beginFrameCache stores the result per slot for the frame.
    Vec4 f = boidForwardOf(t.getOrientation());
    f.normalize();
    return f;
}

// Whether a boid facing f (unit length) sees another at offset d: within
// range and inside the cone, as Vec4's length and normalisation decide it.
// Most offsets are far from both edges, and then squares decide without a
// square root or a division: clearly out of range (farSq a hair above the
// range's square), clearly behind, or clearly within range (nearSq a hair
// below it) and clearly inside or outside the cone (hiSq and loSq the
// squared cosine plus and minus a margin far above the rounding of either
// way). Close to an edge the exact test decides. Run for every boid of the
// cells about each boid, so it must stay inline.
struct Sight {
    float range, farSq, nearSq, hiSq, loSq;
    // With range 10, farSq is about 100.01 and nearSq 99.99; offsets whose squared length falls
    // between them go to the exact test.
    explicit Sight(float r)
        : range(r),
          farSq(r * r * 1.0001f + 1e-12f),
          nearSq(r * r * 0.9999f),
          hiSq((COS_HALF_NEIGHBORHOOD_ANGLE + 1e-4f) * (COS_HALF_NEIGHBORHOOD_ANGLE + 1e-4f)),
          loSq((COS_HALF_NEIGHBORHOOD_ANGLE - 1e-4f) * (COS_HALF_NEIGHBORHOOD_ANGLE - 1e-4f)) {}
};

inline bool sees(const Vec4& f, const Vec4& d, const Sight& sight) {
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    // The hair above r squared keeps offsets that the exact square root would still put within
    // range from being dropped here.
    if (lengthSq > sight.farSq)
        return false;
    const float dot = f.x * d.x + f.y * d.y + f.z * d.z;
    // A negative dot means a cosine below zero, which the exact test would also reject against the
    // positive COS_HALF_NEIGHBORHOOD_ANGLE.
    if (dot < 0.0f)
        return false;
    // Offsets shorter than 1e-5 are left to the exact test, which treats
    // those within EPSILON of zero apart.
    if (lengthSq < sight.nearSq && lengthSq > 1e-10f) {
        // dot is not negative here, so comparing squares keeps the order of dot/length against the
        // cosine. For example, f = (0,0,1) and d = (3,0,4) give dotSq 16 against about 0.413 * 25
        // = 10.3, so the boid is seen.
        const float dotSq = dot * dot;
        if (dotSq > sight.hiSq * lengthSq)
            return true;
        if (dotSq < sight.loSq * lengthSq)
            return false;
    }
    const float length = std::sqrt(lengthSq);
    if (length > sight.range)
        return false;
    // A coincident boid (d all zero) gives a dot of 0, below the cosine, so a boid at exactly the
    // same place is never seen.
    const float l = length > EPSILON ? length : 1.0f;
    return !(f.x * (d.x / l) + f.y * (d.y / l) + f.z * (d.z / l) < COS_HALF_NEIGHBORHOOD_ANGLE);
}

// doFrame and onLoadComplete both find the player by the path "Player" under the level.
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
    // The marked list holds only set flags, so the mean visits the neighbours rather than the
    // whole flock; entries at or above flags are skipped.
    if (markedValid) {
        for (uint32_t i : marked)
            if (i < flags)
                add(i);
    } else {
        for (size_t i = 0; i < flags; ++i)
            if (inNeighborhood[i])
                add(i);
    }
    // With no values the sum is returned unscaled, so there is no division by zero. Positions with
    // x equal to 2 and 4 give a mean x of 3.
    if (count != 0)
        sum *= 1.0f / static_cast<float>(count);
    return sum;
}

}  // namespace

// The caches and the marked list start invalid, so the first queries walk the whole flock.
FlockingComponent::FlockingComponent()
    : overrideTargetPos(false),
      population(0),
      neighborhoodSize(0.0f),
      cohesionWeight(0.0f),
      targetRadius(0.0f),
      cacheValid(false),
      markedValid(false),
      reportedNoPlayer(false) {}

FlockingComponent::~FlockingComponent() = default;

void FlockingComponent::setFlockTarget(Vec4 position, Vec4 velocity) {
    flockTarget.pos = position;
    flockTarget.vel = velocity;
    // doFrame overwrites this with the master timer's frame time.
    flockTarget.fTime = 0.0;
}

bool FlockingComponent::atFlockTarget() {
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    // Measures the flock entity's own transform, not any boid, and needs a strictly smaller
    // distance; it is false without a transform.
    return t && (t->getPosition() - flockTarget.pos).magnitude() < targetRadius;
}

void FlockingComponent::handleFlockMessage(const ReflectorPtr&, bool val) {
    overrideTargetPos = val;
}

void FlockingComponent::populateFlock() {
    for (unsigned i = 0; i < population; ++i) {
        // spawnBoid does nothing, so in practice this only advances boidID by population.
        spawnBoid(String::copyFrom("Boid" + std::to_string(boidID)));
        ++boidID;
    }
}

void FlockingComponent::spawnBoid(String) {}

void FlockingComponent::addBoid(Handle<Entity> boid) {
    boids.push_back(boid);
    inNeighborhood.resize(boids.size(), false);
    // A new slot shifts nothing but changes the count, so the caches, the grid and the marked list
    // are all dropped; the new flag starts false.
    cacheValid = false;
    grid.invalidate();
    markedValid = false;
}

TransformComponent* FlockingComponent::boidTransform(size_t slot) {
    if (cacheValid && slot < transformCache.size())
        return transformCache[slot];
    // Outside a frame (or beyond the cache) the transform is resolved through the handle on every
    // call.
    return transformOf(boids[slot].lookup().get());
}

bool FlockingComponent::boidPosition(size_t slot, Vec4& out) {
    if (cacheValid && slot < transformCache.size()) {
        // A null cached transform means no position, as it does on the uncached path.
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
    // Every cache gets boids.size() entries, so slot i indexes each one alike; missing components
    // are cached as null with a Vec4() placeholder.
    transformCache.resize(boids.size());
    bodyCache.resize(boids.size());
    steeringCache.resize(boids.size());
    positionCache.resize(boids.size());
    velocityCache.resize(boids.size());
    facingCache.resize(boids.size());
    for (size_t i = 0; i < boids.size(); ++i) {
        Entity* e = boids[i].lookup().get();
        transformCache[i] = transformOf(e);
        bodyCache[i] = bodyOf(e);
        steeringCache[i] = steeringOf(e);
        positionCache[i] = transformCache[i] ? transformCache[i]->getPosition() : Vec4();
        velocityCache[i] = bodyCache[i] ? bodyCache[i]->getVelocity() : Vec4();
        facingCache[i] = transformCache[i] ? facingOf(*transformCache[i]) : Vec4();
    }
    cacheValid = true;
    // The grid is built from this snapshot, so its slot numbers match the caches.
    buildGrid();
}

void FlockingComponent::buildGrid() {
    // neighborhoodSize serves as the grid's query range and cell basis.
    grid.build(neighborhoodSize, transformCache, positionCache, boids);
}

void FlockingComponent::clearFlags() {
    // With a valid list only the set slots are cleared, which costs per neighbour rather than per
    // boid; either way the result is all flags false with an empty, valid list.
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
    // Looked up live, not from the cache. Without a transform the flags stay cleared and 0 is
    // returned.
    TransformComponent* own = transformOf(boid.lookup().get());
    if (!own)
        return 0;
    return markNeighborhood(boid, own->getPosition(), facingOf(*own));
}

unsigned FlockingComponent::markNeighborhood(Handle<Entity> boid, const Vec4& p, const Vec4& f) {
    const size_t flags = std::min(boids.size(), inNeighborhood.size());
    unsigned count = 0;
    size_t self = flags;
    const uint32_t boidId = boid.getId();
    const float range = neighborhoodSize;
    const Sight sight(range);
    // The grid cannot place a non-finite point, and it exists only while the frame's caches do.
    const bool throughGrid = cacheValid && grid.valid() && BoidGrid::finitePoint(p);
    // The grid finds neighbours out of slot order: they are gathered as
    // bits, which give the marked list in order afterwards.
    uint32_t lowWord = 0xFFFFFFFFu, highWord = 0;
    if (throughGrid)
        markBits.resize((flags + 63) / 64);
    auto mark = [&](size_t i) {
        inNeighborhood[i] = true;
        ++count;
        if (!throughGrid) {
            marked.push_back(static_cast<uint32_t>(i));
            return;
        }
        // Slot 70 goes to word 1, bit 6.
        const uint32_t word = static_cast<uint32_t>(i >> 6);
        markBits[word] |= uint64_t{1} << (i & 63);
        lowWord = std::min(lowWord, word);
        highWord = std::max(highWord, word);
    };
    // The boid's own slot (the last one, should it hold several).
    auto noteSelf = [&](size_t i) { self = (self == flags || i > self) ? i : self; };
    // A slot without a position can still be the boid itself, so it is still noted as self.
    auto considerSlot = [&](size_t i) {
        Vec4 other;
        if (boidPosition(i, other)) {
            // Matching by entity id means every listing of the same entity counts as self and
            // never as a neighbour.
            if (boids[i].getId() == boidId)
                noteSelf(i);
            else if (sees(f, other - p, sight))
                mark(i);
        } else if (boids[i].getId() == boidId) {
            noteSelf(i);
        }
    };
    if (throughGrid) {
        grid.forEachCandidate(
            p, f, range,
            [&](uint32_t i) KV_ALWAYS_INLINE {
                if (i < flags)
                    considerSlot(i);
            },
            [&](const BoidGrid::Gridded& h) KV_ALWAYS_INLINE {
                // Entries taken out carry kNoEntry, which is never below flags, so they are
                // skipped here; their boids come through the loose slots instead.
                if (h.slot >= flags)
                    return;
                if (h.id == boidId)
                    noteSelf(h.slot);
                else if (sees(f, h.pos - p, sight))
                    mark(h.slot);
            });
        // Only the touched words are scanned, and each is zeroed as it is read, so markBits is all
        // clear for the next query. With nothing marked, lowWord exceeds highWord and the loop
        // does not run.
        for (uint32_t word = lowWord; word <= highWord && word < markBits.size(); ++word) {
            uint64_t bits = markBits[word];
            markBits[word] = 0;
            while (bits != 0) {
                // ctz gives the lowest set bit and bits &= bits - 1 clears it, so slots come out
                // in ascending order; bits 0b101 in word 1 give slots 64 and 66.
                marked.push_back(word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits)));
                bits &= bits - 1;
            }
        }
    } else {
        for (size_t i = 0; i < flags; ++i)
            considerSlot(i);
    }
    // The boid is flagged only when it has a neighbour, so the averages then include it; it is not
    // added to count. lower_bound keeps marked sorted.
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
    // With the override on, the steering target set elsewhere is kept and only pursued.
    if (!overrideTargetPos)
        steering.setSteeringTarget(flockTarget.pos);
    steering.updatePursue(steering.getSteeringTarget(), flockTarget.vel, 1.0f);
    // The centre is sought with weight 2 and the velocity matched with weight 1, and only when
    // there are neighbours to average.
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
    // A boid without a transform gets no neighbours but still pursues the flock target.
    const unsigned n = transformCache[slot] ? markNeighborhood(boids[slot], positionCache[slot], facingCache[slot]) : 0;
    steer(*steering, n);
}

void FlockingComponent::doFrame() {
    TransformComponent* own = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    MapRootEntity* map = getAncestorOfType<MapRootEntity>().lookup().get();
    if (!own || !level || !map)
        return;
    TimeKeeper* master = level->getMasterTimer();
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
    // The distance is taken from the flock entity's transform; a flock too far away kills its
    // parent and does nothing else this frame.
    if ((playerTransform->getPosition() - own->getPosition()).magnitude() > 55.0f) {
        murderFlock();
        return;
    }

    beginFrameCache();
    // cacheValid drops on every way out of doFrame, including the early returns inside the loop
    // below.
    struct CacheGuard {
        bool& valid;
        ~CacheGuard() { valid = false; }
    } guard{cacheValid};

    // All flags set and the list marked invalid make the mean run over every boid with a
    // transform, giving the whole flock's centre.
    std::fill(inNeighborhood.begin(), inNeighborhood.end(), true);
    markedValid = false;
    const Vec4 centre = getNeighborhoodCenter();

    size_t i = 0;
    while (i < boids.size()) {
        if (boids[i].lookup()) {
            TransformComponent* t = boidTransform(i);
            // Returning here ends the frame early: the flock entity is not moved to the centre.
            if (!t)
                return;
            const Vec4 p = positionCache[i];
            // A boid more than 4 units from the centre is snapped onto it and taken out of the
            // grid, so later queries treat it as loose at its new place.
            if ((centre - p).magnitude() > 4.0f) {
                t->setPosition(centre);
                // A boid listed twice shares its transform between slots:
                // every slot of it reads the new place, as its transform does.
                for (size_t k = 0; k < transformCache.size(); ++k)
                    if (transformCache[k] == t) {
                        positionCache[k] = centre;
                        grid.moveOut(static_cast<uint32_t>(k));
                    }
            }
            // Runs after any snap, so the boid's neighbourhood is judged from its new position.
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
        facingCache.erase(facingCache.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < inNeighborhood.size())
            inNeighborhood.erase(inNeighborhood.begin() + static_cast<std::ptrdiff_t>(i));
        markedValid = false;
        buildGrid();  // the slots moved
        if (boids.empty()) {
            murderFlock();
            return;
        }
        if (i == 0)
            i = 1;
        else if (boids[i - 1].getId() != boids.back().getId())
            ++i;
    }
    // The centre is the one computed before any boid was snapped.
    own->setPosition(centre);

    SquareGrid* pathGrid =
        checked_handle_cast<SquareGrid>(map->getDescendantByPath(".MapData_mainPathGrid/grid"_s)).lookup().get();
    if (!pathGrid)
        return;
    const GridCell cell = pathGrid->getCellFromPoint(centre);
    // If the centre lies on a cell that is not walkable, the flock entity jumps to a randomly
    // chosen boid's live position instead.
    if (cell.isValid() && !isWalkable(cell) && !boids.empty()) {
        const size_t slot = static_cast<size_t>(rand15()) % boids.size();
        if (TransformComponent* t = transformOf(boids[slot].lookup().get()))
            own->setPosition(t->getPosition());
    }
}

void FlockingComponent::onLoadComplete() {
    // New slots hold empty handles; they fail lookup, so doFrame erases them.
    boids.resize(population);
    inNeighborhood.resize(population, false);
    markedValid = false;
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    Handle<Entity> player = playerOf(*level);
    // A missing player only warns; the sound still gets the handle as its listener.
    KV_CHECK_WARN(player.lookup(), , "Player not found!");
    if (SoundComponent* sound = getSiblingAs<SoundComponent>("sound"_s).lookup().get()) {
        sound->setListener(player);
        sound->playSoundEffect("FlockWhisper"_s);
    }
}

void FlockingComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    // Debug drawing resolves only while the global flock-info flag is on.
    if (config && config->getDebugDrawFlockInfoEnabled())
        IDebugDrawCollector::resolve(dcc);
}
