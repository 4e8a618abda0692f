#pragma once

// Small engine objects that record what happens to them, for the object,
// handle and cremation tests.

#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/memory/Allocators.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <string>
#include <vector>

namespace objtest {

// Everything the probes report, in order: "murder X", "dtor X",
// "moved X by R from P" (names of the receiver, the moved object and its
// previous parent, "-" for none).
inline std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
}

inline std::string nameOf(const Handle<Object>& h) {
    Object* obj = h.lookup().get();
    return obj ? obj->getName().toCString() : "-";
}

class Probe : public Object {
public:
    Probe() = default;

    void onMurder() override {
        events().push_back("murder " + label());
        if (onMurderHook)
            onMurderHook(*this);
    }
    void onHierarchyChange(Handle<Object> moved, Handle<Object> oldParent) override {
        events().push_back("moved " + label() + " by " + nameOf(moved) + " from " + nameOf(oldParent));
    }
    ~Probe() override {
        // The object still resolves while its destructor runs.
        bool resolves = getHandle().lookup().get() == this;
        events().push_back("dtor " + label() + (resolves ? "" : " (unresolved)"));
    }

    std::string label() const { return getName().toCString(); }

    void (*onMurderHook)(Probe& self) = nullptr;
};

// Another branch of the class tree, for class tests.
class OtherProbe : public Object {};
class DerivedProbe : public Probe {};

// Objects are charged to their own category so tests can watch the totals.
inline AllocationCategory& testCategory() {
    static AllocationCategory category;
    return category;
}

template <class T = Probe>
Handle<T> make(const char* name = nullptr, Handle<Object> parent = Handle<Object>()) {
    Handle<Object> h = createRegisteredObject<T>(DefaultAllocator(), testCategory());
    Object* obj = h.lookup().get();
    if (name)
        obj->setName(String::copyFrom(name));
    if (parent.isValid())
        obj->setParent(parent);
    return unchecked_handle_cast<T>(h);
}

using testhelpers::up;

inline Object& deref(const Handle<Object>& h) {
    return *h.lookup();
}

using ::LogCapture;

// Murders and cremates what a test left behind, so tests stay independent.
inline void cleanUp(std::initializer_list<Handle<Object>> roots) {
    for (const Handle<Object>& h : roots)
        if (Object* obj = h.lookup().get())
            obj->murder();
    cremateDeadObjects();
    events().clear();
}

}  // namespace objtest
