// The editor's tools on a level built in C++: the tool base, the camera,
// the selector, the wall placer's shape and click sequence, the placer's
// resting rule and the placement properties. Building objects from
// patterns, and what is marked for saving, is in EditorScriptsTest.

#include "reflected/EditorTestTools.h"
#include "support/EditorTestSupport.h"
#include "support/LogCapture.h"
#include "support/NearMatchers.h"

#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/message/MessageType.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/devbar/DevBar.h"
#include "render/device/GraphicsSystem2.h"
#include "tools/editor/CameraControllerEditorTool.h"
#include "tools/editor/EditorPropertiesComponent.h"
#include "tools/editor/NoOpEditorTool.h"
#include "tools/editor/ObjectPlacerEditorTool.h"
#include "tools/editor/ObjectSelectorEditorTool.h"
#include "tools/editor/WallPlacer.h"

#include <cmath>
#include <numbers>

using namespace editortest;

namespace {

using EditorToolTest = EditorTest;

// ---- the tool base ----------------------------------------------------------------------------

TEST_F(EditorToolTest, ToolsFindTheirControllerAndTheEditedLevel) {
    Handle<RecordingEditorTool> t = tool<RecordingEditorTool>("T");
    EXPECT_EQ(get(t)->getEditor(), editorHandle);
    EXPECT_EQ(get(t)->getLevelCoordinator(), edited);
    editor()->setSelectedObject(up(camera));
    EXPECT_FALSE(get(t)->getSelectedEntity().isValid());
    // A tool outside the editor level has neither.
    get(t)->setParent(Handle<Object>());
    EXPECT_FALSE(get(t)->getEditor().isValid());
    EXPECT_FALSE(get(t)->getLevelCoordinator().isValid());
    get(t)->setParent(up(editorLevel));
}

TEST_F(EditorToolTest, TheNoOpToolFreesThePointerWhileCurrent) {
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    ASSERT_NE(window, nullptr);
    Handle<NoOpEditorTool> noop = tool<NoOpEditorTool>("noop");
    for (WindowSystem2::CursorMode before : {WindowSystem2::CURSOR_RELATIVE, WindowSystem2::CURSOR_ABSOLUTE}) {
        window->setCursorMode(before);
        get(noop)->onActivate();
        EXPECT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_ABSOLUTE);
        get(noop)->onDeactivate();
        EXPECT_EQ(window->getCursorMode(), before);
    }
}

TEST_F(EditorToolTest, ScreenPointsAtTwoDepthsLieOnTheCameraRay) {
    EditorTool::setUnprojector(nullptr);  // the renderer's own
    Handle<RecordingEditorTool> t = tool<RecordingEditorTool>("T");
    // No drawn frame: the point as it is.
    if (!GraphicsSystem2::current()) {
        EXPECT_TRUE(Vec4Near(get(t)->screenToWorld(0.3f, 0.2f, 0.5f), Vec4(0.3f, 0.2f, 0.5f, 1), 1e-4f));
    }
    // Through a perspective viewer directly: near and far points are on one
    // line through the eye; a parallel viewer's are along its view direction.
    get(cameraTransform)->setPosition(Vec4(1, 2, 3, 1));
    for (ViewerComponent::ProjectionType type : {ViewerComponent::PERSPECTIVE, ViewerComponent::PARALLEL}) {
        get(viewer)->setProjectionType(type);
        const Vec4 n = get(viewer)->unProject(Vec4(0.3f, 0.2f, 0, 1), 1.0f, 0.75f);
        const Vec4 f = get(viewer)->unProject(Vec4(0.3f, 0.2f, 1, 1), 1.0f, 0.75f);
        const Vec4 d = f - n;
        if (type == ViewerComponent::PERSPECTIVE) {
            const Vec4 toEye = Vec4(1, 2, 3, 1) - n;
            const float cross =
                std::hypot(d.y * toEye.z - d.z * toEye.y, d.z * toEye.x - d.x * toEye.z, d.x * toEye.y - d.y * toEye.x);
            EXPECT_NEAR(cross, 0.0f, 1e-2f * d.magnitude());
        } else {
            EXPECT_NEAR(d.x, 0.0f, 1e-4f);
            EXPECT_NEAR(d.y, 0.0f, 1e-4f);
        }
    }
}

