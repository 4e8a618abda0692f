#include "support/BTTestSupport.h"

#include "ai/actions/BTFunctions.h"
#include "ai/path/SquareGrid.h"
#include "ai/steering/FlockingComponent.h"
#include "ai/steering/SteeringComponent.h"
#include "core/base/FormatText.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "physics/bodies/PhysicsComponent.h"

#include <cmath>
#include <string>
#include <vector>
#include "support/LogCapture.h"

namespace bttest {
namespace {

class FlockingTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        map = newEntity<MapRootEntity>(up(level), "Map");
        get(map)->addComponent<TransformComponent>(str("transform"));
        player = newEntity(up(level), "Player");
        playerAt(Vec4(0, 0, 0, 1));
        flockEntity = newEntity(up(map), "Flock");
        get(flockEntity)->addComponent<TransformComponent>(str("transform"));
        flock = get(get(flockEntity)->addComponent<FlockingComponent>(str("flocking")));
        flock->setNeighborhoodSize(5.0f);
    }
    void playerAt(Vec4 p) {
        Handle<TransformComponent> t = get(player)->getComponentAs<TransformComponent>(str("transform"));
        if (!t.lookup())
            t = get(player)->addComponent<TransformComponent>(str("transform"));
        get(t)->setPosition(p);
    }
    // A boid of the flock at p, facing +z.
    Handle<Entity> boid(const char* name, Vec4 p) {
        Handle<Entity> b = newEntity(up(map), name);
        get(b)->addComponent<TransformComponent>(str("transform")).lookup()->setPosition(p);
        get(b)->addComponent<PhysicsComponent>(str("physics"));
        SteeringComponent* s = get(get(b)->addComponent<SteeringComponent>(str("steering")));
        s->setMaxAccel(1.0f);
        s->setMaxSpeed(1.0f);
        flock->addBoid(b);
        return b;
    }
    Vec4 positionOf(Handle<Entity> e) {
        return get(e)->getComponentAs<TransformComponent>(str("transform")).lookup()->getPosition();
    }
    void frame() {
        masterFrame(1.0 / 60);
        flock->doFrame();
    }

    Handle<MapRootEntity> map;
    Handle<Entity> player, flockEntity;
    FlockingComponent* flock = nullptr;
};

TEST_F(FlockingTest, NeighbourhoodIsARangeAndAConeAhead) {
    Handle<Entity> a = boid("A", Vec4(0, 0, 0, 1));
    boid("Ahead", Vec4(0, 0, 5, 1));    // exactly at the range: a neighbour
    boid("Far", Vec4(0, 0, 5.01f, 1));  // beyond
    boid("Behind", Vec4(0, 0, -1, 1));  // outside the cone
    boid("Edge", Vec4(std::sqrt(1 - 0.64278764f * 0.64278764f) * 2, 0, 0.64278764f * 2, 1));  // on the cone's edge
    EXPECT_EQ(flock->prepNeighborhood(a), 2u);
    std::string flags;
    for (size_t i = 0; i < 5; ++i)
        flags += flock->isInNeighborhood(i) ? '1' : '0';
    EXPECT_EQ(flags, "11001");
    // The centre and the average velocity are horizontal averages.
    EXPECT_FLOAT_EQ(flock->getNeighborhoodCenter().z, (0 + 5 + 0.64278764f * 2) / 3);
    EXPECT_EQ(flock->getNeighborhoodCenter().y, 0.0f);

    // A boid that sees nobody keeps its own flag clear.
    Handle<Entity> lonely = boid("Lonely", Vec4(40, 0, 40, 1));
    EXPECT_EQ(flock->prepNeighborhood(lonely), 0u);
    EXPECT_FALSE(flock->isInNeighborhood(5));
}

TEST_F(FlockingTest, TheFlockRecentresPullsStraysAndSteersItsBoids) {
    Handle<Entity> near1 = boid("Near1", Vec4(1, 0, 0, 1));
    Handle<Entity> edge = boid("Edge", Vec4(-1, 0, 0, 1));
    boid("Near2", Vec4(0, 0, 1, 1));
    boid("Near3", Vec4(0, 0, -1, 1));
    Handle<Entity> stray = boid("Stray", Vec4(15, 0, 0, 1));
    flock->setFlockTarget(Vec4(0, 0, 30, 1), Vec4());
    frame();
    // The centre of the five is (3, 0, 0): the stray (12 away) is pulled onto
    // it, a boid exactly 4 away stays, and the flock moves to the centre.
    EXPECT_EQ(positionOf(stray), Vec4(3, 0, 0, 1));
    EXPECT_EQ(positionOf(edge), Vec4(-1, 0, 0, 1));
    EXPECT_EQ(positionOf(near1), Vec4(1, 0, 0, 1));
    EXPECT_EQ(positionOf(flockEntity), Vec4(3, 0, 0, 1));
    // Every boid's steering was asked to pursue the target.
    SteeringComponent* s = get(get(near1)->getComponentAs<SteeringComponent>(str("steering")));
    EXPECT_EQ(s->getSteeringTarget(), Vec4(0, 0, 30, 1));
    EXPECT_GT(s->getFinalOutput().accel.z, 0.0f);
}

