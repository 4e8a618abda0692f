#pragma once

// An editor tool that only writes down what it is asked to do, for the
// editor's dispatch tests. Its record is generated like the engine's own.

#include "core/base/String.h"
#include "reflection/runtime/EnableReflector.h"
#include "tools/editor/EditorTool.h"

#include <string>
#include <vector>

class RecordingEditorTool : public EditorTool {
    ENABLE_REFLECTOR_AND_DC(RecordingEditorTool)
public:
    RecordingEditorTool() = default;

    void update(Seconds frameTime) override { note("update " + std::to_string(frameTime)); }
    void onMouseDown(unsigned button, float x, float y) override { note("down", int(button), x, y); }
    void onMouseUp(unsigned button, float x, float y) override { note("up", int(button), x, y); }
    void onMouseWheel(int direction, float x, float y) override { note("wheel", direction, x, y); }
    void onMouseMoveRelative(float x, float y) override { note("move", 0, x, y); }
    void onMouseMoveAbsolute(float x, float y) override { note("pos", 0, x, y); }
    void onKeyDown(int key) override { note("keydown " + std::to_string(key)); }
    void onKeyUp(int key) override { note("keyup " + std::to_string(key)); }
    void onActivate() override { note("activate"); }
    void onDeactivate() override { note("deactivate"); }

    // "<tool name>: <call>" for every call, of every recording tool.
    static std::vector<std::string>& calls() {
        static std::vector<std::string> entries;
        return entries;
    }

private:
    void note(const std::string& what) { calls().push_back(std::string(getName().view()) + ": " + what); }
    void note(const char* what, int a, float x, float y) {
        note(std::string(what) + " " + std::to_string(a) + " " + std::to_string(x) + " " + std::to_string(y));
    }
};
