#pragma once

#include "core/object/Handle.h"

#include <cstddef>
#include <vector>

class Object;

// The process-wide state of death: the objects murdered and waiting for
// cremation, in murder order, and what holds cremation off. Frame work
// (FrameInProgressScope) and hierarchy notifications (a Deferral) hold raw
// pointers into the object tree further up the stack: while either runs, a
// cremation is only requested, and the end of the outermost one performs it.
class CremationState {
public:
    // The one state; never destroyed (objects may still be murdered from
    // exit handlers).
    static CremationState& instance() {
        CremationState* state = theState;
        return state ? *state : create();
    }

    // Handles of the objects murdered since the last cremation, in murder
    // order.
    std::vector<Handle<Object>>& morgue() { return dead; }

    // A cremation is under way (its hooks and destructors run).
    bool isRunning() const { return running; }
    bool& runningFlag() { return running; }
    // A frame or a hierarchy notification is in progress.
    bool isDeferred() const { return deferralDepth > 0; }
    bool isFrameInProgress() const { return frameDepth > 0; }
    bool isRequested() const { return requested; }
    void setRequested(bool value) { requested = value; }

    void beginFrame();
    // Performs a requested cremation when the outermost frame ends.
    void endFrame();

    // Holds cremation off for its life.
    class Deferral {
    public:
        Deferral() { ++instance().deferralDepth; }
        ~Deferral() { --instance().deferralDepth; }
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };

private:
    CremationState() = default;
    static CremationState& create();
    // Made on first use; read inline by every murder and cremation.
    static inline CremationState* theState = nullptr;

    std::vector<Handle<Object>> dead;
    bool running = false;
    int deferralDepth = 0;  // frames in progress plus hierarchy notifications
    int frameDepth = 0;     // frames in progress
    bool requested = false;
};
