/*
 * Calls reflected functions from the engine side. Both methods copy their arguments, in order,
 * into a SavedArguments list and pass it with the function to callFromEngine. callMember first
 * looks the member up on the target's class record and puts the target itself in slot 0 as the
 * receiver.
 */
#include "physics/triggers/NamedCalls.h"

#include "core/object/Object.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

ErrorReturn<Variant> NamedCalls::callMember(const Handle<Object>& target, const String& member,
                                            std::initializer_list<Variant> args) {
    Object* obj = target.lookup().get();
    if (!obj)
        return ErrorReturn<Variant>(ErrorCode::UNKNOWN_KEY);
    ReflectorPtr type = obj->getType();
    ReflectorPtr fn = type ? type->getMember(member) : ReflectorPtr();
    // fits is asked for the count including the receiver, so N arguments need room for N+1; a list
    // that does not fit also gives UNKNOWN_KEY.
    if (!fn || !SavedArguments::fits(args.size() + 1))
        return ErrorReturn<Variant>(ErrorCode::UNKNOWN_KEY);
    SavedArguments saved(args.size() + 1);
    saved[0] = Variant(target);
    size_t i = 1;
    for (const Variant& v : args)
        saved[i++] = v;
    return callFromEngine(fn, saved);
}

ErrorReturn<Variant> NamedCalls::callFunction(const ReflectorPtr& function, std::initializer_list<Variant> args) {
    if (!function)
        return ErrorReturn<Variant>(ErrorCode::NOT_CALLABLE);
    // There is no receiver slot here: the arguments fill slots 0 to N-1.
    SavedArguments saved(args.size());
    size_t i = 0;
    for (const Variant& v : args)
        saved[i++] = v;
    return callFromEngine(function, saved);
}
