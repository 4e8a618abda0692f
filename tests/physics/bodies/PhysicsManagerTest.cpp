// What the physics step's sub-steps cost and what a frame may afford: only
// bodies that can meet a solid set the count of sub-steps, only what moved is
// registered and tested between them, a slow frame never makes the next one
// slower, and a frame time that is no finite number of seconds steps nothing.

#include "support/BetaLevelSupport.h"
#include "support/PhysicsTestSupport.h"

#include "reflected/PhysicsTestClasses.h"

#include "core/level/MapRootEntity.h"
#include "core/time/TimeSystem.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "reflection/runtime/PythonObject.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace physicstest;

namespace {

class PhysicsManagerTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // A map 60 units wide at the origin: 20 x 20 cells of 3 units.
        map = newEntity<MapRootEntity>(up(level), "Map");
        get(get(map)->addComponent<TransformComponent>(str("transform")))->setScale(Vec4(60, 60, 60, 0));
        Handle<Entity> holder = newEntity(up(map), ".MapData_partitioningGrid");
        PartitioningGrid* g = get(get(holder)->addComponent<PartitioningGrid>(str("partitioning")));
        g->setCellSize(3.0f);
        g->setSize(Vec4(60, 0, 60, 0));
        g->updateSize();
    }
    void TearDown() override {
        getSystemDeref<TimeSystem>()->setSource(str("BSTimeSource"));
        PhysicsTest::TearDown();
    }

    template <class B = RigidBody>
    Thing inMap(const char* name, Vec4 pos, int type = BV_BOX, Vec4 hitBox = Vec4(1, 1, 1, 0)) {
        Thing th = thing<B>(name, pos, type, hitBox);
        get(th.entity)->setParent(up(map));
        return th;
    }
    // A body held up against gravity, so that it moves only as it is sent.
    static Thing afloat(Thing th, Vec4 velocity = Vec4()) {
        th.b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
        th.b()->setVelocity(velocity);
        return th;
    }

    Handle<MapRootEntity> map;
};

TEST_F(PhysicsManagerTest, OnlyBodiesThatCanReachAGridSetTheCountOfSubSteps) {
    // A body 5,000 units beside the map (in no map), at a million units a
    // second: flying away or along the map's side it meets nothing this
    // frame; flying at the map it does.
    Thing far = afloat(thing<RigidBody>("Far", Vec4(5030, 1, 0)));
    struct Case {
        Vec4 velocity;
        int count;
    };
    const Case cases[] = {
        {Vec4(1e6f, 0, 0, 0), 1},
        {Vec4(0, 0, 1e6f, 0), 1},
        {Vec4(-1e6f, 0, 0, 0), StepPlan::kMostSteps},
        {Vec4(-2.9e5f, 0, 0, 0), 1},                     // 4,833 units this frame: short of the map
        {Vec4(-3.1e5f, 0, 0, 0), StepPlan::kMostSteps},  // 5,167: into it
    };
    for (const Case& c : cases) {
        far.b()->setVelocity(c.velocity);
        EXPECT_EQ(physics()->plan(1.0 / 60.0).count, c.count) << c.velocity;
    }
    // A push that can carry it to the map counts as well.
    far.b()->setVelocity(Vec4());
    far.b()->setAcceleration(Vec4(-1e9f, PhysicsManager::kGravity, 0, 0));
    EXPECT_EQ(physics()->plan(1.0 / 60.0).count, StepPlan::kMostSteps);
    far.b()->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));

    // Inside the map a body of 30 units a second takes two steps of 1/120 s,
    // whatever flies outside.
    far.b()->setVelocity(Vec4(1e6f, 0, 0, 0));
    Thing near = afloat(inMap("Near", Vec4(0, 1, 0)), Vec4(30, 0, 0, 0));
    EXPECT_EQ(physics()->plan(1.0 / 60.0).count, 2);
    physics()->step(1.0 / 60.0);
    EXPECT_EQ(physics()->getLastSteps().count, 2);
    EXPECT_FLOAT_EQ(near.t()->getPosition().x, 0.5f);
    EXPECT_NEAR(far.t()->getPosition().x, 5030.0f + 1e6f / 60.0f, 0.01f);
}

