// The editor with the game's scripts: loading the level to edit, the map
// commands, building objects from patterns with the placer and the wall
// placer (marked for saving), and a saved map that loads back.

#include "support/EditorTestSupport.h"
#include "support/LevelScriptsSupport.h"
#include "support/LogCapture.h"
#include "support/NearMatchers.h"

#include "platform/devbar/DevBar.h"

#include "core/debug/ConsoleCommand.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "physics/bodies/DoorPhysics.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/ViewerComponent.h"
#include "tools/console/ConsoleComponent.h"
#include "tools/editor/ObjectPlacerEditorTool.h"
#include "tools/editor/WallPlacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

using namespace frametest;
using editortest::asTool;
using editortest::rayFar;
using editortest::rayNear;

namespace {

class EditorScriptsTest : public DrawnLevelTest {
protected:
    void SetUp() override {
        DrawnLevelTest::SetUp();
        // The editor camera and the wall come from the game's objects; where
        // the game has none yet, the tests' stand-ins serve.
        PyRun_SimpleString(
            "import objects.GameObjects as game, EditorPieces as pieces\n"
            "for name in ('SkyCam', 'Wall'):\n"
            "    if not hasattr(game, name):\n"
            "        setattr(game, name, getattr(pieces, name))\n");
        previousUnprojector = EditorTool::setUnprojector(&editortest::stubUnproject);
        editorLevel = newLevel("EditorLevel");
        Handle<Entity> e = newEntity(up(editorLevel), "Editor");
        editorHandle = get(e)->addComponent<EditorControllerComponent>(str("editor"));
        std::filesystem::remove_all("savedmaps");
    }
    void TearDown() override {
        EditorTool::setUnprojector(previousUnprojector);
        std::filesystem::remove_all("savedmaps");
        ScriptedLevelTest::TearDown();
    }

    EditorControllerComponent* editor() { return get(editorHandle); }
    Coordinator* edited() { return get(editor()->getLevelCoordinator()); }
    MapRootEntity* room() {
        Coordinator* level = edited();
        return level ? checked_handle_cast<MapRootEntity>(level->getChild(str("editorroom"))).lookup().get() : nullptr;
    }
    template <class T>
    Handle<T> tool(const char* name) {
        Handle<T> h = construct<T>(defaultAllocationCategory);
        get(h)->setName(str(name));
        get(h)->setParent(up(editorLevel));
        return h;
    }
    // The names of the object's properties marked for saving, "a,b".
    static std::string edited(const Handle<Object>& obj) {
        Variant v = callPythonModuleFunction(str("EditorPieces"), str("editedProps"), {Variant(obj)});
        return std::string(v.get<String>().value.view());
    }
    static Handle<Object> part(const Handle<Entity>& e, const char* key) { return get(e)->getChild(str(key)); }
    static TransformComponent* transformOf(const Handle<Entity>& e) {
        return get(e)->getComponentAs<TransformComponent>(str("transform")).lookup().get();
    }
    // The entities of the map that are none of the map's own.
    std::vector<Handle<Entity>> placed() {
        std::vector<Handle<Entity>> out;
        for (const Handle<Object>& h : room()->getChildren()) {
            Handle<Entity> e = checked_handle_cast<Entity>(h);
            const Object* obj = h.lookup().get();
            if (e.lookup() && !obj->isDying() && obj->getName().view() != "block" && obj->getName().view() != "spare" &&
                !obj->getName().startsWith(str(".MapData_")))
                out.push_back(e);
        }
        return out;
    }

    Handle<Coordinator> editorLevel;
    Handle<EditorControllerComponent> editorHandle;
    EditorTool::Unprojector previousUnprojector = nullptr;
};

TEST_F(EditorScriptsTest, TheEditedLevelIsAStoppedSubLevelWithTheEditorCamera) {
    editor()->setCamera(EditorControllerComponent::CAM_FREE);
    editor()->loadLevelCommand(str("EditorRoom"));
    Coordinator* first = edited();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName().view(), "Level");
    EXPECT_EQ(first->getParent(), up(editorLevel));
    EXPECT_EQ(first->getLoopState(), Coordinator::LOOP_STOP);
    EXPECT_EQ(editor()->getCamera(), EditorControllerComponent::CAM_SKY);
    Handle<Entity> camera = checked_handle_cast<Entity>(first->getChild(str(".EditorCamera")));
    ASSERT_TRUE(camera.lookup());
    EXPECT_TRUE(get(camera)->getComponentAs<ViewerComponent>(str("viewer")).lookup());
    GraphicsManager2* graphics =
        checked_handle_cast<GraphicsManager2>(first->getManager(str("graphics2"))).lookup().get();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->getCurrentCamera(), camera);

    // A new load replaces it; the old one dies.
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(edited(), nullptr);
    EXPECT_NE(edited(), first);
    EXPECT_TRUE(first->isDying());
    cremateDeadObjects();

    // A level that cannot be loaded leaves the edited one edited, named.
    Coordinator* kept = edited();
    LogCapture log;
    editor()->loadLevelCommand(str("NoSuchLevel"));
    EXPECT_EQ(edited(), kept);
    EXPECT_EQ(kept->getName().view(), "Level");
    EXPECT_FALSE(kept->isDying());
}

