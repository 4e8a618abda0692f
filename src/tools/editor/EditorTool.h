#pragma once

#include "core/base/String.h"
#include "core/level/Entity.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "core/window/WindowSystem2.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

class Coordinator;
class MapRootEntity;
class EditorControllerComponent;

// The base of every tool of the level editor. The editor controller
// ("Editor/editor" of the editor level) keeps a list of tools, makes one of
// them current, calls its update every frame and hands it every mouse and
// key message of the editor level through the two routers below, which turn
// the message kind into one of the virtual operations. A tool overrides only
// what it needs; every default does nothing.
//
// Tools are made by the editor level's scripts through their class records
// and must live below the editor level's Coordinator: that is how a tool
// finds its controller (getEditor).
class EditorTool : public Object {
    ENABLE_REFLECTOR_AND_DC(EditorTool)
public:
    // ---- the operations the controller calls (all do nothing here)
    // Every frame while the tool is current, with the editor level's frame
    // time in seconds.
    virtual void update(Seconds frameTime);
    virtual void onMouseDown(unsigned button, float x, float y);
    virtual void onMouseUp(unsigned button, float x, float y);
    // direction: the wheel's delta (120 a notch, negative towards the user).
    virtual void onMouseWheel(int direction, float x, float y);
    // The pointer's motion since the last message.
    virtual void onMouseMoveRelative(float x, float y);
    // The pointer's position.
    virtual void onMouseMoveAbsolute(float x, float y);
    // key: a virtual-key code.
    virtual void onKeyDown(int key);
    virtual void onKeyUp(int key);
    virtual void onActivate();
    virtual void onDeactivate();

    // ---- routers: one operation per message kind, by the kind's identity
    // "MouseWheelMessage", "MouseDownMessage", "MouseUpMessage", "MouseMove"
    // (relative) and "MousePos" (absolute; its button flag is dropped); any
    // other kind is ignored.
    void dispatchMouseMessage(const ReflectorPtr& messageType, int button, float x, float y);
    // "KeyDownMessage" and "KeyUpMessage"; any other kind is ignored.
    void dispatchKeyMessage(const ReflectorPtr& messageType, int key);

    // ---- services for the tools
    // The controller at "Editor/editor" of the level that owns this tool;
    // invalid when there is none.
    Handle<EditorControllerComponent> getEditor() const;
    // Always the invalid handle: the selection is the controller's.
    Handle<Entity> getSelectedEntity() const;
    // The level being edited, as the controller has it; invalid without a
    // controller.
    Handle<Coordinator> getLevelCoordinator() const;
    // The world point under a point of the screen: x and y as the mouse
    // messages carry them, z the depth from 0 (near plane) to 1 (far plane),
    // through the camera of the last drawn frame.
    Vec4 screenToWorld(float x, float y, float z = 0.5f) const;

    // Builds an object from the Python pattern `pattern` of the module
    // `module`, unnamed, under `parent`, and records with the map-saving
    // script (serialization.keepPattern) what it was built from, so that a
    // saved map builds it again. A Python error while building is logged
    // with its traceback (I_ERROR) and gives the invalid handle; so does a
    // result that is no entity (the object stays where the pattern put it).
    Handle<Entity> createFromPattern(const String& module, const String& pattern, const Handle<Object>& parent) const;

    // Where screenToWorld takes its points from: by default the renderer's
    // last drawn frame. Tests put a function of their own here; null
    // restores the default. Answers the one it replaces.
    typedef Vec4 (*Unprojector)(const Vec4& screenPoint);
    static Unprojector setUnprojector(Unprojector unprojector);

protected:
    EditorTool();
    ~EditorTool() override;

    // For the tools that take the mouse: puts the window's cursor mode into
    // `saved` and frees the pointer (the absolute mode) ...
    static void freeCursor(WindowSystem2::CursorMode& saved);
    // ... and gives the window back the saved mode.
    static void restoreCursor(WindowSystem2::CursorMode saved);

    // The map's partitioning grid (".MapData_partitioningGrid/partitioning"),
    // or null.
    static PartitioningGrid* partitioningGridOf(const MapRootEntity& map);
    // The nearest volume that the segment from `begin` along `dir` hits in
    // the grid. The grid walks the cells that the segment crosses in its
    // plane; a segment straight down (every pick ray of the overhead
    // camera) crosses none, so its own cell is searched.
    static SegmentHit castThroughGrid(PartitioningGrid& grid, const Vec4& begin, const Vec4& dir);
};
