#pragma once

// Behaviour-tree doubles for the AI tests: a leaf that answers a programmed
// sequence of statuses and records every run and terminate in a shared
// journal, and an action that answers programmed statuses and records its
// updates, resets and terminates.

#include "ai/actions/Action.h"
#include "ai/bt/BTTask.h"
#include "core/base/String.h"
#include "reflection/runtime/EnableReflector.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class BTScriptedTask : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTScriptedTask)
public:
    BTScriptedTask() = default;

    // Answers script[runs] (the last entry once the script is used up;
    // SC_Success for an empty script).
    StatusCode run() override {
        StatusCode s = script.empty() ? SC_Success : script[std::min(runs, script.size() - 1)];
        ++runs;
        journal().push_back(label + ":run");
        if (onRun)
            onRun(*this);
        return s;
    }
    void terminate() override {
        BTTask::terminate();
        ++terminates;
        journal().push_back(label + ":term");
    }
    ErrorReturn<Handle<BTTask>> clone() override {
        Handle<BTScriptedTask> h;
        BTScriptedTask* copy = makeNode(h);
        if (copy) {
            copy->script = script;
            copy->label = label;
        }
        return cloneResult(copy, copy && cloneChildrenInto(*copy));
    }

    static std::vector<std::string>& journal() {
        static std::vector<std::string> entries;
        return entries;
    }

    std::vector<StatusCode> script;
    std::string label;
    size_t runs = 0;
    int32_t terminates = 0;
    // Run inside run(), after recording (null: nothing).
    void (*onRun)(BTScriptedTask& self) = nullptr;
    Handle<BTTask> target;
};

class BTScriptedAction : public Action {
    ENABLE_REFLECTOR_AND_DC(BTScriptedAction)
public:
    BTScriptedAction() = default;

    ActionStatus update(Seconds frameTime) override {
        lastFrameTime = frameTime;
        ActionStatus s = script.empty() ? AS_InProgress : script[std::min(updates, script.size() - 1)];
        ++updates;
        return s;
    }
    void reset() override {
        Action::reset();
        ++resets;
    }
    Handle<Action> clone() override {
        Handle<BTScriptedAction> h = construct<BTScriptedAction>(btAllocationCategory);
        if (BTScriptedAction* copy = h.lookup().get())
            copy->script = script;
        return unchecked_handle_cast<Action>(h);
    }

    std::vector<ActionStatus> script;
    size_t updates = 0;
    int32_t resets = 0;
    double lastFrameTime = -1.0;
};
