#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/window/WindowCoordinate.h"
#include "reflection/runtime/EnableReflector.h"

// Keeps the flat graphics component of its entity (a quad or a text under
// "graphics2") at a fixed place in the game window: every frame, also while
// the level is stopped, it has the flat component place the entity's
// transform at windowPosition (x and y, each axis in its own unit), then
// writes windowPosition.z as the transform's depth. So flat components stay
// in place when the window's size changes.
//
// After construction both axes are WCS_NORMALIZED and the placement is in
// the window (relToParent false); with relToParent set, the entity is placed
// relative to its own current rectangle.
class ScreenSpaceHelperComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ScreenSpaceHelperComponent)
public:
    void doFrame() override;

    WindowCoordinateSystem getWindowCoordinateSystemX() const { return windowCoordinateSystemX; }
    void setWindowCoordinateSystemX(WindowCoordinateSystem val) { windowCoordinateSystemX = val; }
    WindowCoordinateSystem getWindowCoordinateSystemY() const { return windowCoordinateSystemY; }
    void setWindowCoordinateSystemY(WindowCoordinateSystem val) { windowCoordinateSystemY = val; }
    Vec4 getWindowPosition() const { return windowPosition; }
    void setWindowPosition(const Vec4& pos) { windowPosition = pos; }
    bool getRelToParent() const { return relToParent; }
    void setRelToParent(bool rel) { relToParent = rel; }

protected:
    ScreenSpaceHelperComponent();
    ~ScreenSpaceHelperComponent() override;

private:
    WindowCoordinateSystem windowCoordinateSystemX;
    WindowCoordinateSystem windowCoordinateSystemY;
    Vec4 windowPosition;
    bool relToParent;
};