TEST_F(EditorScriptsTest, MapCommandsReportWhatIsMissing) {
    {
        LogCapture log;
        editor()->loadMapCommand(str("editorroom"));
        editor()->saveMapCommand(str("editorroom"));
        EXPECT_EQ(log.count("No level loaded.", Logger_::I_WARNING), 2u);
    }
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    {
        LogCapture log;
        editor()->saveMapCommand(str("m1"));
        EXPECT_EQ(log.count("m1 was not found in Level (EditorRoom)", Logger_::I_WARNING), 1u);
        editor()->saveMapCommand(str(".EditorCamera"));
        EXPECT_EQ(log.count(".EditorCamera is not a map.", Logger_::I_WARNING), 1u);
        EXPECT_FALSE(std::filesystem::exists("savedmaps"));
    }

    // Loading a map that is there replaces it.
    MapRootEntity* old = room();
    editor()->loadMapCommand(str("editorroom"));
    EXPECT_TRUE(old->isDying());
    ASSERT_NE(room(), nullptr);
    EXPECT_NE(room(), old);
    cremateDeadObjects();

    // A load that fails leaves the old map, under its name.
    room()->setName(str("notamap"));
    Object* kept = get(edited()->getChild(str("notamap")));
    LogCapture log;
    editor()->loadMapCommand(str("notamap"));
    EXPECT_EQ(log.count("this map cannot be built", Logger_::I_WARNING), 1u);
    EXPECT_EQ(get(edited()->getChild(str("notamap"))), kept);
    EXPECT_FALSE(kept->isDying());
}

TEST_F(EditorScriptsTest, ThePlacerSetsObjectsDownOnWhatTheRayMeets) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    Handle<ObjectPlacerEditorTool> placerHandle = tool<ObjectPlacerEditorTool>("place");
    ObjectPlacerEditorTool* placer = get(placerHandle);
    for (const char* pattern : {"Crate", "Marker", "Picture", "Point", "Ghost", "Broken"})
        placer->addObjectType(str("EditorPieces"), str(pattern));
    // A frame of the stopped level brings the block into the grid.
    frame(editorLevel);

    struct Case {
        int type;
        Vec4 near, far;
        Vec4 position;
        const char* marked;
    };
    const Case cases[] = {
        // The ground: the crate rests 2 above it; the marker's origin is on it.
        {0, Vec4(0, 10, 0, 1), Vec4(0, -10, 20, 1), Vec4(0, 2, 10, 1), "position"},
        {1, Vec4(0, 10, 0, 1), Vec4(0, -10, 20, 1), Vec4(0, 0, 10, 1), "position"},
        // Straight down onto the block's top (y = 4).
        {0, Vec4(10, 10, 0, 1), Vec4(10, -10, 0, 1), Vec4(10, 6, 0, 1), "position"},
        // Turned to the surface: its z axis down, its depth 0.1 then.
        {2, Vec4(10, 10, 0, 1), Vec4(10, -10, 0, 1), Vec4(10, 4.1f, 0, 1), "orientation,position"},
        // No volume: at the ray's point.
        {3, Vec4(0, 10, 0, 1), Vec4(0, -10, 20, 1), Vec4(0, 0, 10, 1), "position"},
    };
    for (const Case& c : cases) {
        rayNear = c.near;
        rayFar = c.far;
        placer->setCurrentType(c.type);
        const size_t before = placed().size();
        placer->onMouseDown(3, 0, 0);  // any button places
        std::vector<Handle<Entity>> now = placed();
        ASSERT_EQ(now.size(), before + 1) << "type " << c.type;
        EXPECT_TRUE(Vec4Near(transformOf(now.back())->getPosition(), c.position, 1e-4f));
        EXPECT_EQ(edited(part(now.back(), "transform")), c.marked) << "type " << c.type;
    }
    // The picture is turned to the block's top (the rotation built from the
    // direction -n), and rests by its turned box: 0.1 deep.
    const Quaternion q = transformOf(placed()[3])->getOrientation(), aligned(Vec4(0, -1, 0, 0));
    EXPECT_NEAR(q.r, aligned.r, 1e-5f);
    EXPECT_NEAR(q.i, aligned.i, 1e-5f);
    EXPECT_NEAR(q.j, aligned.j, 1e-5f);
    EXPECT_NEAR(q.k, aligned.k, 1e-5f);

    // No transform: left where the pattern put it; a failing pattern and an
    // empty choice place nothing; a ray along the ground meets nothing.
    LogCapture log;
    rayNear = Vec4(0, 10, 0, 1);
    rayFar = Vec4(0, -10, 20, 1);
    placer->setCurrentType(4);
    placer->onMouseDown(1, 0, 0);
    EXPECT_EQ(log.count("Placed object does not have a transform. The object is still in the map."), 1u);
    const size_t count = placed().size();
    placer->setCurrentType(5);
    placer->onMouseDown(1, 0, 0);
    EXPECT_EQ(log.count("this pattern always fails", Logger_::I_ERROR), 1u);
    placer->setCurrentType(6);
    placer->onMouseDown(1, 0, 0);
    rayNear = Vec4(-15, 1, 0, 1);
    rayFar = Vec4(-5, 1, 0, 1);
    placer->setCurrentType(0);
    placer->onMouseDown(1, 0, 0);
    EXPECT_EQ(placed().size(), count);
}