// ---- the camera tool ------------------------------------------------------------------------------

class CameraToolTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        cam = tool<CameraControllerEditorTool>("camera");
        get(cameraTransform)->setPosition(Vec4(0, 50, 0, 1));
    }
    CameraControllerEditorTool* c() { return get(cam); }
    TransformComponent* t() { return get(cameraTransform); }
    // Frames adding up to `seconds`.
    void run(double seconds, int frames = 4) {
        for (int i = 0; i < frames; ++i)
            c()->update(seconds / frames);
    }
    Handle<CameraControllerEditorTool> cam;
};

TEST_F(CameraToolTest, OverheadKeysSlideAndZoomTheParallelView) {
    c()->onKeyDown(87);  // W
    run(1.0);
    EXPECT_EQ(get(viewer)->getProjectionType(), ViewerComponent::PARALLEL);
    EXPECT_TRUE(QuatNear(t()->getOrientation(), Quaternion(0.7071068f, 0.7071068f, 0, 0), 1e-4f));
    EXPECT_TRUE(Vec4Near(t()->getPosition(), Vec4(0, 50, 10, 1), 1e-4f));
    c()->onKeyUp(87);
    run(1.0);
    EXPECT_TRUE(Vec4Near(t()->getPosition(), Vec4(0, 50, 10, 1), 1e-4f));

    // W then S cancel out; releasing W then moves towards -z.
    c()->onKeyDown(87);
    c()->onKeyDown(87);  // a repeat counts once
    c()->onKeyDown(83);
    run(1.0);
    EXPECT_TRUE(Vec4Near(t()->getPosition(), Vec4(0, 50, 10, 1), 1e-4f));
    c()->onKeyUp(87);
    run(0.5);
    EXPECT_TRUE(Vec4Near(t()->getPosition(), Vec4(0, 50, 5, 1), 1e-4f));
    c()->onKeyUp(83);

    // The wheel zooms once: 120 / 20 = 6; -10 / 20 truncates to nothing.
    const Vec4 scale = t()->getScale();
    c()->onMouseWheel(120, 0, 0);
    c()->onMouseWheel(-10, 0, 0);
    run(0.1, 1);
    EXPECT_TRUE(Vec4Near(t()->getScale(), scale + Vec4(6, 6, 0, 0), 1e-4f));
    run(0.1, 1);
    EXPECT_TRUE(Vec4Near(t()->getScale(), scale + Vec4(6, 6, 0, 0), 1e-4f));
    // Mouse motion means nothing overhead; keys outside "A".."W" neither.
    c()->onMouseMoveRelative(0.5f, 0.5f);
    c()->onKeyDown(88);
    c()->onKeyDown(64);
    run(1.0);
    EXPECT_TRUE(Vec4Near(t()->getPosition(), Vec4(0, 50, 5, 1), 1e-4f));
    EXPECT_TRUE(QuatNear(t()->getOrientation(), Quaternion(0.7071068f, 0.7071068f, 0, 0), 1e-4f));
}

