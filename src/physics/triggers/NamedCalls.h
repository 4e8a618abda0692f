#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/Variant.h"

#include <initializer_list>

class Object;

// Calls from the physics bodies and volumes into components of the layers
// above them (sound, graphics, gameplay, AI) and into level scripts. Those
// classes cannot be named here, so their members are reached by name through
// the class record of the object at hand: an object whose class has no such
// member is simply not the partner we were looking for, and is passed over
// without a word. Every call is guarded: a script error or a C++ exception
// raised inside it is reported with its traceback and becomes CALL_FAILURE,
// and the caller carries on.
class NamedCalls {
public:
    // True when the class of `obj` is the class registered under `className`
    // or derives from it. False when no class of that name is registered.
    static bool isA(const Object& obj, const String& className);
    // True when the class of `obj` answers to a member named `member`.
    static bool hasMember(const Object& obj, const String& member);
    // Calls `member` on the object behind `target` with `args` after the
    // receiver. UNKNOWN_KEY (nothing reported) when the target does not
    // resolve or its class has no such member.
    static ErrorReturn<Variant> callMember(const Handle<Object>& target, const String& member,
                                           std::initializer_list<Variant> args = {});
    // Calls a script-bound function with `args`; NOT_CALLABLE for null.
    static ErrorReturn<Variant> callFunction(const ReflectorPtr& function, std::initializer_list<Variant> args);
    // Writes a reflected property of the object behind `target`; UNKNOWN_KEY
    // when the target does not resolve, else what the setter answers.
    static ErrorCode setProperty(const Handle<Object>& target, const String& property, const Variant& value);
    // Reads a reflected property; a failure when the target does not resolve
    // or has no such readable property.
    static ErrorReturn<Variant> getProperty(const Handle<Object>& target, const String& property);

private:
    NamedCalls() = delete;
};