TEST_F(EditorScriptsTest, AWallIsDrawnAndASavedMapLoadsBack) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    // Screen points are the ground points (x, 0, y).
    rayNear = rayFar = Vec4(0, 0, 0, 1);
    Handle<WallPlacer> wallsHandle = tool<WallPlacer>("walls");
    WallPlacer* walls = get(wallsHandle);
    walls->onActivate();
    walls->onMouseDown(1, 0, 0);
    walls->onMouseUp(1, 0, 0);
    walls->onMouseDown(1, 4, 0);
    walls->onMouseMoveAbsolute(10, 0);
    walls->onMouseUp(1, 10, 0);
    Handle<Entity> wall = walls->getCurrentWall();
    ASSERT_TRUE(wall.lookup());
    EXPECT_EQ(get(wall)->getParent(), up(room()->getTypedHandle()));
    EXPECT_TRUE(Vec4Near(transformOf(wall)->getPosition(), Vec4(5, 1.3716f, 0.5f, 1), 1e-4f));
    EXPECT_TRUE(Vec4Near(transformOf(wall)->getScale(), Vec4(10.999f, 2.7432f, 1.0f, 0.0f), 1e-4f));
    EXPECT_EQ(edited(part(wall, "transform")), "orientation,position,scale");
    EXPECT_EQ(edited(part(wall, "boundingVolume")), "hitBox");

    Handle<ObjectPlacerEditorTool> placer = tool<ObjectPlacerEditorTool>("place");
    get(placer)->addObjectType(str("EditorPieces"), str("Crate"));
    rayNear = Vec4(-6, 10, -6, 1);
    rayFar = Vec4(-6, -10, -6, 1);
    get(placer)->onMouseDown(1, 0, 0);
    ASSERT_EQ(placed().size(), 2u);

    // What the map's own script built: one object turned (as the selector
    // does, marked), one deleted.
    Handle<Entity> block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    const Quaternion turned(0.9238795f, 0, 0.3826834f, 0);
    transformOf(block)->setPropertyValue(str("orientation"), Variant(turned), true);
    get(room()->getChild(str("spare")))->murder();
    cremateDeadObjects();

    editor()->saveMapCommand(str("editorroom"));
    ASSERT_TRUE(std::filesystem::exists("savedmaps/editorroom.py"));
    // The shipped scripts are never written.
    EXPECT_FALSE(std::filesystem::exists("../scripts/savedmaps"));

    // The saved map comes back in place of the map's own script: the block,
    // the wall and the crate where they were, still marked.
    editor()->loadMapCommand(str("editorroom"));
    cremateDeadObjects();
    ASSERT_NE(room(), nullptr);
    block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    ASSERT_TRUE(block.lookup());
    const Quaternion q = transformOf(block)->getOrientation();
    EXPECT_NEAR(q.r, turned.r, 1e-6f);
    EXPECT_NEAR(q.j, turned.j, 1e-6f);
    EXPECT_EQ(edited(part(block, "transform")), "orientation");
    EXPECT_FALSE(room()->getChild(str("spare")).lookup());
    std::vector<Handle<Entity>> back = placed();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(Vec4Near(transformOf(back[0])->getPosition(), Vec4(5, 1.3716f, 0.5f, 1), 1e-4f));
    EXPECT_TRUE(Vec4Near(transformOf(back[0])->getScale(), Vec4(10.999f, 2.7432f, 1.0f, 0.0f), 1e-4f));
    EXPECT_EQ(edited(part(back[0], "boundingVolume")), "hitBox");
    EXPECT_TRUE(Vec4Near(transformOf(back[1])->getPosition(), Vec4(-6, 2, -6, 1), 1e-4f));
    EXPECT_EQ(edited(part(back[1], "transform")), "position");

    // Saving again writes the same file.
    std::ifstream first("savedmaps/editorroom.py");
    std::stringstream before;
    before << first.rdbuf();
    editor()->saveMapCommand(str("editorroom"));
    std::ifstream second("savedmaps/editorroom.py");
    std::stringstream after;
    after << second.rdbuf();
    EXPECT_EQ(before.str(), after.str());
}

