#pragma once

#include "ai/bt/BTTask.h"

// A selector over its children in a shuffled order, drawn from the engine's
// generator at the first run and again after every pass and terminate.
//
// Positions are indices into shuffledChildren. A child added after the first
// run asks for a new order at the next run, so the position never points
// into the wrong list.
class BTRandomSelector : public BTTask {
    ENABLE_REFLECTOR_AND_DC(BTRandomSelector)
public:
    Handle<BTTask> addChild(Handle<BTTask> child) override;
    StatusCode run() override;
    // Draws a new order and moves to its first entry.
    void reshuffleChildren();
    // The common terminate; the next run draws a new order.
    void terminate() override;
    ErrorReturn<Handle<BTTask>> clone() override;

    const TaskList& getShuffledChildren() const { return shuffledChildren; }

protected:
    BTRandomSelector();
    ~BTRandomSelector() override;

private:
    TaskList shuffledChildren;
    bool shouldReshuffle;
};
