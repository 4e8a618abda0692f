#pragma once

#include "game/events/ScriptedEventComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A scripted event with three flags of the script's own (all false at
// first), for puzzles that remember which of three things has happened.
// Scripts add it under a key of their choosing.
class AlphaEvent : public ScriptedEventComponent {
    ENABLE_REFLECTOR_AND_DC(AlphaEvent)
public:
    void setRedState(bool state) { redState = state; }
    void setGreenState(bool state) { greenState = state; }
    void setBlueState(bool state) { blueState = state; }
    bool getRedState() const { return redState; }
    bool getGreenState() const { return greenState; }
    bool getBlueState() const { return blueState; }

protected:
    AlphaEvent();
    ~AlphaEvent() override;

private:
    bool redState;
    bool greenState;
    bool blueState;
};
