#pragma once

#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

// One script function that level scripts attach to an entity (component key
// "scriptedEvent", no per-frame work) and call through triggerEvent, which
// hands the function the component's entity.
class ScriptedEventComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(ScriptedEventComponent)
public:
    // Replaces the function; the next trigger calls the new one.
    void setScriptedEvent(ReflectorPtr event);
    // The function (null when none was set).
    ReflectorPtr getScriptedEvent() const;
    // Calls the function with the component's entity as its one argument.
    // Its result and its failure are the function's own business: an error
    // the script raises is reported in the log and the caller returns
    // normally. Without a function nothing happens.
    void triggerEvent();

protected:
    ScriptedEventComponent();
    ~ScriptedEventComponent() override;

private:
    ReflectorPtr scriptedEvent;
};
