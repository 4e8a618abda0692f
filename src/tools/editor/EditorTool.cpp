/*
 * Implements the shared base of the editor tools: empty default handlers, two routers that compare
 * a message's type object against the known message kinds and call the matching handler, and
 * services that reach the controller through the owning Coordinator. Screen-to-world conversion
 * goes through one function pointer shared by every tool. It defaults to the renderer's last-frame
 * unprojection and can be swapped with setUnprojector. The cursor helpers save and restore the
 * window's mode in a variable the caller owns, and the grid helpers let the placing and selecting
 * tools find a map's partitioning grid and cast pick rays through it.
 */
#include "tools/editor/EditorTool.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/message/MessageType.h"
#include "core/system/SystemSystem.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "render/device/GraphicsSystem2.h"

#include <cmath>
#include "tools/editor/EditorControllerComponent.h"

namespace {

// Without a current graphics system the screen point is returned as given, so screenToWorld still
// answers, with screen coordinates, instead of failing.
Vec4 unprojectThroughLastFrame(const Vec4& screenPoint) {
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        return graphics->unprojectPointFromLastFrame(screenPoint);
    return screenPoint;
}

// One unprojector for the whole program, shared by all tools; setUnprojector is the only place
// that changes it, and it is never left null.
EditorTool::Unprojector currentUnprojector = &unprojectThroughLastFrame;

// Kinds are told apart by identity: the message's type pointer must be the address of the
// MessageType object itself.
bool isKind(const ReflectorPtr& messageType, const MessageType& kind) {
    return messageType.get() == &kind;
}

}  // namespace

EditorTool::EditorTool() = default;

EditorTool::~EditorTool() = default;

void EditorTool::update(Seconds) {}
void EditorTool::onMouseDown(unsigned, float, float) {}
void EditorTool::onMouseUp(unsigned, float, float) {}
void EditorTool::onMouseWheel(int, float, float) {}
void EditorTool::onMouseMoveRelative(float, float) {}
void EditorTool::onMouseMoveAbsolute(float, float) {}
void EditorTool::onKeyDown(int) {}
void EditorTool::onKeyUp(int) {}
void EditorTool::onActivate() {}
void EditorTool::onDeactivate() {}

// The button argument is the wheel's delta for wheel messages and an unsigned button for presses
// and releases; both move kinds ignore it.
void EditorTool::dispatchMouseMessage(const ReflectorPtr& messageType, int button, float x, float y) {
    if (isKind(messageType, MouseWheelMessage))
        onMouseWheel(button, x, y);
    else if (isKind(messageType, MouseDownMessage))
        onMouseDown(unsigned(button), x, y);
    else if (isKind(messageType, MouseUpMessage))
        onMouseUp(unsigned(button), x, y);
    else if (isKind(messageType, MouseMove))
        onMouseMoveRelative(x, y);
    else if (isKind(messageType, MousePos))
        onMouseMoveAbsolute(x, y);
}

void EditorTool::dispatchKeyMessage(const ReflectorPtr& messageType, int key) {
    if (isKind(messageType, KeyDownMessage))
        onKeyDown(key);
    else if (isKind(messageType, KeyUpMessage))
        onKeyUp(key);
}

Handle<EditorControllerComponent> EditorTool::getEditor() const {
    // The nearest Coordinator above the tool is the editor level; a tool with no Coordinator above
    // it has no controller.
    const Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return Handle<EditorControllerComponent>();
    // The checked cast gives an invalid handle when the object at that path is missing or of
    // another type, so callers must check lookup().
    return checked_handle_cast<EditorControllerComponent>(level->getDescendantByPath("Editor/editor"_s));
}

Handle<Entity> EditorTool::getSelectedEntity() const {
    return Handle<Entity>();
}

Handle<Coordinator> EditorTool::getLevelCoordinator() const {
    if (const EditorControllerComponent* editor = getEditor().lookup().get())
        return editor->getLevelCoordinator();
    return Handle<Coordinator>();
}

Vec4 EditorTool::screenToWorld(float x, float y, float z) const {
    // w is 1 so that the unprojection treats the value as a point, not a direction.
    return currentUnprojector(Vec4(x, y, z, 1.0f));
}

EditorTool::Unprojector EditorTool::setUnprojector(Unprojector unprojector) {
    Unprojector previous = currentUnprojector;
    // Null falls back to the default instead of being stored, so screenToWorld can always call
    // through the pointer; returning the previous one lets a test put it back.
    currentUnprojector = unprojector ? unprojector : &unprojectThroughLastFrame;
    return previous;
}

// Without a window system `saved` is left untouched, so a later restoreCursor writes back whatever
// the caller initialised it with.
void EditorTool::freeCursor(WindowSystem2::CursorMode& saved) {
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
        saved = window->getCursorMode();
        window->setCursorMode(WindowSystem2::CURSOR_ABSOLUTE);
    }
}

void EditorTool::restoreCursor(WindowSystem2::CursorMode saved) {
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>())
        window->setCursorMode(saved);
}

Handle<Entity> EditorTool::createFromPattern(const String& module, const String& pattern,
                                             const Handle<Object>& parent) const {
    Handle<Object> made;
    // Building and recording are separate try blocks: a failed build returns before anything is
    // recorded, while a failed record is only logged and the built object is still returned.
    try {
        made = loadFromPatternToHandle(module, pattern, parent, String());
    } catch (...) {
        KV_LOG(Logger_::I_ERROR, describeCurrentException());
        return Handle<Entity>();
    }
    try {
        callPythonModuleFunction("serialization"_s, "keepPattern"_s,
                                 {Variant(made), Variant(module), Variant(pattern)});
    } catch (...) {
        KV_LOG(Logger_::I_ERROR, describeCurrentException());
    }
    // A result that is not an Entity gives the invalid handle after the log below, but the object
    // stays under `parent`.
    Handle<Entity> entity = checked_handle_cast<Entity>(made);
    if (!entity.lookup())
        KV_LOG(Logger_::I_ERROR, formatText("The pattern %s.%s built no entity.", module, pattern));
    return entity;
}

PartitioningGrid* EditorTool::partitioningGridOf(const MapRootEntity& map) {
    // The path is resolved from the map root, so each map has its own grid; a missing node or
    // another type gives null.
    return checked_handle_cast<PartitioningGrid>(map.getDescendantByPath(".MapData_partitioningGrid/partitioning"_s))
        .lookup()
        .get();
}

SegmentHit EditorTool::castThroughGrid(PartitioningGrid& grid, const Vec4& begin, const Vec4& dir) {
    // The grid's own segment walk comes first, and its result stands whenever it hit something or
    // the direction has any x or z part.
    SegmentHit hit = grid.checkSegment(begin, dir, false);
    if (hit.second.isValid() || dir.x != 0.0f || dir.z != 0.0f)
        return hit;
    // Only a purely vertical segment gets here. Example: cell coordinates (2.7, _, 3.2) floor to
    // column 2 and row 3, and in a grid of 4 columns and 4 rows that cell is searched; a begin
    // point at x -0.5 floors to -1 and leaves the miss as it was.
    const Vec4 cell = grid.getCellCoords(begin);
    const float x = std::floor(cell.x), z = std::floor(cell.z);
    if (x >= 0.0f && z >= 0.0f && x < float(grid.getColumns()) && z < float(grid.getRows()))
        hit = grid.castRayAgainstCell(unsigned(x), unsigned(z), begin, dir, false);
    return hit;
}