std::string fileText(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const char* path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST_F(EditorScriptsTest, ANonFiniteEditIsNotSavedAndTheMapLoadsAgain) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    Handle<Entity> block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    transformOf(block)->setPropertyValue(str("position"), Variant(Vec4(nan, 2, 0, 1)), true);
    transformOf(block)->setPropertyValue(str("scale"), Variant(Vec4(2, 3, 4, 0)), true);
    {
        LogCapture log;
        editor()->saveMapCommand(str("editorroom"));
        EXPECT_EQ(log.count("the edited property position of editorroom/block/transform is not saved: nan is not a "
                            "finite number"),
                  1u);
    }
    LogCapture log;
    editor()->loadMapCommand(str("editorroom"));
    cremateDeadObjects();
    EXPECT_FALSE(log.contains("failed to load"));
    ASSERT_NE(room(), nullptr);
    block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    ASSERT_TRUE(block.lookup());
    // The script's place, and the edit beside the refused one.
    EXPECT_TRUE(Vec4Near(transformOf(block)->getPosition(), Vec4(10, 2, 0, 1), 1e-4f));
    EXPECT_TRUE(Vec4Near(transformOf(block)->getScale(), Vec4(2, 3, 4, 0), 1e-4f));
}

TEST_F(EditorScriptsTest, ASavedMapThatFailsToLoadIsSetAsideAndTheMapIsBuiltFromItsScript) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    // What saving a NaN position used to write, a file cut short, and one
    // whose build fails half-way (after the map's own script has run).
    const struct {
        std::string text;
        const char* error;
        const char* kept;
    } broken[] = {
        {"import serialization\nfrom _Kivra import Vec4\n"
         "CHANGED = {'block': {'transform': {'position': Vec4(nan, 2.0, 0.0, 1.0)}}}\n\n"
         "def build(root):\n    serialization.buildSavedMap(root, 'editorroom', CHANGED, ['spare'], [])\n",
         "NameError", "savedmaps/editorroom.py.broken"},
        {"import serialization\nCHANGED = {'block': {\n", "SyntaxError", "savedmaps/editorroom.py.broken.1"},
        {"import serialization\n\n"
         "def build(root):\n"
         "    serialization.buildSavedMap(root, 'editorroom', {}, ['spare'], [('EditorPieces', 'Broken', {})])\n",
         "this pattern always fails", "savedmaps/editorroom.py.broken.2"},
        // Neither of these is an Exception, and both are as broken.
        {"import sys\nsys.exit(3)\n", "SystemExit", "savedmaps/editorroom.py.broken.3"},
        {"def build(root):\n    raise KeyboardInterrupt\n", "KeyboardInterrupt", "savedmaps/editorroom.py.broken.4"},
        // A build that murders the map it was to fill, and returns.
        {"import engine\n\ndef build(root):\n    engine.Obj(root).murder()\n", "murdered the map's own root",
         "savedmaps/editorroom.py.broken.5"},
    };
    for (const auto& c : broken) {
        writeText("savedmaps/editorroom.py", c.text);
        LogCapture log;
        editor()->loadMapCommand(str("editorroom"));
        cremateDeadObjects();
        EXPECT_EQ(log.count("The saved map editorroom (savedmaps/editorroom.py) failed to load; the map is built from "
                            "its own script instead and the saved file is kept as " +
                            std::string(c.kept)),
                  1u);
        EXPECT_TRUE(log.contains(c.error)) << c.error;
        // The map as its script builds it, and only once.
        ASSERT_NE(room(), nullptr);
        Handle<Entity> block = checked_handle_cast<Entity>(room()->getChild(str("block")));
        ASSERT_TRUE(block.lookup());
        EXPECT_TRUE(Vec4Near(transformOf(block)->getPosition(), Vec4(10, 2, 0, 1), 1e-4f));
        EXPECT_TRUE(room()->getChild(str("spare")).lookup()) << c.error;
        int roots = 0;
        for (const Handle<Object>& h : edited()->getChildren())
            roots += checked_handle_cast<MapRootEntity>(h).lookup() ? 1 : 0;
        EXPECT_EQ(roots, 1) << c.error;
        // Kept for inspection, out of the loader's and the next save's way.
        EXPECT_FALSE(std::filesystem::exists("savedmaps/editorroom.py"));
        EXPECT_EQ(fileText(c.kept), c.text);
    }
    EXPECT_EQ(fileText(broken[0].kept), broken[0].text);
}

