#pragma once

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/scene/ViewerComponent.h"
#include "tools/editor/EditorTool.h"

#include <cstdint>

// The editor tool that flies the editor camera (".EditorCamera" of the
// edited level). The controller's camera mode chooses how: the overhead
// camera (CAM_SKY) is a parallel view from straight above that the keys
// slide over the level and zoom; any other mode is the free camera, a
// perspective view that the keys move along its own axes and roll and the
// mouse turns. Keys set per-axis counters (-1, 0 or 1) while they are held,
// the mouse and the wheel add one-shot amounts, and every update turns both
// into a move of the camera's transform.
class CameraControllerEditorTool : public EditorTool {
    ENABLE_REFLECTOR_AND_DC(CameraControllerEditorTool)
public:
    // The camera's degrees of freedom (indices of the force arrays).
    enum CameraDOF : int32_t {
        CD_SWAY = 0,   // sideways (overhead: along world x)
        CD_HEAVE = 1,  // up and down (overhead: along world z)
        CD_SURGE = 2,  // forwards (overhead: the view's extent)
        CD_PITCH = 3,
        CD_YAW = 4,
        CD_ROLL = 5,
        NUM_DOF = 6,
    };
    // Virtual-key codes of the overhead camera's keys.
    enum SkyCameraKeys : int32_t {
        S_UP = 87,       // W
        S_DOWN = 83,     // S
        S_RIGHT = 68,    // D
        S_LEFT = 65,     // A
        S_ZOOMIN = 69,   // E
        S_ZOOMOUT = 81,  // Q
    };
    // Virtual-key codes of the free camera's keys.
    enum FreeCameraKeys : int32_t {
        F_FORWARD = 87,    // W
        F_BACKWARD = 83,   // S
        F_LEFT = 65,       // A
        F_RIGHT = 68,      // D
        F_UP = 82,         // R
        F_DOWN = 70,       // F
        F_ROLLRIGHT = 69,  // E
        F_ROLLLEFT = 81,   // Q
    };

    // The overhead or the free step, by the controller's camera mode.
    void update(Seconds frameTime) override;
    // The free camera's key table (delta +1 when isDown, else -1).
    void handleFreeCameraKeys(FreeCameraKeys key, bool isDown);
    // Pitch from y, yaw from x, applied once at the next update.
    void handleFreeCameraMouseMotion(float x, float y);
    void updateFreeCamera(Seconds frameTime);
    // The overhead camera's key table.
    void handleSkyCameraKeys(SkyCameraKeys key, bool isDown);
    // direction / 20 (integer division) of zoom at the next update.
    void handleSkyCameraMouseWheel(int direction);
    void updateSkyCamera(Seconds frameTime);
    void onKeyDown(int key) override;
    void onKeyUp(int key) override;
    // Free camera only.
    void onMouseMoveRelative(float x, float y) override;
    // Overhead camera only.
    void onMouseWheel(int direction, float x, float y) override;
    // ".EditorCamera" of the edited level and its components.
    Handle<Entity> getCameraEntity() const;
    Handle<ViewerComponent> getCameraViewer() const;
    Handle<TransformComponent> getCameraTransform() const;
    // Zeroes every counter and one-shot amount.
    void clearArrays();

    Quaternion getFreeCameraOrientation() const { return freeCameraOrientation; }
    int getContinuousForce(int dof) const;

protected:
    CameraControllerEditorTool();
    ~CameraControllerEditorTool() override;

private:
    // True when the controller's mode is the overhead camera.
    bool isSkyMode() const;
    // Adds delta to one counter, kept within -1 ... 1.
    void push(CameraDOF dof, int delta);
    // The per-axis totals of this frame; the one-shot amounts are used up.
    void calculateTotalForces(Seconds frameTime, float totals[NUM_DOF]);

    float instantForces[NUM_DOF];
    int32_t continuousForces[NUM_DOF];
    Quaternion freeCameraOrientation;
};
