/*
 * Base behaviour of engine objects: naming and text, the parent/child tree kept as handles, path
 * lookup, reflected property access, persistent-state recording and murder. Roots for "c:/" and
 * "s:/" paths, edited-property and persistent-call recorders, and the pattern loader are function
 * pointers installed from outside through the set functions here, and each use handles a null one.
 * Murder only marks objects dying and queues their handles in CremationState's morgue;
 * cremateDeadObjects destroys them later. Reparenting notifies the moved subtree under a
 * CremationState::Deferral, so no cremation frees objects while that walk holds raw pointers.
 */
#include "core/object/Object.h"
#include "core/base/Hints.h"
#include "platform/os/Process.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/object/CremationState.h"
#include "core/object/ObjectMap.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PartialFunctionApplication.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

// Both stay null until their set function is called; a "c:/" or "s:/" path then resolves to
// nothing.
ObjectPathRootResolver currentLevelResolver = nullptr;
ObjectPathRootResolver systemRegistryResolver = nullptr;
// While null, setPropertyValue does not mark edited pattern properties for saving.
EditedPropertyRecorder editedPropertyRecorder = nullptr;
// While null, recordPersistentCall returns without recording anything.
PersistentCallRecorder persistentCallRecorder = nullptr;

// The C++ name of an object's class, for objects whose class has no record.
std::string demangledClassName(const Object& obj) {
    return Process::demangle(typeid(obj).name());
}

// The address as the names and texts of objects show it: every hexadecimal
// digit of a pointer, upper case.
std::string addressText(const void* p) {
    // Two hex digits per byte plus the terminator; with 8-byte pointers the address 0x1F0 prints
    // as 00000000000001F0.
    char buf[2 * sizeof(uintptr_t) + 1];
    std::snprintf(buf, sizeof buf, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(uintptr_t)),
                  reinterpret_cast<uintptr_t>(p));
    return buf;
}

bool nameEquals(const String& name, std::string_view segment) {
    // The empty test keeps memcmp away from an empty segment, whose data pointer may be null.
    return name.size() == segment.size() &&
           (segment.empty() || std::memcmp(name.begin(), segment.data(), segment.size()) == 0);
}

void recordPersistentCall(Object& caller, const String& funcName, const SavedArguments& args) {
    PersistentCallRecorder recorder = persistentCallRecorder;
    if (!recorder)
        return;
    // The call is recorded on the component at "PersistentState/persist" below the caller's
    // nearest Coordinator, which may be the caller itself. A missing step, or a component that is
    // not a PersistentStateComponent, drops the call without a message.
    Object* level = caller.getAncestorOfType("Coordinator"_s).lookup().get();
    if (!level)
        return;
    Object* component = level->getDescendantByPath("PersistentState/persist"_s).lookup().get();
    if (!component)
        return;
    ReflectorPtr wanted = Reflection().getType("PersistentStateComponent"_s);
    ReflectorPtr actual = component->getType();
    if (!wanted || !actual || !actual->isSubclassOf(wanted))
        return;
    recorder(*component, caller.getHandle(), funcName, args);
}

// Queues a murdered object for cremation. The morgue's growth is kept out of
// line, so that murder's usual path is a few stores and saves no registers.
KV_NOINLINE void buryGrowing(std::vector<Handle<Object>>& morgue, const Handle<Object>& h) {
    morgue.push_back(h);
}

void bury(const Handle<Object>& h) {
    std::vector<Handle<Object>>& morgue = CremationState::instance().morgue();
    // Only a full vector goes to the out-of-line path that may reallocate; otherwise the handle is
    // appended in place.
    if (morgue.size() == morgue.capacity()) [[unlikely]]
        buryGrowing(morgue, h);
    else
        morgue.emplace_back(h);
}

}  // namespace

// ---- Object ------------------------------------------------------------------

Object::~Object() = default;

ReflectorPtr Object::getType() const {
    return ReflectorPtr(staticType);
}

