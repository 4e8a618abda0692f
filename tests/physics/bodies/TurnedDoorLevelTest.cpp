// Hinged doors that a level script turned, in a loaded level: each stands
// turned by its yaw, its panel across the doorway it was turned to, swings
// open about its hinge from there and closes back to it; and a saved map
// that changes their swing angles brings them back where it says, within
// the swing, and one that hangs them on other hinges leaves them where they
// were laid.

#include "support/LevelScriptsSupport.h"
#include "support/NearMatchers.h"

#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

namespace turned_door_level_test {

using namespace frametest;

constexpr float kPi = std::numbers::pi_v<float>;

// The doors of the map "turneddoors", as its script lays them.
struct TurnedDoor {
    const char* name;
    float x;
    float yaw;
};
constexpr TurnedDoor kDoors[] = {
    {"door0", -12.0f, 0.0f}, {"door90", -6.0f, kPi / 2.0f}, {"doorMinus45", 0.0f, -kPi / 4.0f},
    {"door180", 6.0f, kPi},  {"door30", 12.0f, kPi / 6.0f},
};

// The orientation turned by `angle` about +y.
Quaternion yawed(float angle) {
    return Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), angle);
}

class TurnedDoorLevelTest : public ScriptedLevelTest {
protected:
    void TearDown() override {
        std::filesystem::remove(kSavedMap);
        ScriptedLevelTest::TearDown();
    }

    void loadDoors() {
        level = makeCurrent("TurnedDoors");
        ASSERT_TRUE(level.lookup());
        frames(2);  // the volumes take their places in the grid
    }

    template <class T>
    T* at(const std::string& path) {
        return checked_handle_cast<T>(get(level)->getDescendantByPath(str(path.c_str()))).lookup().get();
    }
    DoorPhysics* body(const TurnedDoor& door) {
        return at<DoorPhysics>(std::string("turneddoors/") + door.name + "/physics");
    }
    TransformComponent* transform(const TurnedDoor& door) {
        return at<TransformComponent>(std::string("turneddoors/") + door.name + "/transform");
    }

    // Frames of about 1/20 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(level, 205);
    }

    // Whether the volume that a segment dropped from above (x, z) to the
    // floor meets first, as the map's grid finds it, is the door's.
    bool panelAt(const TurnedDoor& door, Vec4 point) {
        PartitioningGrid* grid = at<PartitioningGrid>("turneddoors/.MapData_partitioningGrid/partitioning");
        const BoundingVolume* volume = at<BoundingVolume>(std::string("turneddoors/") + door.name + "/boundingVolume");
        if (!grid || !volume)
            return false;
        const SegmentHit hit = grid->checkSegment(Vec4(point.x, 2.35f, point.z, 1), Vec4(0, -2.3f, 0, 0));
        return hit.first.collided && hit.second.lookup().get() == volume;
    }

    // The door's middle, the way its closed panel runs along its doorway
    // (the panel's own z axis) and the way across it (its thickness).
    struct Doorway {
        Vec4 middle, along, across;
    };
    static Doorway doorwayOf(const TurnedDoor& door) {
        return {Vec4(door.x, 1.2f, 0.0f, 1.0f), Vec4(std::sin(door.yaw), 0, std::cos(door.yaw), 0),
                Vec4(std::cos(door.yaw), 0, -std::sin(door.yaw), 0)};
    }

    // The door stands as laid: turned by its yaw, its panel reaching both
    // ends of its doorway and not across it.
    void expectAsLaid(const TurnedDoor& door) {
        const Doorway way = doorwayOf(door);
        EXPECT_LT(turnBetween(transform(door)->getOrientation(), yawed(door.yaw)), 2e-3f);
        EXPECT_TRUE(panelAt(door, way.middle + way.along * 0.9f));
        EXPECT_TRUE(panelAt(door, way.middle - way.along * 0.9f));
        EXPECT_FALSE(panelAt(door, way.middle + way.across * 0.9f));
    }

    // A stand-in for the player: a component whose entity stands at
    // `position`.
    Handle<AbstractComponent> visitorAt(Vec4 position) {
        Handle<Entity> e = newEntity(up(level), "Visitor");
        Handle<TransformComponent> t = get(e)->addComponent<TransformComponent>(str("transform"));
        get(t)->setPosition(position);
        return unchecked_handle_cast<AbstractComponent>(get(e)->addComponent<TraceComponent>(str("player")));
    }

    static constexpr const char* kSavedMap = "savedmaps/turneddoors.py";
    Handle<Coordinator> level;
};

TEST_F(TurnedDoorLevelTest, AHingedDoorStandsTurnedByItsYawAndSwingsAboutItsHingeFromThere) {
    loadDoors();
    for (const TurnedDoor& door : kDoors) {
        SCOPED_TRACE(door.name);
        DoorPhysics* hinge = body(door);
        TransformComponent* t = transform(door);
        ASSERT_TRUE(hinge && t);
        const auto [middle, along, across] = doorwayOf(door);
        expectAsLaid(door);

        // A visitor on the door's own -z side swings it open about -y: its
        // swing angle grows, to its stop, and the panel turns with it.
        hinge->openDoor(visitorAt(middle + across * 0.3f - along * 2.0f));
        ASSERT_TRUE(hinge->getOpen());
        frames(40);
        const float open = hinge->getPrevAngle();
        EXPECT_GT(open, 1.4f);
        EXPECT_LE(open, kPi / 2.0f);
        EXPECT_LT(turnBetween(t->getOrientation(), yawed(door.yaw - open)), 2e-3f);
        const Vec4 openAlong(std::sin(door.yaw - open), 0, std::cos(door.yaw - open), 0);
        EXPECT_TRUE(panelAt(door, middle + openAlong * 0.9f));
        EXPECT_TRUE(panelAt(door, middle - openAlong * 0.9f));
        EXPECT_FALSE(panelAt(door, middle + along * 0.9f));

        // Closed, it comes back across its own doorway.
        hinge->interact(Handle<AbstractComponent>());
        EXPECT_FALSE(hinge->getOpen());
        frames(40);
        EXPECT_GT(hinge->getPrevAngle(), 0.0f);
        EXPECT_LT(hinge->getPrevAngle(), 0.1f);
        EXPECT_LT(turnBetween(t->getOrientation(), yawed(door.yaw)), 0.1f);
        EXPECT_TRUE(panelAt(door, middle + along * 0.9f));
        EXPECT_FALSE(panelAt(door, middle + across * 0.9f));
    }
}

