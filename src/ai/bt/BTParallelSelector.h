#pragma once

#include "ai/bt/BTTask.h"

// Runs, within one tick, every child still taking part in the current pass,
// in order. The first success terminates everything and succeeds; a child
// that finishes otherwise (failure, SC_Undefined, SC_InvalidHandle) leaves
// the pass; the composite fails when no child is left.
//
// Positions are indices into runningChildren; a position outside it (a
// runActiveTask called from a script outside a run) gives SC_Undefined.
class BTParallelSelector : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTParallelSelector)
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
    BTParallelSelector();
    ~BTParallelSelector() override;

private:
    TaskList runningChildren;
    StatusCode finalResult;
};
