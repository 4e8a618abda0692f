#pragma once

// Reflected classes for the level, schedule and game-loop tests: components
// and a system that write what runs into one trace, so a test can read the
// order of a frame. Their records are generated with the test binary's.

#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "core/system/UpdaterSet.h"
#include "reflection/runtime/EnableReflector.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TraceComponent;

namespace frametest {

// Everything that ran, in order.
inline std::vector<std::string>& trace() {
    static std::vector<std::string> lines;
    return lines;
}

// Called by every TraceComponent's doFrame after it wrote its line (for
// tests that act from inside a frame).
inline std::function<void(TraceComponent&)>& onComponentFrame() {
    static std::function<void(TraceComponent&)> hook;
    return hook;
}

// Called by TraceSystem::tick after it wrote its line.
inline std::function<void(const std::string&)>& onSystemTick() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// The updaters TraceSystem contributes: (name, priority); each writes
// "system <name>" when it runs.
inline std::vector<std::pair<std::string, int>>& systemUpdaters() {
    static std::vector<std::pair<std::string, int>> list;
    return list;
}

}  // namespace frametest

// Writes its label (its name when no label is set) into the trace each frame.
class TraceComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(TraceComponent)
public:
    TraceComponent() = default;

    void doFrame() override {
        frametest::trace().push_back(text());
        if (frametest::onComponentFrame())
            frametest::onComponentFrame()(*this);
    }

    // Writes "murder <label>" when cremation reaches it, then leaves its
    // manager as every component does.
    void onMurder() override {
        frametest::trace().push_back("murder " + shown());
        SimpleComponent::onMurder();
    }

    // For scripts and replayed calls: writes "note <text>".
    void note(const String& what) { frametest::trace().push_back("note " + std::string(what.begin(), what.end())); }

    String getLabel() const { return label; }
    void setLabel(const String& val) { label = val; }
    // How many times doFrame ran.
    int32_t getFrames() const { return frames; }

    std::string text() {
        ++frames;
        return shown();
    }
    std::string shown() const {
        String s = label.empty() ? getName() : label;
        return std::string(s.begin(), s.end());
    }

private:
    String label;
    int32_t frames = 0;
};

// A component whose frame throws, as a broken update would.
class ThrowingComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ThrowingComponent)
public:
    ThrowingComponent() = default;

    void doFrame() override {
        frametest::trace().push_back("throw");
        throw std::runtime_error("a broken update");
    }
};

// A system whose updaters (frametest::systemUpdaters(), read when it starts)
// write "system <name>" into the trace; they run also while levels stop.
class TraceSystem : public System {
    ENABLE_REFLECTOR_AND_DC(TraceSystem)
public:
    TraceSystem() = default;

    void tick(const String& name) {
        std::string n(name.begin(), name.end());
        frametest::trace().push_back("system " + n);
        if (frametest::onSystemTick())
            frametest::onSystemTick()(n);
    }

    void systemStartup() override {}
    void systemShutdown() override {}
    DependencyList systemDependencies() override { return DependencyList(); }
    UpdaterSet getUpdaters() override;
};