TEST_F(PhysicsManagerTest, BetweenSubStepsOnlyWhatMovedIsRegisteredAndTested) {
    // A crate a little way off a post (an immovable body), inside a sensor
    // (a trigger box without a body).
    Thing crate = afloat(inMap("Crate", Vec4(1.5f, 0.5f, 1.5f), BV_BOX, Vec4(0.6f, 0.6f, 0.6f, 0)));
    Thing post = inMap<PhysicsComponent>("Post", Vec4(2.15f, 0.5f, 1.5f), BV_BOX, Vec4(0.6f, 0.6f, 0.6f, 0));
    post.b()->setInverseMass(0.0f);
    Thing sensor = inMap<void>("Sensor", Vec4(1.5f, 0.5f, 1.5f), BV_BOX, Vec4(2, 2, 2, 0));
    sensor.v()->setTrigger(true);
    // Away from it, still things over many cells: 20 overlapping floors that
    // are sensors, 20 overlapping immovable boxes, and a wall.
    for (int i = 0; i < 20; ++i) {
        inMap<void>("Floor", Vec4(-15.0f + 0.1f * i, 0, -15), BV_BOX, Vec4(9, 0.2f, 9, 0)).v()->setTrigger(true);
        inMap<PhysicsComponent>("Box", Vec4(15, 0.5f + 0.1f * i, 15), BV_BOX, Vec4(4, 2, 4, 0)).b()->setInverseMass(0);
    }
    inMap<RigidBody>("Wall", Vec4(-15, 1, 15), BV_WALL, Vec4(20, 2, 1, 0)).b()->setInverseMass(0);
    frame(level);

    // Thrown at the post: two sub-steps of 1/60 s, the first carries it
    // 0.05 into the post, and the settling between them stops it.
    crate.b()->setVelocity(Vec4(6, 0, 0, 0));
    physics()->step(1.0 / 30.0);
    ASSERT_EQ(physics()->getLastSteps().count, 2);
    const SettleCounts& counts = physics()->getLastSettleCounts();
    EXPECT_EQ(counts.registrations, 1u);  // the crate
    EXPECT_EQ(counts.cells, 1u);          // its one cell
    EXPECT_EQ(counts.pairTests, 1u);      // the crate and the post: the sensor makes no contact
    EXPECT_LE(crate.t()->getPosition().x, 1.55f + 1e-4f);

    // A volume that came before the step (its frame has not registered it
    // yet) meets the sub-steps as one that moved: a crate dropped into the
    // post on the other side is pushed out of it.
    crate.b()->setVelocity(Vec4());
    frame(level);
    Thing late = afloat(inMap("Late", Vec4(2.7f, 0.5f, 1.5f), BV_BOX, Vec4(0.6f, 0.6f, 0.6f, 0)));
    physics()->step(1.0 / 30.0);
    EXPECT_EQ(physics()->getLastSettleCounts().registrations, 1u);
    EXPECT_EQ(physics()->getLastSettleCounts().pairTests, 1u);
    EXPECT_GE(late.t()->getPosition().x, 2.75f - 1e-4f);
}

TEST_F(PhysicsManagerTest, ASlowFrameNeverMakesTheNextOneSlower) {
    // The clock the step reads: each body's sub-step takes 5 ms of it, so a
    // sub-step of the four costs 20 ms, more than the 1/60 s it simulates.
    getSystemDeref<TimeSystem>()->setSource(str("ManualTimeSource"));  // 1000 ticks a second
    manualClock() = 0;
    std::vector<Thing> bodies;
    for (int i = 0; i < 4; ++i) {
        bodies.push_back(afloat(inMap<ClockedBody>("Costly", Vec4(-20.0f + 10 * i, 1, 0)), Vec4(1, 0, 0, 0)));
        checked_handle_cast<ClockedBody>(bodies.back().body).lookup()->cost = 5;
    }
    // Frames as the game loop takes them: each as long as the last one's
    // physics took on the clock, and 10 ms of drawing.
    auto play = [&](Seconds frameTime) {
        const TimerTicks before = manualClock();
        physics()->step(frameTime);
        return double(manualClock() - before) / 1000.0 + 0.010;
    };
    Seconds next = 1.0 / 60.0;
    for (int i = 0; i < 10; ++i)
        next = play(next);
    EXPECT_NEAR(next, 0.030, 1e-9);  // a sub-step a frame
    // A stall of a second: its frame takes the time of an ordinary one and
    // drops what it cannot afford, in sub-steps of the same length; so do
    // the frames after it.
    next = play(1.0);
    EXPECT_NEAR(next, 0.030, 1e-9);
    EXPECT_EQ(physics()->getLastSteps().count, 1);
    EXPECT_EQ(physics()->getLastSteps().step, 1.0 / 60.0);
    EXPECT_EQ(physics()->getLastSteps().simulated, 1.0 / 60.0);
    for (int i = 0; i < 5; ++i) {
        next = play(next);
        EXPECT_NEAR(next, 0.030, 1e-9) << i;
    }
    for (const Thing& th : bodies)
        EXPECT_TRUE(std::isfinite(th.t()->getPosition().x));

    // Bodies whose sub-steps cost little catch up on a stall in full.
    for (const Thing& th : bodies)
        checked_handle_cast<ClockedBody>(th.body).lookup()->cost = 0;
    const float x = bodies[0].t()->getPosition().x;
    play(1.0);
    EXPECT_EQ(physics()->getLastSteps().count, StepPlan::kMostSteps);
    EXPECT_EQ(physics()->getLastSteps().simulated, 1.0);
    EXPECT_NEAR(bodies[0].t()->getPosition().x, x + 1.0f, 1e-4f);
}

