#include "physics/triggers/NamedCalls.h"

#include "core/object/Object.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"

bool NamedCalls::isA(const Object& obj, const String& className) {
    ReflectorPtr wanted = Reflection().getType(className);
    ReflectorPtr type = obj.getType();
    return wanted && type && type->isSubclassOf(wanted);
}

bool NamedCalls::hasMember(const Object& obj, const String& member) {
    ReflectorPtr type = obj.getType();
    return type && type->getMember(member);
}

ErrorReturn<Variant> NamedCalls::callMember(const Handle<Object>& target, const String& member,
                                            std::initializer_list<Variant> args) {
    Object* obj = target.lookup().get();
    if (!obj)
        return ErrorReturn<Variant>(ErrorCode::UNKNOWN_KEY);
    ReflectorPtr type = obj->getType();
    ReflectorPtr fn = type ? type->getMember(member) : ReflectorPtr();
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
    SavedArguments saved(args.size());
    size_t i = 0;
    for (const Variant& v : args)
        saved[i++] = v;
    return callFromEngine(function, saved);
}

ErrorCode NamedCalls::setProperty(const Handle<Object>& target, const String& property, const Variant& value) {
    Object* obj = target.lookup().get();
    if (!obj)
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    return obj->setPropertyValue(property, value);
}

ErrorReturn<Variant> NamedCalls::getProperty(const Handle<Object>& target, const String& property) {
    Object* obj = target.lookup().get();
    if (!obj)
        return ErrorReturn<Variant>(ErrorCode::UNKNOWN_KEY);
    return obj->getPropertyValue(property);
}
