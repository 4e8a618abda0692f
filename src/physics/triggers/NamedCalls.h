#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/Variant.h"

#include <initializer_list>

// Calls whose target is only known by name or as a reflected function: the
// functions that level scripts bind to volumes and events, and the few
// members the engine still reaches through the class record of the object at
// hand. Partners in the layers above are reached through small interfaces
// instead (IShowable, IScreenFade, IObjectSpawner and the like); every member
// name that stays here is checked against the reflection database by a test.
//
// Every call is guarded: a script error or a C++ exception raised inside it
// is reported with its traceback and becomes CALL_FAILURE, and the caller
// carries on.
class NamedCalls {
public:
    // Calls `member` on the object behind `target` with `args` after the
    // receiver. UNKNOWN_KEY (nothing reported) when the target does not
    // resolve or its class has no such member.
    static ErrorReturn<Variant> callMember(const Handle<Object>& target, const String& member,
                                           std::initializer_list<Variant> args = {});
    // Calls a script-bound function with `args`; NOT_CALLABLE for null.
    static ErrorReturn<Variant> callFunction(const ReflectorPtr& function, std::initializer_list<Variant> args);

private:
    NamedCalls() = delete;
};
