#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/Hints.h"
#include "core/base/IStringizable.h"
#include "core/base/String.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/IReflectableObject.h"
#include "reflection/runtime/PythonObject.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

class DebugCollectorComponent;
class IReflectedThing;
class Message;
class ReflectorPtr;
class SavedArguments;
class Variant;
struct ARInvokers;
struct ARInvokers2;

// Base of every engine object: identity in the object table, a place in one
// tree (a parent and an ordered list of children), a name, lookup by path,
// reflected properties by name, a Python pattern, and the hooks through which
// the engine reports load completion, debug drawing, moves in the tree and
// death.
//
// Objects are created only by their class factory (which constructs, then
// registers the object, so an object has no id while its constructors run),
// are referred to only by Handle, and die in two steps: murder() marks them
// and queues them, cremateDeadObjects() destroys them later.
class Object : public IReflectableObject, public IStringizable {
public:
    typedef std::vector<Handle<Object>> ChildList;
    typedef ChildList::iterator child_iterator;
    typedef ChildList::const_iterator const_child_iterator;

    // Object's own class record (every reflected class has one).
    static const IReflectedThing* const staticType;

    // ---- virtual operations ------------------------------------------------

    // The class record of the object's class. Every reflected class
    // overrides it; Object answers its own record.
    virtual ReflectorPtr getType() const;
    // Does nothing; kept for the slot order of the interface.
    virtual void handleMessage(const Message& m);
    // Called on every dying object by cremation, before any of them is
    // destroyed. Does nothing here.
    virtual void onMurder();
    // Called (through reflection) when the object has been loaded; classes
    // look up their partners and subscribe to messages here.
    virtual void onLoadComplete();
    // Classes that draw debug geometry override it.
    virtual void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc);
    // Called on every object of a subtree that moved to another parent,
    // parents before children: the moved object and its previous parent.
    virtual void onHierarchyChange(Handle<Object> reparentedObject, Handle<Object> oldParent);
    // "<name: CLASS Name instance at 0x...>"
    String toString() const override;

    // ---- identity ------------------------------------------------------------

    Handle<Object> getTypedHandle() const { return this_; }
    Handle<Object> getHandle() const { return this_; }
    // The own handle typed as the caller's class: getHandle(this).
    template <class T>
    Handle<T> getHandle(const T* /*self*/) const {
        return unchecked_handle_cast<T>(this_);
    }
    bool isDying() const { return dying; }

    // ---- the tree ------------------------------------------------------------

    // The parent as stored (it may no longer resolve).
    Handle<Object> getParent() const { return parent; }
    // Moves the object under `newParent` (or under nothing, for the invalid
    // handle) and notifies the moved subtree. A move that would make the
    // object its own ancestor, under a handle that no longer resolves, or
    // under a dying parent (a living object there would belong to no tree)
    // is refused with a warning.
    void setParent(Handle<Object> newParent);
    // Tells this object and its whole subtree, in pre-order.
    void sendHierarchyChangeNotification(Handle<Object> reparentedObject, Handle<Object> oldParent);

    const ChildList& getChildren() const { return children; }
    child_iterator children_begin() { return children.begin(); }
    child_iterator children_end() { return children.end(); }
    const_child_iterator children_begin() const { return children.begin(); }
    const_child_iterator children_end() const { return children.end(); }

    // The nearest of this object and its ancestors whose class is `type` or
    // derives from it; invalid when none.
    Handle<Object> getAncestorOfType(const ReflectorPtr& type) const;
    // The same with the class named in the type registry; an unknown name
    // finds nothing.
    Handle<Object> getAncestorOfType(const String& type) const;
    // The same by C++ class.
    template <class T>
    Handle<T> getAncestorOfType() const;

    // One path segment: "" and "." the object, ".." the parent as stored,
    // otherwise the first child of that name.
    Handle<Object> getChild(const String& name) const;
    // A "/"-separated path of segments walked from this object; invalid when
    // a segment names nothing.
    Handle<Object> getDescendantByPath(const String& path) const;

    // ---- name ----------------------------------------------------------------

    // The name; an unnamed object is given a generated one the first time.
    String getName() const;
    // An empty name makes the object unnamed again.
    void setName(const String& newName);

    // ---- death ---------------------------------------------------------------

    // Marks this object and its whole subtree dying and queues them for the
    // next cremation (the object first, then its descendants in post-order).
    // A dying object does nothing here.
    void murder();
    // Murders every descendant and leaves the object itself alive.
    void omnifilicide();

    // ---- reflection ----------------------------------------------------------

    // The reflected property through its getter / setter, called with the
    // object's own handle. With markForSaving, a successful set also records
    // the name in the pattern's "_editedProps" set.
    ErrorReturn<Variant> getPropertyValue(const String& name);
    ErrorCode setPropertyValue(const String& name, const Variant& value, bool markForSaving = false);
    // The named member bound to this object (a partial application with the
    // object's handle as its first argument). An unknown name is reported
    // and gives a thing whose calls fail.
    ReflectorPtr bind(String function);

    // ---- Python pattern ------------------------------------------------------

    // The pattern, a Python object that scripts attach (a null PythonObject
    // stands for None: no pattern).
    PythonObject getPattern() const { return pattern; }
    // Takes a reference to `val` before dropping the old one, so setting the
    // same object again is safe.
    void setPattern(const PythonObject& val) { pattern = val; }

    // ---- persistent state ----------------------------------------------------

    // Records a call on this object with the level's persistent-state
    // component ("PersistentState/persist"); nothing outside a level.
    void addToPersistentStateNoArgs(String funcName);
    void addToPersistentStateOneArg(String funcName, const Variant& arg);
    void addToPersistentStateTwoArgs(String funcName, const Variant& argOne, const Variant& argTwo);

