#pragma once

#include "ai/bt/BTTask.h"

// What the random composites (see BTRandomComposite) keep between ticks,
// and what scripts see of it: their children in a shuffled order, drawn
// from the engine's generator (the same orders in every run) at the first
// run and again after every pass and terminate.
//
// Positions are indices into shuffledChildren. A child added after the first
// run asks for a new order at the next run, so the position never points
// into the wrong list.
class BTRandomState : public BTTask {
    ENABLE_REFLECTOR(BTRandomState)
public:
    // Draws a new order and moves to its first entry.
    void reshuffleChildren();
    // The common terminate; the next run draws a new order.
    void terminate() override;

    const TaskList& getShuffledChildren() const { return shuffledChildren; }

protected:
    BTRandomState();
    ~BTRandomState() override;

    //! \cond
    // The common way, and a new order at the next run.
    bool takeChild(const Handle<BTTask>& child) override;
    //! \endcond

    TaskList shuffledChildren;
    bool shouldReshuffle;
};
