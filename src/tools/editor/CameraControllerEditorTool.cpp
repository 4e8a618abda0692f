/*
 * Moves the level editor's camera from key presses, mouse motion and the wheel. Key handlers set
 * per-axis continuous counters clamped to -1..1, and mouse input adds to per-axis instant amounts.
 * Each update turns both into one displacement per axis, scaled by kGains and the frame time, and
 * then clears the instant amounts. In sky mode the camera looks straight down with a parallel
 * projection, moves across x and z, and zooms through its scale; otherwise it uses perspective,
 * moves along its own axes and turns by pitch, yaw and roll. The camera is the level's
 * ".EditorCamera" child, and a step does nothing when that child or its components are missing.
 */
#include "tools/editor/CameraControllerEditorTool.h"

#include "core/level/Coordinator.h"
#include "core/math/Matrix4.h"
#include "tools/editor/EditorControllerComponent.h"

#include <cmath>

namespace {

// Units per second along the three moving axes, radians per second about
// the three turning ones.
constexpr float kGains[CameraControllerEditorTool::NUM_DOF] = {10.0f, 10.0f, 10.0f, 2.0f, 2.0f, 2.0f};

// The overhead view: a quarter turn about x, looking straight down.
constexpr float kHalfRoot2 = 0.7071068f;

}  // namespace

// (1, 0, 0, 0) is the identity rotation, with w first, matching how the quaternions below are
// built.
CameraControllerEditorTool::CameraControllerEditorTool() : freeCameraOrientation(1.0f, 0.0f, 0.0f, 0.0f) {
    clearArrays();
}

CameraControllerEditorTool::~CameraControllerEditorTool() = default;

// Counters and instant amounts both start at zero, so no axis moves until input arrives.
void CameraControllerEditorTool::clearArrays() {
    for (int i = 0; i < NUM_DOF; ++i) {
        instantForces[i] = 0.0f;
        continuousForces[i] = 0;
    }
}

int CameraControllerEditorTool::getContinuousForce(int dof) const {
    // An out-of-range axis reads as 0.
    return dof >= 0 && dof < NUM_DOF ? continuousForces[dof] : 0;
}

bool CameraControllerEditorTool::isSkyMode() const {
    const EditorControllerComponent* editor = getEditor().lookup().get();
    // Without an editor, the tool behaves as in free mode.
    return editor && editor->getCamera() == EditorControllerComponent::CAM_SKY;
}

void CameraControllerEditorTool::push(CameraDOF dof, int delta) {
    int32_t& counter = continuousForces[dof];
    counter += delta;
    // For example, a held key that repeats its down event stays at 1, and one release brings it
    // back to 0; opposite keys held together cancel to 0.
    if (counter > 1)
        counter = 1;
    else if (counter < -1)
        counter = -1;
}

// ---- keys, mouse, wheel -------------------------------------------------------------------------

void CameraControllerEditorTool::handleSkyCameraKeys(SkyCameraKeys key, bool isDown) {
    // A release pushes the opposite delta, which undoes its press.
    const int d = isDown ? 1 : -1;
    switch (key) {
        case S_UP:
            push(CD_HEAVE, d);
            break;
        case S_DOWN:
            push(CD_HEAVE, -d);
            break;
        case S_LEFT:
            push(CD_SWAY, -d);
            break;
        case S_RIGHT:
            push(CD_SWAY, d);
            break;
        case S_ZOOMIN:
            push(CD_SURGE, d);
            break;
        case S_ZOOMOUT:
            push(CD_SURGE, -d);
            break;
        default:
            break;
    }
}

void CameraControllerEditorTool::handleFreeCameraKeys(FreeCameraKeys key, bool isDown) {
    const int d = isDown ? 1 : -1;
    switch (key) {
        case F_FORWARD:
            push(CD_SURGE, d);
            break;
        case F_BACKWARD:
            push(CD_SURGE, -d);
            break;
        case F_LEFT:
            push(CD_SWAY, -d);
            break;
        case F_RIGHT:
            push(CD_SWAY, d);
            break;
        case F_ROLLRIGHT:
            push(CD_ROLL, -d);
            break;
        case F_ROLLLEFT:
            push(CD_ROLL, d);
            break;
        case F_UP:
            push(CD_HEAVE, d);
            break;
        case F_DOWN:
            push(CD_HEAVE, -d);
            break;
        default:
            break;
    }
}

void CameraControllerEditorTool::onKeyDown(int key) {
    // Only the letters "A" to "W" are looked at.
    if (key < 65 || key > 87)
        return;
    if (isSkyMode())
        handleSkyCameraKeys(SkyCameraKeys(key), true);
    else
        handleFreeCameraKeys(FreeCameraKeys(key), true);
}

void CameraControllerEditorTool::onKeyUp(int key) {
    if (key < 65 || key > 87)
        return;
    if (isSkyMode())
        handleSkyCameraKeys(SkyCameraKeys(key), false);
    else
        handleFreeCameraKeys(FreeCameraKeys(key), false);
}

void CameraControllerEditorTool::handleFreeCameraMouseMotion(float x, float y) {
    // Motion adds up until the next update and is used unscaled, so a mouse x of 0.05 turns the
    // yaw by 0.05 radians.
    instantForces[CD_PITCH] += y;
    instantForces[CD_YAW] += x;
}

void CameraControllerEditorTool::handleSkyCameraMouseWheel(int direction) {
    instantForces[CD_SURGE] += float(direction / 20);
}

