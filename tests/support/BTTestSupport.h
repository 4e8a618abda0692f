#pragma once

// Behaviour-tree tests: a level with an entity to bind trees to, a master
// clock that the test sets, scripted leaves that record into one journal, and
// helpers to build and tick trees. Everything is murdered after each test.

#include "reflected/BTTestNodes.h"
#include "support/FrameTestSupport.h"

#include "ai/bt/BTTask.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/math/Random.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace bttest {

using frametest::get;
using frametest::str;
using frametest::up;

// Short names of the answers, for the tables of cases.
using S = StatusCode;
inline constexpr S Su = SC_Success, Fa = SC_Failure, Nm = SC_NeedMoreTime, Un = SC_Undefined, In = SC_InvalidHandle;

inline const char* statusName(StatusCode s) {
    switch (s) {
        case SC_Success:
            return "S";
        case SC_Failure:
            return "F";
        case SC_NeedMoreTime:
            return "N";
        case SC_Undefined:
            return "U";
        case SC_InvalidHandle:
            return "I";
    }
    return "?";
}

// "S N F ..." for a list of statuses, so a table row fails with a readable
// difference.
inline std::string statusText(const std::vector<StatusCode>& list) {
    std::string out;
    for (StatusCode s : list) {
        if (!out.empty())
            out += ' ';
        out += statusName(s);
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) {
        if (!out.empty())
            out += ' ';
        out += s;
    }
    return out;
}

class BTTest : public frametest::FrameTest {
protected:
    void SetUp() override {
        frametest::FrameTest::SetUp();
        BTScriptedTask::journal().clear();
        seedRand15(kRand15DefaultSeed);
        level = newLevel("BTLevel");
        entity = newEntity(up(level), "Creature");
    }
    void TearDown() override {
        for (const Handle<BTTask>& h : roots)
            if (BTTask* t = h.lookup().get())
                t->DeleteTree();
        frametest::FrameTest::TearDown();
        BTScriptedTask::journal().clear();
    }

    // A node of class T, deleted after the test with its tree when it is
    // made a root (keep()).
    template <class T>
    Handle<T> node() {
        Handle<T> h = construct<T>(btAllocationCategory);
        EXPECT_TRUE(h.lookup());
        return h;
    }
    template <class T>
    Handle<BTTask> keep(Handle<T> root) {
        Handle<BTTask> h = unchecked_handle_cast<BTTask>(root);
        roots.push_back(h);
        return h;
    }
    // A scripted leaf labelled `label` answering `script` in order.
    Handle<BTTask> leaf(const char* label, std::initializer_list<StatusCode> script = {}) {
        Handle<BTScriptedTask> h = node<BTScriptedTask>();
        get(h)->label = std::string(label);
        get(h)->script = script;
        return unchecked_handle_cast<BTTask>(h);
    }
    BTScriptedTask* scripted(Handle<BTTask> h) { return checked_handle_cast<BTScriptedTask>(h).lookup().get(); }
    // `count` ticks of `root`, their statuses.
    std::vector<StatusCode> ticks(Handle<BTTask> root, int count) {
        std::vector<StatusCode> out;
        for (int i = 0; i < count; ++i)
            out.push_back(get(root)->run());
        return out;
    }
    // The next master frame of the level lasts `seconds`.
    void masterFrame(double seconds) {
        TimerTicks t = getSystemDeref<TimeSystem>()->toTicks(seconds);
        get(level)->getMasterTimer()->newFrame(t);
    }
    std::vector<std::string>& journal() { return BTScriptedTask::journal(); }

    Handle<Coordinator> level;
    Handle<Entity> entity;
    std::vector<Handle<BTTask>> roots;
};

}  // namespace bttest
