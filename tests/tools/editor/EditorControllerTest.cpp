// The editor controller's tool list, tool switching, input routing and
// selection, on a level built in C++ (the level and map commands, which run
// the scripts, are in EditorScriptsTest).

#include "reflected/EditorTestTools.h"
#include "support/EditorTestSupport.h"
#include "support/LogCapture.h"

#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

#include <string>
#include <utility>
#include <vector>

using namespace editortest;

namespace {

ReflectorPtr keyDown() {
    return ReflectorPtr(&KeyDownMessage);
}
ReflectorPtr keyUp() {
    return ReflectorPtr(&KeyUpMessage);
}

class EditorControllerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RecordingEditorTool::calls().clear();
    }

    // Tools A, B, C, added in that order.
    void addThree() {
        for (const char* name : {"A", "B", "C"})
            editor()->addTool(asTool(tool<RecordingEditorTool>(name)));
    }

    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        out.swap(RecordingEditorTool::calls());
        return out;
    }

    void key(const ReflectorPtr& kind, int code) { editor()->dispatchKeyMessage(kind, code); }

    // A message through the editor level's post office, as the input system
    // sends it.
    template <class... T>
    void send(const MessageType& kind, const T&... args) {
        SavedArguments sa(std::in_place, args...);
        get(postOffice)->submitMessage(ReflectorPtr(&kind), sa);
    }
};

using Calls = std::vector<std::string>;

TEST_F(EditorControllerTest, TheFirstToolAddedIsActivatedAndF7F8CycleThroughTheList) {
    addThree();
    EXPECT_EQ(editor()->getCurrentTool(), 0);
    EXPECT_EQ(takeCalls(), (Calls{"A: activate"}));

    // F8 three times: B, C, then A again; each key also reaches the new tool.
    for (const char* next : {"B", "C", "A"}) {
        key(keyDown(), 119);
        const std::string name(next);
        const std::string previous = name == "B" ? "A" : name == "C" ? "B" : "C";
        EXPECT_EQ(takeCalls(), (Calls{previous + ": deactivate", name + ": activate", name + ": keydown 119"}));
    }
    // F7 from A: C.
    key(keyDown(), 118);
    EXPECT_EQ(editor()->getCurrentTool(), 2);
    // A key-up of F8 switches nothing and is handed on.
    takeCalls();
    key(keyUp(), 119);
    EXPECT_EQ(editor()->getCurrentTool(), 2);
    EXPECT_EQ(takeCalls(), (Calls{"C: keyup 119"}));
}

TEST_F(EditorControllerTest, F7AndF8CountFromNoToolAsAnUnsignedPosition) {
    struct Case {
        int tools;
        int key;
        int expected;
    };
    // From -1: F8 gives 0; F7 gives n - 2 (n >= 2) and 0 for one tool.
    for (const Case& c : {Case{3, 119, 0}, Case{3, 118, 1}, Case{2, 118, 0}, Case{1, 118, 0}, Case{1, 119, 0}}) {
        Handle<EditorControllerComponent> fresh =
            get(newEntity(up(editorLevel), "Other"))->addComponent<EditorControllerComponent>(str("editor"));
        for (int i = 0; i < c.tools; ++i)
            get(fresh)->addTool(asTool(tool<RecordingEditorTool>("T")));
        get(fresh)->setCurrentTool(-1);
        get(fresh)->dispatchKeyMessage(keyDown(), c.key);
        EXPECT_EQ(get(fresh)->getCurrentTool(), c.expected) << c.tools << " tools, key " << c.key;
    }
}