TEST_F(CameraToolTest, TheFreeCameraRollsTurnsAndMovesAlongItsOwnAxes) {
    editor()->setCamera(EditorControllerComponent::CAM_FREE);
    c()->onKeyDown(81);  // Q: roll left, 2 radians a second
    run(1.0, 8);
    c()->onKeyUp(81);
    EXPECT_EQ(get(viewer)->getProjectionType(), ViewerComponent::PERSPECTIVE);
    EXPECT_TRUE(QuatNear(c()->getFreeCameraOrientation(), Quaternion(std::cos(1.0f), 0, 0, std::sin(1.0f)), 1e-4f));
    EXPECT_TRUE(QuatNear(t()->getOrientation(), c()->getFreeCameraOrientation(), 1e-4f));

    // A relative motion of (0.1, 0) is a yaw of 0.1 radian, once.
    c()->clearArrays();
    Quaternion before = c()->getFreeCameraOrientation();
    c()->onMouseMoveRelative(0.1f, 0.0f);
    c()->onMouseWheel(120, 0, 0);  // ignored in free mode
    run(0.5, 2);
    EXPECT_TRUE(
        QuatNear(c()->getFreeCameraOrientation(), before * Quaternion(std::cos(0.05f), 0, std::sin(0.05f), 0), 1e-4f));
    EXPECT_TRUE(Vec4Near(t()->getScale(), Vec4(1, 1, 1, 0), 1e-4f));

    // Turned a quarter turn about y, "W" moves along the world direction of
    // the camera's z axis: +x.
    Handle<CameraControllerEditorTool> fresh = tool<CameraControllerEditorTool>("camera2");
    get(fresh)->onMouseMoveRelative(float(std::numbers::pi / 2), 0);
    get(fresh)->update(0.0);
    t()->setPosition(Vec4(0, 0, 0, 1));
    get(fresh)->onKeyDown(87);
    get(fresh)->update(1.0);
    EXPECT_TRUE(Vec4Near(t()->getPosition(), Vec4(10, 0, 0, 1), 1e-4f));
}

TEST_F(CameraToolTest, ACounterLeftByAKeyReleasedInTheOtherModeStaysSet) {
    c()->onKeyDown(69);  // E overhead: zoom in
    editor()->setCamera(EditorControllerComponent::CAM_PLAYER);
    c()->onKeyUp(69);  // E free: roll right released
    EXPECT_EQ(c()->getContinuousForce(CameraControllerEditorTool::CD_SURGE), 1);
    EXPECT_EQ(c()->getContinuousForce(CameraControllerEditorTool::CD_ROLL), 1);
    c()->clearArrays();
    EXPECT_EQ(c()->getContinuousForce(CameraControllerEditorTool::CD_SURGE), 0);
    // Without a camera in the edited level the steps do nothing.
    get(camera)->setName(str("elsewhere"));
    c()->onKeyDown(87);
    c()->update(1.0);
}

// ---- the selector --------------------------------------------------------------------------------

class SelectorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        selector = tool<ObjectSelectorEditorTool>("select");
        // A wall entity with its volume, and a lamp whose volume sits on a
        // child entity.
        wall = box("wall", Vec4(0, 1, 5), Vec4(6, 2, 1, 0));
        lamp = newEntity(up(map), "lamp");
        lampPart = box("shade", Vec4(8, 1, 8), Vec4(1, 1, 1, 0), up(lamp));
        frame(edited);  // the volumes enter the grid
    }
    // A right press with the ray straight down through (x, z).
    void rightClickAt(float x, float z, unsigned button = 2) { get(selector)->onMouseDown(button, x, z); }
    Handle<ObjectSelectorEditorTool> selector;
    Handle<Entity> wall, lamp, lampPart;
};

TEST_F(SelectorTest, ARightPressSelectsTheOwnerBelowTheMapRoot) {
    rightClickAt(1, 8, 1);
    rightClickAt(1, 8, 3);
    EXPECT_FALSE(editor()->getSelectedObject().isValid());
    rightClickAt(1, 5);
    EXPECT_EQ(editor()->getSelectedObject(), up(wall));
    EXPECT_EQ(editor()->getSelectedMap(), map);
    rightClickAt(8, 8);
    EXPECT_EQ(editor()->getSelectedObject(), up(lamp));
    // The bar shows the volume, then its owner with everything below it.
    TwBar* bar = devbar::findBar("SelectedObjectProperties");
    ASSERT_NE(bar, nullptr);
    devbar::BarInfo info;
    ASSERT_TRUE(devbar::describeBar(bar, info));
    EXPECT_FALSE(info.entries.empty());
    // Empty space keeps the selection and leaves the bar empty.
    rightClickAt(-15, -15);
    EXPECT_EQ(editor()->getSelectedObject(), up(lamp));
    ASSERT_TRUE(devbar::describeBar(bar, info));
    EXPECT_TRUE(info.entries.empty());
    // The bar goes with the tool.
    get(selector)->murder();
    cremateDeadObjects();
    EXPECT_EQ(devbar::findBar("SelectedObjectProperties"), nullptr);
}