TEST_F(EditorScriptsTest, ASavedMapAlwaysLoadsFromItsTextAsItIsNow) {
    // The game keeps compiled copies of the modules it imports; so does
    // this test.
    PySys_SetObject("dont_write_bytecode", Py_False);
    struct KeepCompiledCopiesOut {
        ~KeepCompiledCopiesOut() { PySys_SetObject("dont_write_bytecode", Py_True); }
    } restore;
    const char* path = "savedmaps/editorroom.py";
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    const auto block = [&] { return checked_handle_cast<Entity>(room()->getChild(str("block"))); };
    const auto moveBlockTo = [&](float x) {
        transformOf(block())->setPropertyValue(str("position"), Variant(Vec4(x, 2, 0, 1)), true);
    };
    const auto reload = [&] {
        editor()->loadMapCommand(str("editorroom"));
        cremateDeadObjects();
        return room() && block().lookup() ? transformOf(block())->getPosition().x : -1.0f;
    };

    // Saved, loaded, moved, saved and loaded again, all at once: the second
    // save has the first one's length and, as within one second, its time.
    moveBlockTo(2.5f);
    editor()->saveMapCommand(str("editorroom"));
    const auto firstSize = std::filesystem::file_size(path);
    const auto firstTime = std::filesystem::last_write_time(path);
    EXPECT_EQ(reload(), 2.5f);
    moveBlockTo(3.5f);
    editor()->saveMapCommand(str("editorroom"));
    ASSERT_EQ(std::filesystem::file_size(path), firstSize);
    std::filesystem::last_write_time(path, firstTime);
    EXPECT_EQ(reload(), 3.5f);
    EXPECT_EQ(reload(), 3.5f);
    EXPECT_FALSE(std::filesystem::exists("savedmaps/__pycache__"));

    // A compiled copy that an older build left beside the file, of another
    // text of the same length and time, is not used either.
    ASSERT_EQ(PyRun_SimpleString("import importlib.util, os, py_compile\n"
                                 "path = 'savedmaps/editorroom.py'\n"
                                 "text = open(path).read()\n"
                                 "times = os.stat(path)\n"
                                 "open(path, 'w').write(text.replace('Vec4(3.5,', 'Vec4(4.5,'))\n"
                                 "os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))\n"
                                 "py_compile.compile(path, cfile=importlib.util.cache_from_source(path))\n"
                                 "open(path, 'w').write(text)\n"
                                 "os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))\n"),
              0);
    ASSERT_TRUE(std::filesystem::exists("savedmaps/__pycache__"));
    EXPECT_EQ(reload(), 3.5f);
}

TEST_F(EditorScriptsTest, ADoorSavedHalfOpenComesBackHalfOpenAndClosesToItsFrame) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    Handle<ObjectPlacerEditorTool> placer = tool<ObjectPlacerEditorTool>("place");
    get(placer)->addObjectType(str("DemoLevel"), str("Door"));
    rayNear = Vec4(-6, 10, -6, 1);
    rayFar = Vec4(-6, -10, -6, 1);
    get(placer)->onMouseDown(1, 0, 0);
    ASSERT_EQ(placed().size(), 1u);
    // Set on the property bar (marked for saving): the door's hinge is +y.
    DoorPhysics* hinge = get(placed()[0])->getComponentAs<DoorPhysics>(str("physics")).lookup().get();
    ASSERT_NE(hinge, nullptr);
    hinge->setPropertyValue(str("prevAngle"), Variant(0.8), true);
    hinge->setPropertyValue(str("open"), Variant(true), true);
    editor()->saveMapCommand(str("editorroom"));
    editor()->loadMapCommand(str("editorroom"));
    cremateDeadObjects();

    ASSERT_NE(room(), nullptr);
    ASSERT_EQ(placed().size(), 1u);
    hinge = get(placed()[0])->getComponentAs<DoorPhysics>(str("physics")).lookup().get();
    ASSERT_NE(hinge, nullptr);
    TransformComponent* t = transformOf(placed()[0]);
    const auto turnFrom = [&](const Quaternion& b) { return turnBetween(t->getOrientation(), b); };
    EXPECT_TRUE(hinge->getOpen());
    EXPECT_FLOAT_EQ(hinge->getPrevAngle(), 0.8f);
    EXPECT_LT(turnFrom(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), 0.8f)), 1e-3f);

    const float perStep = 1.5315264f / 60.0f;
    hinge->closeDoor(Handle<AbstractComponent>());
    for (int i = 0; i < 120; ++i)
        hinge->doFrame(Seconds(1.0 / 60.0));
    EXPECT_GT(hinge->getPrevAngle(), 0.0f);
    EXPECT_LT(hinge->getPrevAngle(), perStep);
    EXPECT_LT(turnFrom(Quaternion()), perStep + 2e-3f);
}

