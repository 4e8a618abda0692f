#include "support/BTTestSupport.h"
#include "support/LevelScriptsSupport.h"

#include "ai/bt/BTComponent.h"
#include "ai/bt/BTLib.h"
#include "ai/bt/BTParallelSelector.h"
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

// A script adds 20 lookups of "Big" (a parallel sequence over 999 leaves
// that keep running) to a running copy of an empty parallel selector through
// the node's own reflected addChild. They join the running tree as through
// BTLib.BTAddChild: nine copies of "Big" fit beside the 21 nodes, the tenth
// lookup is refused with the tree's one line and the ones after it silently.
TEST_F(BTScriptTest, LookupsAScriptAddsToARunningTreeStayWithinItsLimit) {
    BTLib* lib = library();
    Handle<BTTask> big = lib->BTCreateParallelSequence();
    for (int i = 0; i < 999; ++i) {
        Handle<BTScriptedTask> leaf = construct<BTScriptedTask>(btAllocationCategory);
        get(leaf)->script = {SC_NeedMoreTime};
        lib->BTAddChild(big, unchecked_handle_cast<BTTask>(leaf));
    }
    lib->addBehaviorTree(str("Big"), big);
    lib->addBehaviorTree(str("Empty"),
                         unchecked_handle_cast<BTTask>(construct<BTParallelSelector>(btAllocationCategory)));
    Handle<BTTask> tree = lib->BTLookUp(str("Empty")).value;
    ASSERT_TRUE(tree.lookup());
    get(tree)->setTreeParent(entity);
    LogLines log;
    call("addLookups", {Variant(lib->getTypedHandle()), Variant(tree), Variant(str("Big")), Variant(int64_t(20))});
    ASSERT_EQ(get(tree)->getChildren().size(), 20u);
    for (int tick = 0; tick < 2; ++tick) {
        BTScriptedTask::journal().clear();
        EXPECT_EQ(get(tree)->run(), SC_NeedMoreTime);
        EXPECT_EQ(BTScriptedTask::journal().size(), size_t(9 * 999)) << "leaves run in tick " << tick;
    }
    EXPECT_EQ(log.count("Behaviour tree \"Big\" cannot be copied into a running tree for its subtree lookup: the "
                        "running tree would then hold more than 10000 nodes (it holds 9021 already)"),
              1u);
    EXPECT_EQ(log.lines.size(), 1u);
    BTScriptedTask::journal().clear();
    get(tree)->DeleteTree();
}

}  // namespace
}  // namespace frametest
