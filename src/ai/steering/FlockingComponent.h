#pragma once

#include "ai/steering/BoidGrid.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <vector>

class DebugCollectorComponent;
class Entity;
class PhysicsComponent;
class SteeringComponent;
class TransformComponent;

typedef std::vector<Handle<Entity>> BoidContainer;
typedef BoidContainer::iterator BoidContIt;
typedef std::vector<bool> FlagCont;
typedef FlagCont::iterator FlagContIt;

// cos 50 degrees: half of the 100-degree cone in which a boid sees its
// neighbours.
inline constexpr float COS_HALF_NEIGHBORHOOD_ANGLE = 0.64278764f;

// Keeps a flock together (key "flocking"): every frame it recentres the flock
// on its boids, pulls boids that stray more than 4 units from the centre back
// onto it and drives each boid's "steering" through cohesion (pursue the
// flock target, seek the centre of its neighbourhood, match the
// neighbourhood's velocity). The flock lives only near the player: beyond 55
// units from it, the flock's entity dies. On load it plays "FlockWhisper"
// with the player as listener.
//
// Boids are entities with "transform", "physics" and "steering". The flock
// itself spawns none (spawnBoid only names them), so a flock whose boid
// slots stay empty dies in its first frames near the player; engine code
// hands it live boids through addBoid.
class FlockingComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(FlockingComponent)
public:
    struct FlockTarget {
        Vec4 pos;
        Vec4 vel;
        Seconds fTime = 0.0;
    };

    void doFrame() override;
    void onLoadComplete() override;
    void setFlockTarget(Vec4 position, Vec4 velocity);
    bool atFlockTarget();
    void handleFlockMessage(const ReflectorPtr& messageType, bool val);
    void populateFlock();
    void spawnBoid(String name);
    // Marks the boids that `boid` sees (within neighborhoodSize, inside its
    // cone); the number of them, the boid itself not counted.
    unsigned prepNeighborhood(Handle<Entity> boid);
    Vec4 getNeighborhoodCenter();
    Vec4 getNeighborhoodAvgVel();
    void cohesion(Handle<Entity> boid);
    void setPopulation(unsigned count) { population = count; }
    void setNeighborhoodSize(float size) { neighborhoodSize = size; }
    void setCohesionWeight(float weight) { cohesionWeight = weight; }
    void setTargetRadius(float radius) { targetRadius = radius; }
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

    // Engine code: a live boid joins the flock (with a neighbourhood flag).
    void addBoid(Handle<Entity> boid);
    const BoidContainer& getBoids() const { return boids; }
    const FlockTarget& getFlockTarget() const { return flockTarget; }
    bool isInNeighborhood(size_t slot) const { return slot < inNeighborhood.size() && inNeighborhood[slot]; }
    static unsigned getBoidID() { return boidID; }

protected:
    FlockingComponent();
    ~FlockingComponent() override;

private:
    // During a frame the boids' components are resolved once and the
    // boids are sorted into the BoidGrid; outside a frame every query walks
    // the flock.
    TransformComponent* boidTransform(size_t slot);
    // The boid's position (velocity); false when it has no transform (body).
    bool boidPosition(size_t slot, Vec4& out);
    bool boidVelocity(size_t slot, Vec4& out);
    // prepNeighborhood for a boid at p facing f (normalised), flags already
    // cleared.
    unsigned markNeighborhood(Handle<Entity> boid, const Vec4& p, const Vec4& f);
    // cohesion of the boid in `slot`, with what the frame's cache holds.
    void cohesionAt(size_t slot);
    // The steps of cohesion after the neighbourhood is marked.
    void steer(SteeringComponent& steering, unsigned neighbours);
    void beginFrameCache();
    void buildGrid();
    void clearFlags();

    BoidContainer boids;
    static unsigned boidID;
    bool overrideTargetPos;
    unsigned population;
    float neighborhoodSize;
    float cohesionWeight;
    float targetRadius;
    FlockTarget flockTarget;
    FlagCont inNeighborhood;
    FlagCont wasInNeighborhood;

    std::vector<TransformComponent*> transformCache;
    std::vector<PhysicsComponent*> bodyCache;
    std::vector<SteeringComponent*> steeringCache;
    // The boids' positions and velocities side by side for the frame (valid
    // where the transform or body is): the neighbourhood walks and averages
    // read these instead of each boid's components. A boid moved during the
    // frame is written through to both.
    std::vector<Vec4> positionCache;
    std::vector<Vec4> velocityCache;
    // Each boid's facing, as the neighbourhood test takes it (nothing turns
    // a boid during the flock's frame).
    std::vector<Vec4> facingCache;
    bool cacheValid;
    // The frame's boids by position; see BoidGrid for when it holds.
    BoidGrid grid;
    // One bit per slot, set while a query through the grid gathers its
    // neighbours (all clear between queries).
    std::vector<uint64_t> markBits;
    // The slots whose flag is set, in order, while markedValid.
    std::vector<uint32_t> marked;
    bool markedValid;
    // A missing player is reported once, not every frame.
    bool reportedNoPlayer;
};