TEST_F(EditorScriptsTest, ADoorWhoseHingeAndClosedAngleWereSetInEitherOrderLoadsBackStandingAsItStood) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    Handle<ObjectPlacerEditorTool> placer = tool<ObjectPlacerEditorTool>("place");
    get(placer)->addObjectType(str("DemoLevel"), str("Door"));
    // The pattern hangs its door on +y. Each door is found by its place.
    const struct {
        const char* name;
        float x;
        Vec4 hinge;
        bool hingeFirst;
    } doors[] = {
        {"+x, then the closed angle", -6.0f, Vec4(1, 0, 0, 0), true},
        {"the closed angle, then +x", -2.0f, Vec4(1, 0, 0, 0), false},
        {"-y, then the closed angle", 2.0f, Vec4(0, -1, 0, 0), true},
        {"the closed angle, then -y", 6.0f, Vec4(0, -1, 0, 0), false},
    };
    const auto doorAt = [&](float x) -> Handle<Entity> {
        for (const Handle<Entity>& e : placed())
            if (std::fabs(transformOf(e)->getPosition().x - x) < 1e-3f)
                return e;
        return Handle<Entity>();
    };
    const auto physicsOf = [](const Handle<Entity>& e) {
        return get(e)->getComponentAs<DoorPhysics>(str("physics")).lookup().get();
    };
    Quaternion seen[std::size(doors)];
    for (size_t n = 0; n < std::size(doors); ++n) {
        SCOPED_TRACE(doors[n].name);
        rayNear = Vec4(doors[n].x, 10, -6, 1);
        rayFar = Vec4(doors[n].x, -10, -6, 1);
        get(placer)->onMouseDown(1, 0, 0);
        const Handle<Entity> door = doorAt(doors[n].x);
        ASSERT_TRUE(door.lookup());
        DoorPhysics* hinge = physicsOf(door);
        ASSERT_NE(hinge, nullptr);
        const Quaternion before = transformOf(door)->getOrientation();
        // Set on the property bar (marked for saving).
        const auto setHinge = [&] { hinge->setPropertyValue(str("pivot"), Variant(doors[n].hinge), true); };
        const auto setAngle = [&] { hinge->setPropertyValue(str("closedAngle"), Variant(0.5), true); };
        if (doors[n].hingeFirst) {
            setHinge();
            setAngle();
        } else {
            setAngle();
            setHinge();
        }
        seen[n] = transformOf(door)->getOrientation();
        // The closed angle turned the door on the screen.
        EXPECT_NEAR(turnBetween(seen[n], before), 0.5f, 1e-3f);
    }
    // The two orders leave the doors turned differently.
    EXPECT_GT(turnBetween(seen[0], seen[1]), 0.6f);
    EXPECT_GT(turnBetween(seen[2], seen[3]), 0.9f);

    editor()->saveMapCommand(str("editorroom"));
    editor()->loadMapCommand(str("editorroom"));
    cremateDeadObjects();
    ASSERT_NE(room(), nullptr);
    ASSERT_EQ(placed().size(), std::size(doors));
    const float perStep = 1.5315264f / 60.0f;
    for (size_t n = 0; n < std::size(doors); ++n) {
        SCOPED_TRACE(doors[n].name);
        const Handle<Entity> door = doorAt(doors[n].x);
        ASSERT_TRUE(door.lookup());
        DoorPhysics* hinge = physicsOf(door);
        ASSERT_NE(hinge, nullptr);
        TransformComponent* t = transformOf(door);
        EXPECT_LT(turnBetween(t->getOrientation(), seen[n]), 1e-3f);
        EXPECT_FLOAT_EQ(hinge->getClosedAngle(), 0.5f);

        // It swings about the hinge it was given and shuts where it stood.
        const Vec4 axis = doors[n].hinge;
        hinge->setPrevAngle(0.7f);
        EXPECT_LT(turnBetween(t->getOrientation(), Quaternion::fromAxisAngle(axis, 0.7f) * seen[n]), 1e-3f);
        hinge->setOpen(true);
        hinge->closeDoor(Handle<AbstractComponent>());
        for (int i = 0; i < 60; ++i)
            hinge->doFrame(Seconds(1.0 / 60.0));
        EXPECT_LT(turnBetween(t->getOrientation(), seen[n]), perStep + 2e-3f);
    }
}