TEST_F(EditorControllerTest, ChoosingTheCurrentToolAgainReactivatesItAndNegativeOnlyDeactivates) {
    editor()->addTool(asTool(tool<RecordingEditorTool>("T")));
    takeCalls();
    key(keyDown(), 119);
    EXPECT_EQ(takeCalls(), (Calls{"T: deactivate", "T: activate", "T: keydown 119"}));
    editor()->setCurrentTool(-1);
    EXPECT_EQ(takeCalls(), (Calls{"T: deactivate"}));
    // Without a current tool keys (but F7 and F8) and mouse messages are dropped.
    key(keyDown(), 65);
    editor()->dispatchMouseMessage(ReflectorPtr(&MouseDownMessage), 1, 0.5f, 0.5f);
    EXPECT_TRUE(takeCalls().empty());
    // A position past the list is refused; the choice stays.
    LogCapture log;
    editor()->setCurrentTool(1);
    EXPECT_EQ(editor()->getCurrentTool(), -1);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(EditorControllerTest, F7AndF8WithoutToolsAreIgnored) {
    key(keyDown(), 119);
    key(keyDown(), 118);
    EXPECT_EQ(editor()->getCurrentTool(), -1);
    EXPECT_EQ(editor()->getToolListValues(), (std::vector<std::pair<int, String>>{{-1, str("--no tools--")}}));
}

TEST_F(EditorControllerTest, MessagesReachTheToolOperationOfTheirKindOnlyWhileALevelIsEdited) {
    addThree();
    takeCalls();
    // Through the editor level's post office, as the input system sends them.
    const ReflectorPtr mouse = editor()->bind(str("dispatchMouseMessage"));
    const ReflectorPtr move = editor()->bind(str("dispatchMouseMoveMessage"));
    const ReflectorPtr keys = editor()->bind(str("dispatchKeyMessage"));
    BranchPostOffice* office = get(postOffice);
    for (const MessageType* kind : {&MouseUpMessage, &MouseDownMessage, &MouseWheelMessage, &MousePos})
        office->registerMessageHandler(ReflectorPtr(kind), mouse);
    office->registerMessageHandler(ReflectorPtr(&MouseMove), move);
    office->registerMessageHandler(ReflectorPtr(&KeyDownMessage), keys);
    office->registerMessageHandler(ReflectorPtr(&KeyUpMessage), keys);
    send(MouseWheelMessage, Variant(int64_t(-120)), Variant(0.25), Variant(0.75));
    send(MouseDownMessage, Variant(int64_t(2)), Variant(0.25), Variant(0.75));
    send(MouseUpMessage, Variant(int64_t(3)), Variant(0.25), Variant(0.75));
    send(MouseMove, Variant(0.125), Variant(-0.5));
    send(MousePos, Variant(true), Variant(0.25), Variant(0.75));
    send(KeyDownMessage, Variant(int64_t(65)));
    send(KeyUpMessage, Variant(int64_t(65)));
    EXPECT_EQ(takeCalls(),
              (Calls{"A: wheel -120 0.250000 0.750000", "A: down 2 0.250000 0.750000", "A: up 3 0.250000 0.750000",
                     "A: move 0 0.125000 -0.500000", "A: pos 0 0.250000 0.750000", "A: keydown 65", "A: keyup 65"}));

    // Any other kind is ignored by the routers.
    editor()->dispatchMouseMessage(ReflectorPtr(&KeyDownMessage), 1, 0, 0);
    editor()->dispatchKeyMessage(ReflectorPtr(&MouseDownMessage), 65);
    EXPECT_TRUE(takeCalls().empty());

    // Frames run the tool with the editor level's frame time.
    frame(editorLevel);
    Calls frameCalls = takeCalls();
    ASSERT_EQ(frameCalls.size(), 1u);
    EXPECT_EQ(frameCalls[0].rfind("A: update ", 0), 0u);

    // No edited level: frames and messages are dropped.
    get(editorLevel)->setSubCoordinator(Handle<Coordinator>());
    frame(editorLevel);
    send(MouseDownMessage, Variant(int64_t(1)), Variant(0.25), Variant(0.75));
    key(keyDown(), 65);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(EditorControllerTest, TheToolListNamesEachToolAndADeadOneAsDead) {
    Handle<RecordingEditorTool> cam = tool<RecordingEditorTool>("cam");
    editor()->addTool(asTool(cam));
    editor()->addTool(asTool(tool<RecordingEditorTool>("place")));
    EXPECT_EQ(editor()->getToolListValues(), (std::vector<std::pair<int, String>>{{0, str("cam")}, {1, str("place")}}));
    get(cam)->murder();
    cremateDeadObjects();
    editor()->addTool(asTool(tool<RecordingEditorTool>("wall")));
    EXPECT_EQ(editor()->getToolListValues(),
              (std::vector<std::pair<int, String>>{{0, str("--dead--")}, {1, str("place")}, {2, str("wall")}}));
    takeCalls();
    editor()->setCurrentTool(0);
    EXPECT_EQ(editor()->getCurrentTool(), 0);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(EditorControllerTest, TheSelectionCarriesItsMapAndTheMapCanBeMovedAndResized) {
    EXPECT_EQ(editor()->getCurrentMapName().view(), "(no map selected)");
    editor()->setCurrentMapSize(Vec4(5, 5, 5, 0));
    EXPECT_EQ(editor()->getCurrentMapSize(), Vec4(0, 0, 0, 0));

    Handle<Entity> crate = box("crate", Vec4(1, 0, 1), Vec4(1, 1, 1, 0));
    editor()->setSelectedObject(get(crate)->getChild(str("transform")));
    EXPECT_EQ(editor()->getSelectedMap(), map);
    EXPECT_EQ(editor()->getCurrentMapName().view(), "room");
    EXPECT_EQ(editor()->getCurrentMapSize(), Vec4(40, 40, 40, 0));
    editor()->setCurrentMapPosition(Vec4(3, 0, 4, 1));
    editor()->setCurrentMapSize(Vec4(60, 10, 30, 0));
    TransformComponent* mapTransform = get(get(map)->getComponentAs<TransformComponent>(str("transform")));
    EXPECT_EQ(mapTransform->getPosition(), Vec4(3, 0, 4, 1));
    EXPECT_EQ(mapTransform->getScale(), Vec4(60, 10, 30, 0));

    // An object in no map clears the map; so does one that is gone.
    editor()->setSelectedObject(up(camera));
    EXPECT_FALSE(editor()->getSelectedMap().isValid());
    editor()->setSelectedObject(up(crate));
    editor()->setSelectedObject(Handle<Object>());
    EXPECT_FALSE(editor()->getSelectedMap().isValid());
}

TEST_F(EditorControllerTest, TheCameraModeIsSetByEnumeratorName) {
    editor()->setCamera(EditorControllerComponent::CAM_FREE);
    editor()->setCameraCommand(str("CAM_SKY"));
    EXPECT_EQ(editor()->getCamera(), EditorControllerComponent::CAM_SKY);
    editor()->setCameraCommand(str("EditorControllerComponent::CameraType::CAM_PLAYER"));
    EXPECT_EQ(editor()->getCamera(), EditorControllerComponent::CAM_PLAYER);
    editor()->setCameraCommand(str("CAM_NONE"));
    EXPECT_EQ(int(editor()->getCamera()), -1);
}

}  // namespace