void CameraControllerEditorTool::onMouseMoveRelative(float x, float y) {
    // Mouse motion is ignored in sky mode, and the wheel is ignored in free mode.
    if (!isSkyMode())
        handleFreeCameraMouseMotion(x, y);
}

void CameraControllerEditorTool::onMouseWheel(int direction, float, float) {
    if (isSkyMode())
        handleSkyCameraMouseWheel(direction);
}

// ---- the camera --------------------------------------------------------------------------------

Handle<Entity> CameraControllerEditorTool::getCameraEntity() const {
    const Coordinator* level = getLevelCoordinator().lookup().get();
    return level ? checked_handle_cast<Entity>(level->getChild(".EditorCamera"_s)) : Handle<Entity>();
}

Handle<ViewerComponent> CameraControllerEditorTool::getCameraViewer() const {
    const Entity* camera = getCameraEntity().lookup().get();
    return camera ? camera->getComponentAs<ViewerComponent>("viewer"_s) : Handle<ViewerComponent>();
}

Handle<TransformComponent> CameraControllerEditorTool::getCameraTransform() const {
    const Entity* camera = getCameraEntity().lookup().get();
    return camera ? camera->getComponentAs<TransformComponent>("transform"_s) : Handle<TransformComponent>();
}

// ---- the steps ----------------------------------------------------------------------------------

void CameraControllerEditorTool::calculateTotalForces(Seconds frameTime, float totals[NUM_DOF]) {
    for (int i = 0; i < NUM_DOF; ++i) {
        const float perSecond = float(continuousForces[i]) * kGains[i];
        // For example, holding forward (surge counter 1) over a 0.016 s frame gives 1 times 10
        // times 0.016 = 0.16 units, plus any instant surge collected since the last update.
        totals[i] = float(double(perSecond) * frameTime + double(instantForces[i]));
    }
    // Instant amounts are spent once, so the same mouse motion is never applied in two frames.
    for (float& f : instantForces)
        f = 0.0f;
}

void CameraControllerEditorTool::update(Seconds frameTime) {
    if (isSkyMode())
        updateSkyCamera(frameTime);
    else
        updateFreeCamera(frameTime);
}

void CameraControllerEditorTool::updateSkyCamera(Seconds frameTime) {
    ViewerComponent* viewer = getCameraViewer().lookup().get();
    TransformComponent* transform = getCameraTransform().lookup().get();
    // Returning here skips calculateTotalForces, so instant amounts keep adding up until the
    // camera and its components exist.
    if (!viewer || !transform)
        return;
    viewer->setProjectionType(ViewerComponent::PARALLEL);
    // The orientation is forced in every sky frame, overriding what free mode set; free mode keeps
    // its own copy and restores it.
    transform->setOrientation(Quaternion(kHalfRoot2, kHalfRoot2, 0.0f, 0.0f));
    float totals[NUM_DOF];
    calculateTotalForces(frameTime, totals);
    Vec4 position = transform->getPosition();
    position.x += totals[CD_SWAY];
    position.z += totals[CD_HEAVE];
    transform->setPosition(position);
    Vec4 scale = transform->getScale();
    // Surge grows or shrinks the x and y scale together instead of moving the camera.
    scale.x += totals[CD_SURGE];
    scale.y += totals[CD_SURGE];
    transform->setScale(scale);
}

void CameraControllerEditorTool::updateFreeCamera(Seconds frameTime) {
    ViewerComponent* viewer = getCameraViewer().lookup().get();
    TransformComponent* transform = getCameraTransform().lookup().get();
    if (!viewer || !transform)
        return;
    viewer->setProjectionType(ViewerComponent::PERSPECTIVE);
    float totals[NUM_DOF];
    calculateTotalForces(frameTime, totals);

    // The move follows the camera's own axes.
    const Matrix4 r =
        transform->getTransformationMatrix(TransformComponent::OMIT_TRANSLATE | TransformComponent::OMIT_SCALE);
    Vec4 d;
    // Columns 0, 1 and 2 of the rotation-only matrix are the camera's local x, y and z axes in
    // world space, so d combines sway, heave and surge along them; an unrotated camera with a
    // surge of 0.16 moves 0.16 along z.
    for (int row = 0; row < 4; ++row)
        d.v[row] = r[row][0] * totals[CD_SWAY] + r[row][1] * totals[CD_HEAVE] + r[row][2] * totals[CD_SURGE];
    transform->setPosition(transform->getPosition() + d);

    const float pitch = totals[CD_PITCH], yaw = totals[CD_YAW], roll = totals[CD_ROLL];
    // Each quaternion turns by its whole angle about one axis, built from the cosine and sine of
    // half that angle.
    const Quaternion p(std::cos(pitch / 2), std::sin(pitch / 2), 0.0f, 0.0f);
    const Quaternion y(std::cos(yaw / 2), 0.0f, std::sin(yaw / 2), 0.0f);
    const Quaternion z(std::cos(roll / 2), 0.0f, 0.0f, std::sin(roll / 2));
    // Multiplying on the right applies the turn in the camera's current frame, and the result is
    // kept in freeCameraOrientation instead of being read back from the transform, so sky frames
    // that overwrite the transform's orientation do not disturb it.
    freeCameraOrientation = freeCameraOrientation * (p * y * z);
    transform->setOrientation(freeCameraOrientation);
}