TEST_F(EditorScriptsTest, AFolderInTheSavedMapsPlaceIsReportedAndMovedAsideAndTheMapIsSaved) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    writeText("savedmaps/editorroom.py/notes.txt", "kept");
    {
        LogCapture log;
        editor()->loadMapCommand(str("editorroom"));
        cremateDeadObjects();
        EXPECT_EQ(log.count("The saved map editorroom (savedmaps/editorroom.py) is not a file; the map is built from "
                            "its own script instead and the saved file is kept as savedmaps/editorroom.py.broken."),
                  1u);
    }
    ASSERT_NE(room(), nullptr);
    EXPECT_EQ(fileText("savedmaps/editorroom.py.broken/notes.txt"), "kept");

    // One that turns up after the load is moved aside when the map is saved.
    writeText("savedmaps/editorroom.py/notes.txt", "kept too");
    Handle<Entity> block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    transformOf(block)->setPropertyValue(str("position"), Variant(Vec4(2.5f, 2, 0, 1)), true);
    {
        LogCapture log;
        editor()->saveMapCommand(str("editorroom"));
        EXPECT_EQ(log.count("saveMap: savedmaps/editorroom.py was not a file; it is kept as "
                            "savedmaps/editorroom.py.broken.1 and the map editorroom is saved in its place"),
                  1u);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file("savedmaps/editorroom.py"));
    EXPECT_FALSE(std::filesystem::exists("savedmaps/editorroom.py.new"));
    EXPECT_EQ(fileText("savedmaps/editorroom.py.broken.1/notes.txt"), "kept too");
    editor()->loadMapCommand(str("editorroom"));
    cremateDeadObjects();
    ASSERT_NE(room(), nullptr);
    block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    EXPECT_TRUE(Vec4Near(transformOf(block)->getPosition(), Vec4(2.5f, 2, 0, 1), 1e-4f));
}

TEST_F(EditorScriptsTest, RenamedObjectsComeBackRenamedFromASavedMap) {
    editor()->loadLevelCommand(str("EditorRoom"));
    ASSERT_NE(room(), nullptr);
    Handle<ObjectPlacerEditorTool> placer = tool<ObjectPlacerEditorTool>("place");
    get(placer)->addObjectType(str("EditorPieces"), str("Crate"));
    rayNear = Vec4(-6, 10, -6, 1);
    rayFar = Vec4(-6, -10, -6, 1);
    get(placer)->onMouseDown(1, 0, 0);
    ASSERT_EQ(placed().size(), 1u);
    Handle<Entity> crate = placed()[0];

    // Renamed the way a script or the console does (no edit marked): the
    // block takes a new name, the spare the block's old one, and the placed
    // crate one of its own. One of them is also edited.
    Handle<Entity> block = checked_handle_cast<Entity>(room()->getChild(str("block")));
    Handle<Entity> spare = checked_handle_cast<Entity>(room()->getChild(str("spare")));
    get(block)->setName(str("pillar"));
    get(spare)->setName(str("block"));
    get(crate)->setName(str("crate"));
    const Quaternion turned(0.9238795f, 0, 0.3826834f, 0);
    transformOf(block)->setPropertyValue(str("orientation"), Variant(turned), true);

    editor()->saveMapCommand(str("editorroom"));
    editor()->loadMapCommand(str("editorroom"));
    cremateDeadObjects();
    ASSERT_NE(room(), nullptr);
    const auto child = [&](const char* name) { return checked_handle_cast<Entity>(room()->getChild(str(name))); };
    ASSERT_TRUE(child("pillar").lookup());
    EXPECT_TRUE(Vec4Near(transformOf(child("pillar"))->getPosition(), Vec4(10, 2, 0, 1), 1e-4f));
    EXPECT_NEAR(transformOf(child("pillar"))->getOrientation().j, turned.j, 1e-6f);
    EXPECT_TRUE(part(child("pillar"), "boundingVolume").lookup());
    ASSERT_TRUE(child("block").lookup());
    EXPECT_TRUE(Vec4Near(transformOf(child("block"))->getPosition(), Vec4(-10, 0, 10, 1), 1e-4f));
    ASSERT_TRUE(child("crate").lookup());
    EXPECT_TRUE(Vec4Near(transformOf(child("crate"))->getPosition(), Vec4(-6, 2, -6, 1), 1e-4f));
    EXPECT_FALSE(room()->getChild(str("spare")).lookup());
    EXPECT_FALSE(room()->getChild(str("piece")).lookup());

    // Saving again writes the same file.
    const std::string before = fileText("savedmaps/editorroom.py");
    editor()->saveMapCommand(str("editorroom"));
    EXPECT_EQ(fileText("savedmaps/editorroom.py"), before);
}

}  // namespace

