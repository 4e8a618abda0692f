#include "support/BTTestSupport.h"
#include "support/LevelScriptsSupport.h"

#include "ai/bt/BTComponent.h"
#include "ai/bt/BTLib.h"
#include "reflection/python/PythonModuleFunctions.h"

namespace frametest {
namespace {

class BTScriptTest : public ScriptedLevelTest {
protected:
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        level = newLevel("ScriptLevel");
        entity = newEntity(up(level), "Creature");
    }
    BTLib* library() { return getSystemDeref<BTLib>(); }
    Variant call(const char* function, std::initializer_list<Variant> args) {
        return callPythonModuleFunction(str("BTTestTrees"), str(function), args);
    }
    StatusCode runCopy(const char* name) {
        ErrorReturn<Handle<BTTask>> copy = library()->BTLookUp(str(name));
        EXPECT_TRUE(copy.code.succeeded()) << name;
        BTTask* root = copy.value.lookup().get();
        if (!root)
            return SC_InvalidHandle;
        root->setTreeParent(entity);
        return root->run();
    }
    Handle<Coordinator> level;
    Handle<Entity> entity;
};

TEST_F(BTScriptTest, LibraryStartsWithTheScriptTreesToo) {
    BTLib* lib = library();
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(lib->hasBehaviorTree(str("Wander")));
    // The seven built-in trees, the wander tree and the creature's two
    // behaviours, which the game's wander script builds along with it.
    EXPECT_TRUE(lib->hasBehaviorTree(str("CreatureProwl")));
    EXPECT_TRUE(lib->hasBehaviorTree(str("CreatureHunt")));
    EXPECT_EQ(lib->getBehaviorTrees().size(), 10u);
    call("register", {Variant(lib->getTypedHandle())});
    // condition (script) -> action (script), both answering through the
    // engine's enumerators.
    EXPECT_EQ(runCopy("ScriptTree"), SC_Success);
    // A creature without steering: the wander step has nothing to move.
    EXPECT_EQ(runCopy("Wander"), SC_Success);
    // A failing script leaf is reported and counts as a failure.
    LogLines log;
    EXPECT_EQ(runCopy("BrokenScriptTree"), SC_Failure);
    EXPECT_GE(log.count("a leaf that breaks"), 1u);
    EXPECT_GE(log.count("BTAction reflectorPtr call failed!"), 1u);
}

TEST_F(BTScriptTest, BrokenWanderScriptLeavesTheOtherTreesStanding) {
    call("breakWander", {});
    LogLines log;
    BTLib* lib = library();
    call("restoreWander", {});
    ASSERT_NE(lib, nullptr);
    EXPECT_GE(log.count("the wander script is broken"), 1u);
    EXPECT_FALSE(lib->hasBehaviorTree(str("Wander")));
    for (const char* name :
         {"PlayerWalk", "Flashlight", "PlayerTree", "HUD", "BlobTree", "MannequinTree", "BatteryMeter"})
        EXPECT_TRUE(lib->hasBehaviorTree(str(name))) << name;
}

TEST_F(BTScriptTest, BehavioursFromAScriptList) {
    call("register", {Variant(library()->getTypedHandle())});
    Handle<BTComponent> c = get(entity)->addComponent<BTComponent>(str("behaviors"));
    ASSERT_TRUE(c.lookup());
    Variant handle(c);
    ErrorReturn<Variant> bad = runGuarded([&] {
        PyObject* names = Py_BuildValue("[ssis]", "ScriptTree", "ScriptTree", 5, "Wander");
        PythonObject list = PythonObject::steal(names);
        call("configure", {handle, Variant(list)});
    });
    // The item that is no name stops the list; those before it are added once.
    EXPECT_EQ(bad.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(get(c)->getBehaviorMap().size(), 1u);
    EXPECT_TRUE(get(c)->getBehaviorTree(str("ScriptTree")).isValid());
    PythonObject more = PythonObject::steal(Py_BuildValue("(ss)", "ScriptTree", "Wander"));
    call("configure", {handle, Variant(more)});
    EXPECT_EQ(get(c)->getBehaviorMap().size(), 2u);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

}  // namespace
}  // namespace frametest