TEST_F(TurnedDoorLevelTest, ASavedMapBringsItsDoorsBackTurnedAndOpenAsFarAsTheirSwingAllows) {
    // As the level editor writes it: one door saved half open, one with a
    // swing angle no door reaches.
    std::filesystem::create_directories("savedmaps");
    std::ofstream(kSavedMap) << "import serialization\n"
                                "MAP = 'turneddoors'\n"
                                "CHANGED = {\n"
                                "    'door90': {'physics': {'open': True, 'prevAngle': 0.5}},\n"
                                "    'door30': {'physics': {'open': True, 'prevAngle': 100.0}},\n"
                                "}\n"
                                "def build(root):\n"
                                "    serialization.buildSavedMap(root, MAP, CHANGED, [], [])\n";
    LogLines log;
    loadDoors();
    EXPECT_FALSE(log.contains("saved map turneddoors")) << "the saved map did not load";

    const TurnedDoor& halfOpen = kDoors[1];
    ASSERT_TRUE(body(halfOpen) && transform(halfOpen));
    EXPECT_FLOAT_EQ(body(halfOpen)->getPrevAngle(), 0.5f);
    EXPECT_LT(turnBetween(transform(halfOpen)->getOrientation(), yawed(halfOpen.yaw - 0.5f)), 2e-3f);

    // 100 rad is whole turns off -0.531: the door stands there, and says so.
    const TurnedDoor& spun = kDoors[4];
    ASSERT_TRUE(body(spun) && transform(spun));
    const float place = static_cast<float>(std::remainder(100.0, 2.0 * std::numbers::pi));
    EXPECT_NEAR(body(spun)->getPrevAngle(), place, 1e-5f);
    EXPECT_LT(turnBetween(transform(spun)->getOrientation(), yawed(spun.yaw - place)), 2e-3f);
    EXPECT_EQ(log.count("door30/physics: the swing angle 100 is outside the door's swing"), 1u);

    // Both close within a second or so, back to their doorways.
    for (const TurnedDoor* door : {&halfOpen, &spun}) {
        SCOPED_TRACE(door->name);
        body(*door)->interact(Handle<AbstractComponent>());
        frames(30);
        EXPECT_LT(std::fabs(body(*door)->getPrevAngle()), 0.1f);
        EXPECT_LT(turnBetween(transform(*door)->getOrientation(), yawed(door->yaw)), 0.1f);
    }
}

TEST_F(TurnedDoorLevelTest, ASavedMapThatHangsItsDoorsOnOtherHingesLeavesThemWhereTheScriptPlacedThem) {
    // The hinge the saved map hangs each door on, in the map's order.
    const Vec4 hinges[std::size(kDoors)] = {Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(1, 2, 0.5f, 0), Vec4(0, 1, 0, 0),
                                            Vec4(0, -1, 0, 0)};
    std::filesystem::create_directories("savedmaps");
    std::ofstream map(kSavedMap);
    map << "import serialization\n"
           "from _Kivra import Vec4\n"
           "MAP = 'turneddoors'\n"
           "CHANGED = {\n";
    for (size_t n = 0; n < std::size(kDoors); ++n)
        map << "    '" << kDoors[n].name << "': {'physics': {'pivot': Vec4(" << hinges[n].x << ", " << hinges[n].y
            << ", " << hinges[n].z << ", 0.0)}},\n";
    map << "}\n"
           "def build(root):\n"
           "    serialization.buildSavedMap(root, MAP, CHANGED, [], [])\n";
    map.close();
    LogLines log;
    loadDoors();
    EXPECT_FALSE(log.contains("saved map turneddoors")) << "the saved map did not load";

    for (size_t n = 0; n < std::size(kDoors); ++n) {
        const TurnedDoor& door = kDoors[n];
        SCOPED_TRACE(door.name);
        DoorPhysics* hinge = body(door);
        TransformComponent* t = transform(door);
        ASSERT_TRUE(hinge && t);
        const auto [middle, along, across] = doorwayOf(door);
        expectAsLaid(door);

        // Opened, it turns about its new hinge from there, to its stop.
        hinge->openDoor(visitorAt(middle + across * 0.3f - along * 2.0f));
        frames(40);
        const float open = hinge->getPrevAngle();
        EXPECT_GT(std::fabs(open), 1.4f);
        EXPECT_LE(std::fabs(open), kPi / 2.0f);
        Vec4 axis = hinges[n];
        axis.normalize();
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, open) * yawed(door.yaw)), 2e-3f);

        // Closed, it is back across its own doorway.
        hinge->interact(Handle<AbstractComponent>());
        frames(40);
        EXPECT_LT(std::fabs(hinge->getPrevAngle()), 0.1f);
        EXPECT_LT(turnBetween(t->getOrientation(), yawed(door.yaw)), 0.1f);
        EXPECT_TRUE(panelAt(door, middle + along * 0.9f));
        EXPECT_FALSE(panelAt(door, middle + across * 0.9f));
    }
}

}  // namespace turned_door_level_test
