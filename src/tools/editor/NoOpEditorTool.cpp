/*
 * Frees the pointer while current: the cursor mode is saved on activation and restored on
 * deactivation.
 */
#include "tools/editor/NoOpEditorTool.h"

NoOpEditorTool::NoOpEditorTool() : prevCursorMode(WindowSystem2::CURSOR_ABSOLUTE) {}

NoOpEditorTool::~NoOpEditorTool() = default;

void NoOpEditorTool::onActivate() {
    freeCursor(prevCursorMode);
}

void NoOpEditorTool::onDeactivate() {
    restoreCursor(prevCursorMode);
}