TEST_F(SelectorTest, KeysTurnTheSelectionMarkedAndDeleteMurdersIt) {
    rightClickAt(1, 5);
    TransformComponent* t = get(get(wall)->getComponentAs<TransformComponent>(str("transform")));
    const Quaternion start = t->getOrientation();
    get(selector)->onKeyDown(68);
    EXPECT_TRUE(
        QuatNear(t->getOrientation(), Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), float(std::numbers::pi / 8)), 1e-4f));
    for (int i = 1; i < 16; ++i)
        get(selector)->onKeyDown(68);
    EXPECT_TRUE(
        QuatNear(t->getOrientation(), Quaternion(-start.r, 0, 0, 0), 1e-3f));  // a full turn: -q, the same rotation
    get(selector)->onKeyDown(65);
    get(selector)->onKeyDown(65);
    EXPECT_TRUE(QuatNear(
        t->getOrientation(),
        Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), float(-std::numbers::pi / 4)) * Quaternion(-1, 0, 0, 0), 1e-3f));

    get(selector)->onKeyDown(46);
    EXPECT_TRUE(get(wall)->isDying());
    EXPECT_EQ(editor()->getSelectedObject(), up(wall));
    cremateDeadObjects();
    get(selector)->onKeyDown(68);  // nothing left to turn
    get(selector)->onKeyDown(46);
    EXPECT_FALSE(editor()->getSelectedObject().lookup());
}

// ---- the wall placer ------------------------------------------------------------------------------

class WallPlacerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Screen points are the ground points (x, 0, y).
        rayNear = rayFar = Vec4(0, 0, 0, 1);
        placer = tool<WallPlacer>("walls");
        target = box("target", Vec4(0, 0, 0), Vec4(1, 1, 1, 0));
    }
    TransformComponent* t() { return get(get(target)->getComponentAs<TransformComponent>(str("transform"))); }
    BoundingVolume* v() { return get(get(target)->getComponentAs<BoundingVolume>(str("boundingVolume"))); }
    Handle<WallPlacer> placer;
    Handle<Entity> target;
};

TEST_F(WallPlacerTest, TheWallStandsOnTheDrawnLine) {
    struct Case {
        Vec4 s, e;
        float length;
        Quaternion q;
        Vec4 position;
    };
    const float h = float(std::sqrt(0.5));
    const Case cases[] = {
        // Along x: unturned, the face on the line, the box's centre 0.5 beside it.
        {Vec4(0, 3, 0, 1), Vec4(10, 3, 0, 1), 10.999f, Quaternion(1, 0, 0, 0), Vec4(5, 1.3716f, 0.5f, 1)},
        // Along z: d.z / d.x is +infinity, a quarter turn back.
        {Vec4(0, 0, 0, 1), Vec4(0, 0, 10, 1), 10.999f, Quaternion(h, 0, -h, 0), Vec4(-0.5f, 1.3716f, 5, 1)},
        // Ends at different heights: longer, still standing on y = 0.
        {Vec4(0, 0, 0, 1), Vec4(3, 4, 0, 1), 5.999f, Quaternion(1, 0, 0, 0), Vec4(1.5f, 1.3716f, 0.5f, 1)},
        // Both ends above one another: no heading, the unturned wall (no NaN).
        {Vec4(2, 0, 2, 1), Vec4(2, 3, 2, 1), 3.999f, Quaternion(1, 0, 0, 0), Vec4(2, 1.3716f, 2.5f, 1)},
    };
    for (const Case& c : cases) {
        get(placer)->moveWall(target, c.s, c.e);
        EXPECT_TRUE(QuatNear(t()->getOrientation(), c.q, 1e-4f));
        EXPECT_TRUE(Vec4Near(t()->getPosition(), c.position, 1e-4f));
        EXPECT_TRUE(Vec4Near(t()->getScale(), Vec4(c.length, 2.7432f, 1.0f, 0.0f), 1e-4f));
        EXPECT_TRUE(Vec4Near(v()->getHitBox(), Vec4(c.length, 2.7432f, 1.0f, 0.0f), 1e-4f));
    }
    // A dead entity is left alone.
    get(placer)->moveWall(Handle<Entity>(), Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1));
}