void Object::handleMessage(const Message&) {}

void Object::onMurder() {}

void Object::onLoadComplete() {}

void Object::applyDebugDraw(const Handle<DebugCollectorComponent>&) {}

void Object::onHierarchyChange(Handle<Object>, Handle<Object>) {}

String Object::typeName() const {
    ReflectorPtr type = getType();
    if (type)
        return type->getName();
    // An object whose class has no record falls back to its demangled C++ type name.
    return String::copyFrom(demangledClassName(*this));
}

String Object::typeText() const {
    ReflectorPtr type = getType();
    if (type)
        return type->toString();
    return String::copyFrom("CLASS " + demangledClassName(*this));
}

String Object::toString() const {
    std::string text = "<";
    text += getName().toCString();
    text += ": ";
    text += typeText().toCString();
    text += " instance at 0x";
    text += addressText(this);
    text += ">";
    return String::copyFrom(text);
}

String Object::getName() const {
    // An unnamed object gets its name made on the first request, and that name is kept, so later
    // calls return the same text. The name is the prefix, the class name, the 16-digit address and
    // the current time as hex seconds. setName with an empty string clears it, and the next call
    // makes a new one.
    if (name.empty()) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%" PRIx64, static_cast<uint64_t>(std::time(nullptr)));
        std::string generated = "unnamed__";
        generated += typeName().toCString();
        generated += "_0x";
        generated += addressText(this);
        generated += suffix;
        name = String::copyFrom(generated);
    }
    return name;
}

void Object::setName(const String& newName) {
    if (newName.empty()) {
        name = String();
        return;
    }
    if (newName == name)
        return;
    name = newName;
}

// ---- the tree ------------------------------------------------------------------

void Object::setParent(Handle<Object> newParent) {
    // Ids are compared, so attaching an object to the parent it already has, or detaching an
    // object that has no parent, sends no notification.
    if (newParent.getId() == parent.getId())
        return;
    // this_ is what goes into the new parent's child list, so an object without a handle cannot be
    // attached.
    KV_CHECK_WARN(this_.isValid(), ,
                  "setParent on an object that has no handle yet (still being constructed); ignored.");
    Object* newParentObj = ObjectMap().lookup(newParent);
    // A child below a parent that is gone or dying would belong to no tree
    // that anything murders: it would live until the process ends.
    KV_CHECK_WARN(newParentObj || !newParent.isValid(), ,
                  "setParent refused: the new parent of %s (handle %u) does not exist.", toString(), newParent.getId());
    // A live object may not move below a dying parent: that parent's descendants were already
    // queued, so the newcomer would be left out of the cremation. A dying object may move there.
    KV_CHECK_WARN(!newParentObj || !newParentObj->isDying() || dying, ,
                  "setParent refused: the new parent of %s is dying.", toString());
    // The tree must stay a tree: refuse to hang the object below itself. Only
    // an object with children can have the new parent in its subtree, so
    // attaching a leaf costs no walk.
    bool cycle = newParentObj == this;
    // For example, with A above B above C, A.setParent(C) walks C, B, A, meets A and refuses.
    if (!cycle && !children.empty()) {
        for (Object* ancestor = newParentObj; ancestor; ancestor = ObjectMap().lookup(ancestor->parent)) {
            if (ancestor == this) {
                cycle = true;
                break;
            }
        }
    }
    KV_CHECK_WARN(!cycle, , "setParent refused: %s would become its own ancestor.", toString());

    Handle<Object> oldParent = parent;
    // The handle is removed from the old parent's list only when that parent still resolves; a
    // parent that has been cremated has no list to fix.
    if (Object* oldParentObj = ObjectMap().lookup(oldParent)) {
        ChildList& list = oldParentObj->children;
        list.erase(std::remove(list.begin(), list.end(), this_), list.end());
    }
    parent = newParent;
    if (newParentObj)
        newParentObj->children.push_back(this_);
    // The links are updated before the notification, so hooks see the new tree.
    sendHierarchyChangeNotification(this_, oldParent);
}