namespace {

TEST_F(EditorScriptsTest, TheEditorLevelEditsBetaWithItsToolsAndToolbox) {
    Handle<Coordinator> level = load("Editor");
    ASSERT_TRUE(level.lookup());
    // The level to edit loads at the editor's first frame (not inside the
    // editor level's own load).
    frame(level);
    EditorControllerComponent* controller =
        checked_handle_cast<EditorControllerComponent>(get(level)->getDescendantByPath(str("Editor/editor")))
            .lookup()
            .get();
    ASSERT_NE(controller, nullptr);
    Coordinator* beta = get(controller->getLevelCoordinator());
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->getLevelName().view(), "Beta");
    EXPECT_EQ(beta->getName().view(), "Level");
    EXPECT_EQ(beta->getLoopState(), Coordinator::LOOP_STOP);
    EXPECT_TRUE(beta->getChild(str(".EditorCamera")).lookup());

    // The nine level and map commands on the editor level's console.
    ConsoleComponent* console =
        checked_handle_cast<ConsoleComponent>(get(level)->getDescendantByPath(str("Console/console"))).lookup().get();
    ASSERT_NE(console, nullptr);
    std::vector<std::string> words;
    for (const ConsoleCommand& c : console->getLocalCommands())
        words.push_back(std::string(c.command.view()));
    const std::vector<std::string> nine = {"newLevel", "loadLevel", "saveLevel", "saveLevelAs", "newMap",
                                           "loadMap",  "saveMap",   "saveMapAs", "closeMap"};
    ASSERT_GE(words.size(), nine.size());
    EXPECT_EQ(std::vector<std::string>(words.end() - 9, words.end()), nine);

    // The tools, the first one current, each named on the bar.
    EXPECT_EQ(controller->getCurrentTool(), 0);
    TwBar* toolbox = devbar::findBar("toolbox");
    ASSERT_NE(toolbox, nullptr);
    devbar::BarInfo info;
    ASSERT_TRUE(devbar::describeBar(toolbox, info));
    EXPECT_EQ(info.label, "Toolbox");
    std::vector<std::string> entries;
    for (const devbar::EntryInfo& e : info.entries)
        entries.push_back(e.name);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], "currentTool");
    EXPECT_EQ(entries[1], "cameraType");
    EXPECT_EQ(entries[2], "MapTools");
    // The selected map's name, position and size, watched through the
    // controller's properties.
    const char* watched[] = {"currentMapName", "currentMapPosition", "currentMapSize"};
    for (int i = 0; i < 3; ++i) {
        const std::string& name = entries[size_t(3 + i)];
        EXPECT_EQ(name.substr(name.size() - std::string(watched[i]).size()), watched[i]);
    }
    EXPECT_EQ(devbar::enumValues(devbar::findType("ToolList")),
              (std::vector<std::pair<int, std::string>>{
                  {0, "camera"}, {1, "placer"}, {2, "selector"}, {3, "walls"}, {4, "none"}}));
    EXPECT_EQ(devbar::enumValues(devbar::findType("CameraType")),
              (std::vector<std::pair<int, std::string>>{{1, "Overhead"}, {0, "4 DOF"}, {2, "6 DOF"}}));
    // Choosing on the bar goes through the controller.
    const int32_t placerPosition = 1;
    ASSERT_TRUE(devbar::editVar(toolbox, "currentTool", &placerPosition));
    EXPECT_EQ(controller->getCurrentTool(), 1);
    TwBar* placerBar = devbar::findBar("ObjectPlacer");
    ASSERT_NE(placerBar, nullptr);
    const std::vector<std::pair<int, std::string>> types = devbar::enumValues(devbar::findType("ObjectType"));
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], (std::pair<int, std::string>{0, "Wall"}));
    const int32_t selectorPosition = 2;
    devbar::editVar(toolbox, "currentTool", &selectorPosition);
    EXPECT_EQ(devbar::findBar("ObjectPlacer"), nullptr);

    // The editor level's end takes its bars along.
    get(level)->murder();
    cremateDeadObjects();
    EXPECT_EQ(devbar::findBar("toolbox"), nullptr);
}

}  // namespace