TEST_F(WallPlacerTest, PressReleasePressDragRelease) {
    LogCapture log;  // no scripts here: the wall pattern cannot run
    WallPlacer* p = get(placer);
    p->onActivate();
    p->onMouseMoveAbsolute(3, 3);  // nothing held
    p->onMouseDown(1, 0, 0);
    p->onMouseUp(3, 0, 0);  // another button's release acts the same
    EXPECT_EQ(p->getNumClicks(), 1);
    p->onMouseMoveAbsolute(3, 3);  // after the release: nothing
    p->onMouseDown(2, 10, 0);
    EXPECT_EQ(p->getNumClicks(), 2);
    // A second button pressed during the drag records no third end.
    p->onMouseDown(1, 20, 0);
    EXPECT_EQ(p->getNumClicks(), 2);
    p->onMouseUp(1, 10, 0);
    EXPECT_EQ(p->getNumClicks(), 0);
    // Activation forgets a wall begun before.
    p->onMouseDown(1, 0, 0);
    p->onActivate();
    EXPECT_EQ(p->getNumClicks(), 0);
}

// ---- placement --------------------------------------------------------------------------------------

TEST(ObjectPlacerRestingTest, TheDeepestCornerOfTheTurnedBoxTouchesTheSurface) {
    // Unturned, unit scale, box (2, 4, 2) on the ground at (0, 0, 10): 2 above.
    EXPECT_TRUE(Vec4Near(
        ObjectPlacerEditorTool::restingPosition(Matrix4(), Vec4(2, 4, 2, 0), Vec4(0, 0, 10, 1), Vec4(0, 1, 0, 0)),
        Vec4(0, 2, 10, 1), 1e-4f));
    // Against a wall facing -x, the box reaches 1 deep along x.
    EXPECT_TRUE(Vec4Near(
        ObjectPlacerEditorTool::restingPosition(Matrix4(), Vec4(2, 4, 2, 0), Vec4(5, 1, 0, 1), Vec4(-1, 0, 0, 0)),
        Vec4(4, 1, 0, 1), 1e-4f));
    // Turned 45 degrees about y, a box (2, 1, 2) on a wall facing +x rests
    // sqrt(2) away: its corner, not its face, touches.
    const Matrix4 turned = Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), float(std::numbers::pi / 4)).generateRotation();
    EXPECT_TRUE(
        Vec4Near(ObjectPlacerEditorTool::restingPosition(turned, Vec4(2, 1, 2, 0), Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 0)),
                 Vec4(float(std::sqrt(2.0)), 0, 0, 1), 1e-4f));
}

TEST_F(EditorToolTest, PlacementPropertiesStartAtRestingAndUnaligned) {
    Handle<Entity> e = newEntity(up(map), "thing");
    EditorPropertiesComponent* p = get(get(e)->addComponent<EditorPropertiesComponent>(str("editorProperties")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getPlacementOffsetFromSurface(), -1.0f);
    EXPECT_FALSE(p->getAutoAlignToSurface());
    EXPECT_TRUE(QuatNear(p->getPostAlignRotation(), Quaternion(1, 0, 0, 0), 1e-4f));
}

}  // namespace
