#pragma once

#include "core/object/Handle.h"
#include "reflection/runtime/ReflectorPtr.h"

class IReflectedThing;
struct ARInvokers;
struct ARInvokers2;

// ---------------------------------------------------------------------------
// The declaration every reflected class (every class derived from Object)
// carries, placed first in its body:
//
//     class PlayerComponent : public SimpleComponent {
//         ENABLE_REFLECTOR_AND_DC(PlayerComponent)
//     public:
//         ...
//     };
//
// ENABLE_REFLECTOR_AND_DC marks a class that its record may construct (a
// concrete class with a default constructor): its record gets a factory.
// Abstract classes and classes that nothing creates by name use
// ENABLE_REFLECTOR; their records answer construct_a with the invalid handle.
// That is all it takes: the build generates the class's record, member list,
// factory and invokers from its header (cmake/reflection/; the Doxyfile there
// repeats these expansions, keep them in step).
//
// Both give the class:
//   - staticType: a pointer to its own class record, defined with the record
//     tables as `const IReflectedThing* const X::staticType = &records[n];`
//     (a constant initialiser, so it is valid during static initialisation);
//   - getType(): overrides Object's and answers that record;
//   - getTypedHandle(): the object's own handle typed as a Handle<X>;
//   - the friends ARInvokers (invoker and factory templates) and ARInvokers2
//     (the generated record tables), so generated code reaches private and
//     protected members and constructors.
// The macro leaves the class in private access.
//
// Object itself declares the same members by hand.
// ---------------------------------------------------------------------------
#define KV_REFLECTOR_DECLARATIONS(Class)            \
public:                                             \
    static const IReflectedThing* const staticType; \
    ReflectorPtr getType() const override {         \
        return ReflectorPtr(staticType);            \
    }                                               \
    Handle<Class> getTypedHandle() const {          \
        return this->getHandle(this);               \
    }                                               \
    friend struct ARInvokers;                       \
    friend struct ARInvokers2;                      \
                                                    \
private:

#define ENABLE_REFLECTOR(Class) KV_REFLECTOR_DECLARATIONS(Class)
#define ENABLE_REFLECTOR_AND_DC(Class) KV_REFLECTOR_DECLARATIONS(Class)
