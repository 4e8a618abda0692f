#pragma once

#include "ai/bt/BTDecorator.h"

// Holds its child back until the level's "master" time accumulated since the
// node was made exceeds waitTime (the count starts at -1 s), then runs it at
// every tick. A failure of the child passes; anything else gives
// SC_NeedMoreTime, so the timer never succeeds. Only a new copy waits again.
class BTWaitTimer : public BTDecorator {
    ENABLE_REFLECTOR_AND_DC(BTWaitTimer)
public:
    StatusCode run() override;
    ErrorReturn<Handle<BTTask>> clone() override;
    // The delay in seconds; the accumulated time is not touched.
    void setWaitTimer(double time);

    double getTimer() const { return timer; }
    double getWaitTime() const { return waitTime; }

protected:
    BTWaitTimer();
    ~BTWaitTimer() override;

private:
    double timer;
    double waitTime;
};
