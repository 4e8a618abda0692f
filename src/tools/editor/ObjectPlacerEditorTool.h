#pragma once

#include "core/base/String.h"
#include "core/level/MapRootEntity.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector.h"
#include "core/window/WindowSystem2.h"
#include "reflection/runtime/EnableReflector.h"
#include "tools/editor/EditorTool.h"

#include <cstdint>
#include <utility>
#include <vector>

struct TwBar;

// The editor tool that puts copies of script-defined objects into a map.
// Scripts register the placeable types (a Python module and a pattern in
// it); while the tool is current the bar "ObjectPlacer" offers them, and
// every mouse press (any button) builds one object of the chosen type in the
// map under the cursor, where the ray under the cursor meets the first
// bounding volume of the map's partitioning grid, or else the ground plane
// y = 0. The object is then set down on that surface: at the distance its
// "editorProperties" ask for, or resting on it by its bounding box, and
// turned to the surface when asked. Every position and orientation is
// written through the reflected properties, marked for saving.
class ObjectPlacerEditorTool : public EditorTool {
    ENABLE_REFLECTOR_AND_DC(ObjectPlacerEditorTool)
public:
    // (module, pattern)
    typedef std::vector<std::pair<String, String>> ObjectTypeList;

    void onMouseDown(unsigned button, float x, float y) override;
    // Appends a type; nothing is checked until a press uses it. Types added
    // while the tool is current show on the bar from its next activation.
    void addObjectType(const String& module, const String& pattern);
    // The bar with the type choice, and the free pointer.
    void onActivate() override;
    // The pointer's mode back, and the bar goes.
    void onDeactivate() override;
    void onMurder() override;

    const ObjectTypeList& getObjectTypes() const { return objectTypes; }
    int getCurrentType() const { return currentType; }
    void setCurrentType(int val) { currentType = val; }

    // Where an object rests on a surface: the surface point p plus the
    // normal n times the depth of the box's deepest corner below the
    // surface, the box being `hitBox` (full extents) turned and scaled by
    // `rotationScale` (the object's matrix without translation).
    static Vec4 restingPosition(const Matrix4& rotationScale, const Vec4& hitBox, const Vec4& p, const Vec4& n);

protected:
    ObjectPlacerEditorTool();
    ~ObjectPlacerEditorTool() override;

private:
    // Where the ray from `near` along `d` meets the map: the first volume
    // its grid finds, or else the ground plane. False (with a warning) when
    // there is no such point.
    bool findSurface(const MapRootEntity& map, const Vec4& near, const Vec4& d, Vec4& point, Vec4& normal) const;
    // Sets the new object down on the surface.
    void setDown(const Handle<Entity>& object, const Vec4& point, const Vec4& normal) const;

    ObjectTypeList objectTypes;
    int32_t currentType;
    TwBar* bar;
    WindowSystem2::CursorMode prevCursorMode;
};