protected:
    Object() : dying(false), parent(), this_(), children(), name(), pattern() {}
    // Run only by cremation, which detaches the object before and deregisters
    // it after.
    ~Object() override;

private:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The text of the class record ("CLASS Name"), or of the C++ class when
    // the object's class has no record.
    String typeText() const;
    String typeName() const;
    // getChild over one segment of a path.
    Handle<Object> childBySegment(std::string_view segment) const;

    bool dying;
    Handle<Object> parent;
    Handle<Object> this_;
    ChildList children;
    mutable String name;
    PythonObject pattern;  // null stands for None

    friend class ObjectMap_;
    friend void cremateDeadObjects();
    friend class Crematorium;
    friend Handle<Object> createRegisteredObject(IAllocator&, AllocationCategory&, size_t, size_t, Object* (*)(void*));
    friend struct ARInvokers;
    friend struct ARInvokers2;
};

// ---- free functions --------------------------------------------------------

// Resolves `path` from `relativeTo`; "c:/" starts at the current level and
// "s:/" at the system registry (see the resolvers below). Invalid when the
// start does not resolve.
Handle<Object> getObjectByPath(const String& path, const Handle<Object>& relativeTo = Handle<Object>());

// Who answers "c:/" (the current level) and "s:/" (the system registry).
// Until the game loop and the registry install theirs, both answer the
// invalid handle. Null restores that default.
typedef Handle<Object> (*ObjectPathRootResolver)();
void setCurrentLevelResolver(ObjectPathRootResolver resolver);
void setSystemRegistryResolver(ObjectPathRootResolver resolver);

// The script layer's part of setPropertyValue(..., markForSaving = true): adds
// `name` to the set "_editedProps" of a pattern that is not None. On a Python
// error it clears the error, puts the traceback text in `traceback` and
// answers false. Until the script layer installs one, nothing is recorded.
typedef bool (*EditedPropertyRecorder)(const PythonObject& pattern, const String& name, String& traceback);
void setEditedPropertyRecorder(EditedPropertyRecorder recorder);

// The script layer's pattern builder: calls the function `pattern` of the
// Python module `module` with `parent` and `name` and answers the handle of
// the object it built. On a Python error it reports the error and answers the
// invalid handle. Until the script layer installs one, loadFromPatternHook
// logs an error and answers the invalid handle.
typedef Handle<Object> (*PatternLoader)(const String& module, const String& pattern, const Handle<Object>& parent,
                                        const String& name);
void setPatternLoader(PatternLoader loader);
Handle<Object> loadFromPatternHook(const String& module, const String& pattern, const Handle<Object>& parent,
                                   const String& name);

// The persistent-state component's addFunction, installed by its code:
// records a call of `funcName` on `caller` with `args` in `component` (an
// object of class PersistentStateComponent). Until one is installed the
// addToPersistentState members record nothing.
typedef void (*PersistentCallRecorder)(Object& component, const Handle<Object>& caller, const String& funcName,
                                       const SavedArguments& args);
void setPersistentCallRecorder(PersistentCallRecorder recorder);

// Destroys every object murdered since the last cremation: first onMurder on
// each, then, in murder order, each is detached from its parent, destroyed,
// freed through its allocation header and removed from the object table.
// While a frame is in progress (FrameInProgressScope) it only requests a
// cremation, which the end of the frame performs; from inside a hierarchy
// notification likewise (the next cremation performs it). A call from inside
// a cremation (an onMurder hook or a destructor) does nothing: what was
// murdered meanwhile waits for the next cremation.
void cremateDeadObjects();
// Objects murdered and not yet cremated.
size_t getPendingCremationCount();

// Builds one T in a block from `allocator` charged to `category`, then
// registers it: the class factory's work. Answers the new handle, or the
// invalid handle (with a critical line in the log) when no memory can be had
// or the class needs more alignment than blocks give. If the constructor
// throws, the block is given back and the exception passes on. `build`
// constructs the object in the block and answers it as an Object.
Handle<Object> createRegisteredObject(IAllocator& allocator, AllocationCategory& category, size_t size,
                                      size_t alignment, Object* (*build)(void* block));

namespace object_detail {
// A class factory's `build`: a value-initialised T in `block`.
template <class T>
KV_OBJECT_BUILDER Object* buildObject(void* block) {
    return new (block) T();
}
}  // namespace object_detail

template <class T>
Handle<Object> createRegisteredObject(IAllocator& allocator, AllocationCategory& category) {
    static_assert(std::is_base_of_v<Object, T>, "only engine objects live in the object table");
    return createRegisteredObject(allocator, category, sizeof(T), alignof(T), &object_detail::buildObject<T>);
}

// A new T through T's class record, typed as Handle<T>.
template <class T>
Handle<T> construct(AllocationCategory& category) {
    return unchecked_handle_cast<T>(T::staticType->construct(category));
}

template <class T>
Handle<T> Object::getAncestorOfType() const {
    const Object* obj = this;
    while (obj) {
        if (object_detail::objectAs<const T>(obj))
            return unchecked_handle_cast<T>(obj->this_);
        obj = ObjectMap().lookup(obj->parent);
    }
    return Handle<T>();
}
