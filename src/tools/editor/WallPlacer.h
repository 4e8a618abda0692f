#pragma once

#include "core/base/String.h"
#include "core/level/Entity.h"
#include "core/math/Vector.h"
#include "core/window/WindowSystem2.h"
#include "reflection/runtime/EnableReflector.h"
#include "tools/editor/EditorTool.h"

#include <cstdint>

// The editor tool that draws straight walls with the mouse. A first press
// and release fixes one end; the second press fixes the other end and builds
// the wall at once from the pattern "Wall" of "objects.GameObjects"; while
// that button stays down the far end follows the cursor; the release
// finishes the wall. Any button acts alike. A wall is a box of fixed height
// (2.7432) and thickness (1.0) standing on y = 0, one face on the drawn line,
// as long as the line plus 0.999; its transform and bounding box are written
// through the reflected properties, marked for saving.
class WallPlacer : public EditorTool {
    ENABLE_REFLECTOR_AND_DC(WallPlacer)
public:
    static const String WallLevel;    // "objects.GameObjects"
    static const String WallPattern;  // "Wall"

    void onActivate() override;
    void onDeactivate() override;
    // While the second end is being dragged: the wall follows the cursor.
    void onMouseMoveAbsolute(float x, float y) override;
    void onMouseDown(unsigned button, float x, float y) override;
    void onMouseUp(unsigned button, float x, float y) override;
    // Builds the wall between the two recorded ends in the map that holds
    // their midpoint; invalid when none was made.
    Handle<Entity> placeWall();
    // Gives `e` the wall's shape between the two points.
    void moveWall(Handle<Entity> e, const Vec4& startVec, const Vec4& endVec);

    int getNumClicks() const { return numClicks; }
    Handle<Entity> getCurrentWall() const { return currentWall; }

protected:
    WallPlacer();
    ~WallPlacer() override;

private:
    int32_t numClicks;
    Vec4 mouseClicks[2];
    bool down;
    Handle<Entity> currentWall;
    WindowSystem2::CursorMode prevCursorMode;
};