TEST_F(FlockingTest, AFramesNeighbourhoodsAreTheWholeFlocksNeighbourhoods) {
    // A frame finds neighbours through cells of the neighbourhood's size;
    // the same boids steered one by one outside a frame (every query walks
    // the whole flock) get exactly the same requests.
    flock->setNeighborhoodSize(0.7f);
    Handle<Entity> otherEntity = newEntity(up(map), "Twin");
    get(otherEntity)->addComponent<TransformComponent>(str("transform"));
    FlockingComponent* twin = get(get(otherEntity)->addComponent<FlockingComponent>(str("flocking")));
    twin->setNeighborhoodSize(0.7f);
    std::vector<Handle<Entity>> mine, theirs;
    seedRand15(5);
    for (int i = 0; i < 60; ++i) {
        const float r = 1.5f * frand(), a = 6.2831853f * frand(), h = 6.2831853f * frand();
        const Vec4 p(r * std::cos(a), 0, r * std::sin(a), 1);
        const Quaternion q = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), h);
        const std::string number = std::to_string(i);
        mine.push_back(boid(std::string("M").append(number).c_str(), p));
        std::swap(flock, twin);
        theirs.push_back(boid(std::string("T").append(number).c_str(), p));
        std::swap(flock, twin);
        for (Handle<Entity> e : {mine.back(), theirs.back()}) {
            get(get(e)->getComponentAs<TransformComponent>(str("transform")))->setOrientation(q);
            get(get(e)->getComponentAs<PhysicsComponent>(str("physics")))
                ->setVelocity(Vec4(std::cos(h), 0, std::sin(h), 0));
        }
    }
    flock->setFlockTarget(Vec4(0, 0, 9, 1), Vec4(1, 0, 0, 0));
    twin->setFlockTarget(Vec4(0, 0, 9, 1), Vec4(1, 0, 0, 0));
    frame();
    int withNeighbours = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        withNeighbours += twin->prepNeighborhood(theirs[i]) > 0;
        twin->cohesion(theirs[i]);
        const SteeringOutput& a =
            get(get(mine[i])->getComponentAs<SteeringComponent>(str("steering")))->getFinalOutput();
        const SteeringOutput& b =
            get(get(theirs[i])->getComponentAs<SteeringComponent>(str("steering")))->getFinalOutput();
        EXPECT_EQ(a.accel.x, b.accel.x) << i;
        EXPECT_EQ(a.accel.z, b.accel.z) << i;
        EXPECT_EQ(a.orientation.x, b.orientation.x) << i;
    }
    EXPECT_GT(withNeighbours, 20);
}

TEST_F(FlockingTest, FrameNeighbourhoodsMatchTheWalkForTiltedBoidsAndAnyCellSize) {
    // Boids at several heights, turned every way (a tilted cone reaches
    // cells that a level one would not), one whose height is not a number
    // (every boid in range sees it), under ranges from much finer than the
    // flock's spread to most of it: a frame's grid finds exactly the
    // neighbourhoods that walking the whole flock finds.
    struct Case {
        float range;
        bool tilted;
        int leastWithNeighbours;
    };
    const Case cases[] = {{0.7f, false, 20}, {0.7f, true, 20}, {0.02f, true, 0}, {2.5f, true, 50}};
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(caseNumber);
        FlockingComponent* pair[2];
        for (int k = 0; k < 2; ++k) {
            Handle<Entity> e = newEntity(up(map), formatText("Pair%d_%d", caseNumber, k).toCString());
            get(e)->addComponent<TransformComponent>(str("transform"));
            pair[k] = get(get(e)->addComponent<FlockingComponent>(str("flocking")));
            pair[k]->setNeighborhoodSize(c.range);
            pair[k]->setFlockTarget(Vec4(0, 0, 9, 1), Vec4(1, 0, 0, 0));
        }
        std::vector<Handle<Entity>> boids[2];
        seedRand15(11 + caseNumber);
        for (int i = 0; i < 70; ++i) {
            const float r = 1.5f * frand(), a = 6.2831853f * frand(), h = 6.2831853f * frand();
            Vec4 p(r * std::cos(a), c.tilted ? frand() - 0.5f : 0.0f, r * std::sin(a), 1);
            if (c.tilted && i == 35)
                p.y = std::nanf("");
            Vec4 axis(0, 1, 0, 0);
            if (c.tilted) {
                axis = Vec4(frand() - 0.5f, frand() - 0.5f, frand() - 0.5f, 0);
                axis.normalize();
            }
            const Quaternion q = Quaternion::fromAxisAngle(axis, h);
            for (int k = 0; k < 2; ++k) {
                std::swap(flock, pair[k]);
                Handle<Entity> b = boid(formatText("C%d_%d_%d", caseNumber, k, i).toCString(), p);
                std::swap(flock, pair[k]);
                get(get(b)->getComponentAs<TransformComponent>(str("transform")))->setOrientation(q);
                get(get(b)->getComponentAs<PhysicsComponent>(str("physics")))
                    ->setVelocity(Vec4(std::cos(h), 0, std::sin(h), 0));
                boids[k].push_back(b);
            }
        }
        masterFrame(1.0 / 60);
        pair[0]->doFrame();
        int withNeighbours = 0;
        for (size_t i = 0; i < boids[1].size(); ++i) {
            withNeighbours += pair[1]->prepNeighborhood(boids[1][i]) > 0;
            pair[1]->cohesion(boids[1][i]);
            const SteeringOutput& framed =
                get(get(boids[0][i])->getComponentAs<SteeringComponent>(str("steering")))->getFinalOutput();
            const SteeringOutput& walked =
                get(get(boids[1][i])->getComponentAs<SteeringComponent>(str("steering")))->getFinalOutput();
            EXPECT_EQ(framed.accel.x, walked.accel.x) << i;
            EXPECT_EQ(framed.accel.z, walked.accel.z) << i;
            EXPECT_EQ(framed.orientation.x, walked.orientation.x) << i;
        }
        EXPECT_GE(withNeighbours, c.leastWithNeighbours);
        ++caseNumber;
    }
}

