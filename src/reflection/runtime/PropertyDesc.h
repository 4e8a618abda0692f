#pragma once

#include "core/base/IStringizable.h"
#include "core/base/String.h"
#include "reflection/runtime/ReflectorPtr.h"

// A property of a reflected class: a name read through a "get" member and
// written through a "set" member of the class. Class records derive them from
// their member lists (see DoxyElement); either function may be null.
//
// A PropertyDesc is a value: copies share the name's text and hold their own
// reference on each function; destruction gives back the getter's reference,
// then the setter's, then the name.
class PropertyDesc : public IStringizable {
public:
    // Note the order: getter before setter.
    explicit PropertyDesc(const String& name = String(), const ReflectorPtr& getter = ReflectorPtr(),
                          const ReflectorPtr& setter = ReflectorPtr());

    String getName() const { return name; }
    ReflectorPtr getGetter() const { return getter; }
    ReflectorPtr getSetter() const { return setter; }
    // Replace a function; the new one is referenced before the old one is
    // released.
    void setGetter(ReflectorPtr val) { getter = val; }
    void setSetter(ReflectorPtr val) { setter = val; }

    // "<property NAME>".
    String toString() const override;

private:
    // Declared in this order so that destruction releases getter, setter,
    // then name.
    String name;
    ReflectorPtr setter;
    ReflectorPtr getter;

    friend class IReflectedThing;
};