void Object::sendHierarchyChangeNotification(Handle<Object> reparentedObject, Handle<Object> oldParent) {
    // Hooks run here; they must not free anything under this walk.
    CremationState::Deferral deferral;
    onHierarchyChange(reparentedObject, oldParent);
    if (children.empty())
        return;
    // Pre-order over the subtree with an explicit stack (no recursion depth
    // limit), resolving every handle as it is reached.
    std::vector<Handle<Object>> pending(children.rbegin(), children.rend());
    while (!pending.empty()) {
        Handle<Object> h = pending.back();
        pending.pop_back();
        Object* obj = ObjectMap().lookup(h);
        if (!obj)
            continue;
        obj->onHierarchyChange(reparentedObject, oldParent);
        // Children are pushed in reverse so they pop in list order. Children [B, C], with B having
        // [D], are visited B, D, C.
        pending.insert(pending.end(), obj->children.rbegin(), obj->children.rend());
    }
}

Handle<Object> Object::getAncestorOfType(const ReflectorPtr& type) const {
    if (!type)
        return Handle<Object>();
    // The walk starts at this object, so an object of the type answers its own handle. A parent
    // that no longer resolves ends the walk.
    for (const Object* obj = this; obj; obj = ObjectMap().lookup(obj->parent)) {
        ReflectorPtr objType = obj->getType();
        if (objType && (objType == type || objType->isSubclassOf(type)))
            return obj->this_;
    }
    return Handle<Object>();
}

Handle<Object> Object::getAncestorOfType(const String& type) const {
    // An unknown class name gives the invalid handle, just as finding no match does.
    ReflectorPtr record = Reflection().getType(type);
    if (!record)
        return Handle<Object>();
    return getAncestorOfType(record);
}

Handle<Object> Object::childBySegment(std::string_view segment) const {
    // An empty segment and "." mean this object and ".." the parent, which is invalid at a root.
    // Any other segment picks the first resolving child in list order whose name matches.
    if (segment.empty() || segment == ".")
        return this_;
    if (segment == "..")
        return parent;
    for (size_t i = 0; i < children.size(); ++i) {
        Object* child = ObjectMap().lookup(children[i]);
        // getName may create the child's generated name here, so an unnamed child can match only
        // that generated text.
        if (child && nameEquals(child->getName(), segment))
            return children[i];
    }
    return Handle<Object>();
}

Handle<Object> Object::getChild(const String& childName) const {
    return childBySegment(std::string_view(childName.toCString(), childName.size()));
}

Handle<Object> Object::getDescendantByPath(const String& path) const {
    // For "a/b/c", a and then b are resolved, and the handle of c comes from childBySegment. A
    // trailing slash, as in "a/", leaves an empty rest and returns a's own handle.
    std::string_view rest(path.toCString(), path.size());
    const Object* current = this;
    for (;;) {
        if (rest.empty())
            return current->this_;
        size_t slash = rest.find('/');
        // The last segment's handle is not looked up again, so callers must resolve the result; a
        // final ".." returns the stored parent handle as it is.
        if (slash == std::string_view::npos)
            return current->childBySegment(rest);
        current = ObjectMap().lookup(current->childBySegment(rest.substr(0, slash)));
        if (!current)
            return Handle<Object>();
        rest.remove_prefix(slash + 1);
    }
}

Handle<Object> getObjectByPath(const String& path, const Handle<Object>& relativeTo) {
    Handle<Object> start = relativeTo;
    String rest = path;
    // A prefix replaces relativeTo: "c:/x" starts at the level resolver's answer and "s:/x" at the
    // system registry's, with the three prefix characters cut off. Any other path is taken
    // relative to relativeTo.
    if (path.startsWith("c:/"_s)) {
        start = currentLevelResolver ? currentLevelResolver() : Handle<Object>();
        rest = path.slice(3);
    } else if (path.startsWith("s:/"_s)) {
        start = systemRegistryResolver ? systemRegistryResolver() : Handle<Object>();
        rest = path.slice(3);
    }
    // A start that resolves to nothing, from a resolver that is not set or an invalid relativeTo,
    // gives the invalid handle.
    Object* base = ObjectMap().lookup(start);
    if (!base)
        return Handle<Object>();
    return base->getDescendantByPath(rest);
}

