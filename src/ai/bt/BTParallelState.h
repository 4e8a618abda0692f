#pragma once

#include "ai/bt/BTTask.h"

// What the parallel composites (see BTParallelComposite) keep between the
// steps of a tick, and what scripts see of it: the children still taking
// part in the current pass and the pending result.
//
// Positions are indices into runningChildren; a position outside it (a
// runActiveTask called from a script outside a run) gives SC_Undefined.
class BTParallelState : public BTTask {
    ENABLE_REFLECTOR(BTParallelState)
public:
    // One step of run: runs the entry at the position and updates the
    // pending result and the running list.
    virtual void runActiveTask() = 0;
    // The common terminate, then the running list emptied (the next run
    // starts a new pass).
    void terminate() override;

    const TaskList& getRunningChildren() const { return runningChildren; }
    StatusCode getFinalResult() const { return finalResult; }

protected:
    BTParallelState();
    ~BTParallelState() override;

    //! \cond
    // Appends the child; a pass under way takes it too, from its next tick
    // on (later in the tick, when one of the children adds it). The position
    // is left alone.
    bool takeChild(const Handle<BTTask>& child) override;
    //! \endcond

    TaskList runningChildren;
    StatusCode finalResult;
};