// The same through the level "Beta" and a script, as the issue was met.
class PhysicsFrameTimeTest : public frametest::BetaLevelTest<frametest::ScriptedLevelTest> {
protected:
    PhysicsManager* physics() { return PhysicsManager::of(*get(level)); }

    // step(value) as a script calls it.
    bool scriptStep(const char* value) {
        PythonObject handle;
        if (!pythonHooks().fromVariant(Variant(physics()->getTypedHandle()), handle))
            return false;
        PyObject* globals = PyDict_New();
        PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
        PyDict_SetItemString(globals, "physics", handle.get());
        const std::string source = std::string("import engine\nengine.Obj(physics).step(") + value + ")\n";
        PyObject* done = PyRun_String(source.c_str(), Py_file_input, globals, globals);
        const bool ran = done != nullptr;
        Py_XDECREF(done);
        PyErr_Clear();
        Py_DECREF(globals);
        return ran;
    }

    // Where the bodies of the level stand and how they move.
    std::vector<Vec4> state() {
        std::vector<Vec4> out;
        for (const Handle<SimpleComponent>& h : physics()->getComponents())
            if (const PhysicsComponent* b = unchecked_handle_cast<PhysicsComponent>(h).lookup().get()) {
                out.push_back(b->getVelocity());
                if (const TransformComponent* t = b->getSiblingAs<TransformComponent>(str("transform")).lookup().get())
                    out.push_back(t->getPosition());
            }
        return out;
    }
    static bool finite(const std::vector<Vec4>& values) {
        for (const Vec4& v : values)
            if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w)))
                return false;
        return true;
    }
};

TEST_F(PhysicsFrameTimeTest, AFrameTimeThatIsNoFiniteNumberOfSecondsMovesNothingWithOneWarning) {
    ASSERT_NE(physics(), nullptr);
    // The player walking off, so that there is something to move.
    at<PhysicsComponent>("Player/physics")->setVelocity(Vec4(1, 0, 2, 0));
    frame(level);
    const double inf = std::numeric_limits<double>::infinity();
    struct Bad {
        const char* script;  // as a script writes it
        double value;        // as C++ passes it
        const char* named;   // as the warning names it
    };
    const Bad bad[] = {{"-1e9", -1e9, "frame time -1e+09 s"},
                       {"float('inf')", inf, "frame time inf s"},
                       {"float('-inf')", -inf, "frame time -inf s"},
                       {"float('nan')", std::numeric_limits<double>::quiet_NaN(), "frame time nan s"},
                       {"-0.25", -0.25, "frame time -0.25 s"}};
    for (const Bad& b : bad) {
        for (const bool fromScript : {false, true}) {
            SCOPED_TRACE(std::string(b.script) + (fromScript ? " from a script" : " from C++"));
            const std::vector<Vec4> before = state();
            frametest::LogLines log;
            if (fromScript)
                EXPECT_TRUE(scriptStep(b.script));
            else
                physics()->step(b.value);
            EXPECT_EQ(state(), before);
            EXPECT_EQ(log.count("frame time", Logger_::I_WARNING), 1u);
            EXPECT_EQ(log.count(b.named, Logger_::I_WARNING), 1u);
            EXPECT_EQ(physics()->getLastSteps().count, 0);
        }
    }
    // 1e300 s: from C++ a long frame (a second is simulated), from a script
    // infinite (the script's number arrives as inf) and refused; either way
    // nobody is left without a number.
    {
        frametest::LogLines log;
        physics()->step(1e300);
        EXPECT_EQ(physics()->getLastSteps().simulated, StepPlan::kLongestFrame);
        EXPECT_TRUE(scriptStep("1e300"));
        EXPECT_EQ(log.count("frame time", Logger_::I_WARNING), 1u);
        EXPECT_EQ(log.count("frame time inf s", Logger_::I_WARNING), 1u);
    }
    for (int i = 0; i < 10; ++i)
        frame(level);
    EXPECT_TRUE(finite(state()));
}

}  // namespace
