#pragma once

#include "core/window/WindowSystem2.h"
#include "reflection/runtime/EnableReflector.h"
#include "tools/editor/EditorTool.h"

// The editor tool that does nothing but free the pointer: while it is
// current the window's cursor is in the absolute mode, and the mode it had
// before comes back when the tool stops being current.
class NoOpEditorTool : public EditorTool {
    ENABLE_REFLECTOR_AND_DC(NoOpEditorTool)
public:
    void onActivate() override;
    void onDeactivate() override;

protected:
    NoOpEditorTool();
    ~NoOpEditorTool() override;

private:
    WindowSystem2::CursorMode prevCursorMode;
};
