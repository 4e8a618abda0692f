#pragma once

#include "ai/bt/BTTask.h"

// Runs, within one tick, every child still taking part in the current pass,
// in order. A child that finishes (anything but SC_NeedMoreTime or
// SC_Failure) leaves the pass; a failure terminates everything and fails the
// composite; the composite succeeds in the tick in which its last remaining
// child finishes. When the last entry of the list finishes while earlier
// ones still run, the list is refilled with every child for the next tick.
//
// Positions are indices into runningChildren; a position outside it (a
// runActiveTask called from a script outside a run) gives SC_Undefined.
class BTParallelSequence : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTParallelSequence)
public:
    // One step of run: runs the entry at the position and updates the
    // pending result and the running list.
    void runActiveTask();
    StatusCode run() override;
    // The common terminate, then the running list emptied (the next run
    // starts a new pass).
    void terminate() override;
    ErrorReturn<Handle<BTTask>> clone() override;

    const TaskList& getRunningChildren() const { return runningChildren; }
    StatusCode getFinalResult() const { return finalResult; }

protected:
    BTParallelSequence();
    ~BTParallelSequence() override;

private:
    TaskList runningChildren;
    StatusCode finalResult;
};