void setCurrentLevelResolver(ObjectPathRootResolver resolver) {
    currentLevelResolver = resolver;
}

void setSystemRegistryResolver(ObjectPathRootResolver resolver) {
    systemRegistryResolver = resolver;
}

// ---- reflection ------------------------------------------------------------------

ErrorReturn<Variant> Object::getPropertyValue(const String& propertyName) {
    // Each failure comes back as an ErrorReturn code, and nothing is logged here.
    ReflectorPtr type = getType();
    if (!type)
        return ErrorReturn<Variant>(ErrorCode::NO_SUCH_PROPERTY);
    ErrorReturn<PropertyDesc> prop = type->getProperty(propertyName);
    if (!prop.code.succeeded())
        return ErrorReturn<Variant>(prop.code);
    ReflectorPtr getter = prop.value.getGetter();
    if (!getter)
        return ErrorReturn<Variant>(ErrorCode::PROPERTY_NOT_READABLE);
    // The getter is called with this object's handle as its only argument.
    return getter->call(this_);
}

ErrorCode Object::setPropertyValue(const String& propertyName, const Variant& value, bool markForSaving) {
    ReflectorPtr type = getType();
    if (!type)
        return ErrorCode(ErrorCode::NO_SUCH_PROPERTY);
    ErrorReturn<PropertyDesc> prop = type->getProperty(propertyName);
    if (!prop.code.succeeded())
        return prop.code;
    ReflectorPtr setter = prop.value.getSetter();
    if (!setter)
        return ErrorCode(ErrorCode::PROPERTY_NOT_WRITABLE);
    ErrorReturn<Variant> result = setter->call(this_, value);
    // Marking for saving happens only after a successful set, for an object built from a pattern,
    // with a recorder installed; in every other case the setter's own code is returned.
    if (result.code.succeeded() && markForSaving && pattern && editedPropertyRecorder) {
        String traceback;
        if (!editedPropertyRecorder(pattern, propertyName, traceback)) {
            const String file = String::fromStaticCString(__FILE__);
            Logger().writeLine(Logger_::I_CRITICAL, traceback, file, __LINE__);
            Logger().writeLine(Logger_::I_CRITICAL,
                               formatText("Failed to set pattern property `%s' of object %s", propertyName, toString()),
                               file, __LINE__);
            // The value is set, but what was asked (set and mark for saving)
            // failed: the caller hears so.
            return ErrorCode(ErrorCode::CALL_FAILURE);
        }
    }
    return result.code;
}

ReflectorPtr Object::bind(String function) {
    ReflectorPtr type = getType();
    // An unknown member still produces a bound result after the warning.
    ReflectorPtr member = type ? type->getMember(function) : ReflectorPtr();
    if (!member)
        KV_WARN(
            formatText("bind: %s has no member named \"%s\"; calls of the result will fail.", toString(), function));
    return PartialFunctionApplication::construct(member, this_);
}

void setEditedPropertyRecorder(EditedPropertyRecorder recorder) {
    editedPropertyRecorder = recorder;
}

namespace {
PatternLoader patternLoader = nullptr;
}

void setPatternLoader(PatternLoader loader) {
    patternLoader = loader;
}

Handle<Object> loadFromPatternHook(const String& module, const String& pattern, const Handle<Object>& parent,
                                   const String& name) {
    // Without an installed loader the build is refused with a logged error and the invalid handle.
    KV_CHECK_LOG(patternLoader, Logger_::I_ERROR, Handle<Object>(),
                 "Cannot build \"%s\" of \"%s\": no script layer is running.", pattern, module);
    return patternLoader(module, pattern, parent, name);
}

