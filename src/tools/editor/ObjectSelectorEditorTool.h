#pragma once

#include "core/window/WindowSystem2.h"
#include "reflection/runtime/EnableReflector.h"
#include "tools/editor/EditorTool.h"

struct TwBar;

// The editor tool that picks an object of a map with the right mouse
// button, shows it on the bar "SelectedObjectProperties" for editing (the
// bounding volume hit first, then the object that owns it: the last object
// above the volume below its map root, or below the level for an object in
// no map) and makes the owner the editor's selection. Keys then act on the
// selection: A and D turn it by an eighth of a half turn about its own
// vertical axis (marked for saving), Delete murders it.
class ObjectSelectorEditorTool : public EditorTool {
    ENABLE_REFLECTOR_AND_DC(ObjectSelectorEditorTool)
public:
    static constexpr unsigned kRightButton = 2;
    static constexpr int kKeyTurnLeft = 65;   // A
    static constexpr int kKeyTurnRight = 68;  // D
    static constexpr int kKeyDelete = 46;

    // Right button only: selects what the ray under the cursor hits.
    void onMouseDown(unsigned button, float x, float y) override;
    void onKeyDown(int key) override;
    void onActivate() override;
    void onDeactivate() override;
    // The bar goes with the tool.
    void onMurder() override;

protected:
    ObjectSelectorEditorTool();
    ~ObjectSelectorEditorTool() override;

private:
    // Empties the bar, making it first if there is none yet.
    void prepareBar();
    void clearBar();
    void watchOnBar(const Handle<Object>& obj);

    TwBar* propertyPanel;
    WindowSystem2::CursorMode prevCursorMode;
};