TEST_F(FlockingTest, ABoidPulledOntoTheCentreIsSeenThereInEverySlotItHolds) {
    // X is listed twice and strays; the boids after the pull see it at the
    // centre, in both of its slots, as its transform says.
    Handle<Entity> x = boid("X", Vec4(12, 0, 0, 1));
    for (const char* name : {"B1", "B2", "B3", "B4", "B5"})
        boid(name, Vec4(0, 0, 0, 1));
    flock->addBoid(x);
    boid("Last", Vec4(3, 0, -2, 1));
    // Slots: X B1 B2 B3 B4 B5 X Last; the centre is (3.375, 0, -0.25).
    frame();
    EXPECT_EQ(positionOf(x), Vec4(3.375f, 0, -0.25f, 1));
    // The flags are those of the last boid's neighbourhood: X in both slots
    // ahead of it, itself; the others lie outside its cone.
    std::string flags;
    for (size_t i = 0; i < 8; ++i)
        flags += flock->isInNeighborhood(i) ? '1' : '0';
    EXPECT_EQ(flags, "10000011");
}

TEST_F(FlockingTest, PursuePlayerAimsTheFlockAtThePlayer) {
    // The player has a transform but no body yet: nothing resolves.
    EXPECT_EQ(PursuePlayer(flockEntity), AS_InvalidHandle);
    playerAt(Vec4(3, 0, 4, 1));
    get(get(player)->addComponent<PhysicsComponent>(str("physics")))->setVelocity(Vec4(1, 0, 2, 0));
    EXPECT_EQ(PursuePlayer(flockEntity), AS_InProgress);
    EXPECT_EQ(flock->getFlockTarget().pos, Vec4(3, 0, 4, 1));
    EXPECT_EQ(flock->getFlockTarget().vel, Vec4(1, 0, 2, 0));
    EXPECT_EQ(PursuePlayer(player), AS_InvalidHandle);  // no flock there
}

TEST_F(FlockingTest, TheFlockLivesOnlyNearThePlayer) {
    boid("B", Vec4(0, 0, 0, 1));
    playerAt(Vec4(55, 0, 0, 1));
    frame();
    EXPECT_FALSE(get(flockEntity)->isDying());
    playerAt(Vec4(55.01f, 0, 0, 1));
    frame();
    EXPECT_TRUE(get(flockEntity)->isDying());
}

TEST_F(FlockingTest, AFlockWithoutLiveBoidsDiesAndAMissingPlayerIsReportedOnceToTheLog) {
    // Slots that no boid fills (the flock spawns none itself): the flock dies
    // in its first frames near the player.
    const unsigned before = FlockingComponent::getBoidID();
    flock->setPopulation(3);
    flock->populateFlock();
    EXPECT_EQ(FlockingComponent::getBoidID(), before + 3);
    flock->onLoadComplete();
    ASSERT_EQ(flock->getBoids().size(), 3u);
    frame();  // removes slots 0 and 2, skipping the one that moved to the front
    EXPECT_EQ(flock->getBoids().size(), 1u);
    EXPECT_FALSE(get(flockEntity)->isDying());
    frame();
    EXPECT_TRUE(get(flockEntity)->isDying());

    // Without a player: one warning in the log, no message box, the frame
    // does nothing.
    Handle<Entity> other = newEntity(up(map), "Flock2");
    get(other)->addComponent<TransformComponent>(str("transform"));
    FlockingComponent* f2 = get(get(other)->addComponent<FlockingComponent>(str("flocking")));
    get(player)->setName(str("Somebody"));
    LogCapture log;
    for (int i = 0; i < 5; ++i) {
        masterFrame(1.0 / 60);
        f2->doFrame();
    }
    EXPECT_EQ(log.count("Player not found!"), 1);
    EXPECT_TRUE(frametest::boxes().empty());
    EXPECT_FALSE(get(other)->isDying());
}

}  // namespace
}  // namespace bttest