// ---- persistent state ------------------------------------------------------------

void Object::addToPersistentStateNoArgs(String funcName) {
    // Each variant packs its arguments into a SavedArguments of exactly their count and passes
    // them to recordPersistentCall.
    SavedArguments args(0);
    recordPersistentCall(*this, funcName, args);
}

void Object::addToPersistentStateOneArg(String funcName, const Variant& arg) {
    SavedArguments args(1);
    args[0] = arg;
    recordPersistentCall(*this, funcName, args);
}

void Object::addToPersistentStateTwoArgs(String funcName, const Variant& argOne, const Variant& argTwo) {
    SavedArguments args(2);
    args[0] = argOne;
    args[1] = argTwo;
    recordPersistentCall(*this, funcName, args);
}

void setPersistentCallRecorder(PersistentCallRecorder recorder) {
    persistentCallRecorder = recorder;
}

// ---- death ---------------------------------------------------------------------

void Object::murder() {
    // A second murder does nothing; the dying flag keeps each object from entering the morgue
    // twice.
    if (dying)
        return;
    dying = true;
    // Only an object with a handle is queued; an object without one is marked dying and nothing
    // more.
    if (this_.isValid())
        bury(this_);
    // Descendants are queued after the object itself, so the morgue holds a parent before its
    // descendants.
    if (!children.empty())
        omnifilicide();
}

void Object::omnifilicide() {
    // Every descendant in post-order (a child's own descendants before the
    // child, siblings in list order), each murdered once. Nothing runs user
    // code here, so the child lists hold still during the walk; an explicit
    // stack keeps deep trees off the call stack.
    if (children.empty())
        return;
    struct Frame {
        Object* obj;
        // Index of the next child to descend into; the frame is finished once it passes the end of
        // the list.
        size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{this, 0});
    while (!stack.empty()) {
        // top is not used after push_back, which may move the stack's storage.
        Frame& top = stack.back();
        if (top.next < top.obj->children.size()) {
            Object* child = ObjectMap().lookup(top.obj->children[top.next++]);
            if (child)
                stack.push_back(Frame{child, 0});
            continue;
        }
        Object* done = top.obj;
        stack.pop_back();
        // A descendant that is already dying is skipped but still walked, so its live descendants
        // are murdered. The root is left out because murder queued it already. With root R over
        // [A, B] and A over [C], the order after R is C, A, B.
        if (done != this && !done->dying) {
            done->dying = true;
            if (done->this_.isValid())
                bury(done->this_);
        }
    }
}

// ---- creation ------------------------------------------------------------------

Handle<Object> createRegisteredObject(IAllocator& allocator, AllocationCategory& category, size_t size,
                                      size_t alignment, Object* (*build)(void* block)) {
    // Blocks are aligned to kAllocationAlignment; a type that needs more is refused with the
    // invalid handle.
    KV_CHECK_LOG(alignment <= kAllocationAlignment, Logger_::I_CRITICAL, Handle<Object>(),
                 "Cannot create an object that needs %zu-byte alignment (blocks give %zu).", alignment,
                 kAllocationAlignment);
    Allocation* block = ballocate(allocator, category, size, 1);
    KV_CHECK_LOG(block, Logger_::I_CRITICAL, Handle<Object>(), "Out of memory: cannot create an object of %zu bytes.",
                 size);
    Object* obj = nullptr;
    // If the build throws, the block is freed and the exception goes on to the caller.
    try {
        obj = build(block);
    } catch (...) {
        // Nothing was registered; give the block back so nothing stays counted.
        deallocate(block);
        throw;
    }
    Handle<Object> h = ObjectMap().registerPointer(obj);
    // If registration fails, the object is destroyed, the block is freed, and the invalid handle
    // from registerPointer is returned.
    if (!h.isValid()) {
        obj->~Object();
        deallocate(block);
    }
    return h;
}
