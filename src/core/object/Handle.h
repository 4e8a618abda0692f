#pragma once

#include "core/base/IStringizable.h"
#include "core/base/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

class Object;
class ObjectMap_;
class Variant;

template <class T = Object>
class Handle;

template <class T, class S>
Handle<T> unchecked_handle_cast(Handle<S> h) noexcept;

namespace object_detail {
// The shared text of every handle; built once.
const String& handleText();
}  // namespace object_detail

// A typed reference to an engine object by its id in the object table.
//
// A handle is a plain value: copying it copies the id, and it keeps nothing
// alive. It is resolved anew every time it is used (lookup), so it can outlive
// its object safely: it then simply resolves to nothing. Id 0 is the invalid
// handle; the table never hands it out.
//
// lookup() checks the class: it yields nothing when the object registered
// under the id is not a T. Scripts can hand any id to any typed slot, and
// nothing may then run T's code on an object of another class.
template <class T>
class Handle : public IStringizable {
public:
    typedef T ObjectType;

    // What lookup() answers: the object, or null. Test it before use;
    // operator-> and operator* do not.
    class Result {
    public:
        Result() noexcept : ptr(nullptr) {}
        explicit Result(T* p) noexcept : ptr(p) {}

        explicit operator bool() const noexcept { return ptr != nullptr; }
        bool operator!() const noexcept { return ptr == nullptr; }
        T* operator->() const noexcept { return ptr; }
        T& operator*() const noexcept { return *ptr; }
        T* get() const noexcept { return ptr; }

        bool operator==(const Result& rhs) const noexcept { return ptr == rhs.ptr; }
        bool operator!=(const Result& rhs) const noexcept { return ptr != rhs.ptr; }
        bool operator<(const Result& rhs) const noexcept { return std::less<T*>()(ptr, rhs.ptr); }

        T* ptr;
    };

    Handle() noexcept : value(0) {}
    Handle(const Handle& rhs) noexcept : IStringizable(), value(rhs.value) {}
    Handle& operator=(const Handle& rhs) noexcept {
        value = rhs.value;
        return *this;
    }
    ~Handle() override = default;

    // The registered object with this id if it is a T (or derives from T),
    // else an empty Result. A murdered object resolves until its cremation.
    Result lookup() const noexcept;
    // Resolution without the class test. Only for handles whose class is
    // known for certain (made by the object's factory or checked_handle_cast).
    Result lookupNoCheck() const noexcept;

    // True when the id is not 0. Does not consult the table: a valid handle
    // may still resolve to nothing.
    bool isValid() const noexcept { return value != 0; }
    // The object id (0 for the invalid handle), for hashing and display.
    uint32_t getId() const noexcept { return value; }

    bool operator==(const Handle& rhs) const noexcept { return value == rhs.value; }
    bool operator!=(const Handle& rhs) const noexcept { return value != rhs.value; }
    bool operator<(const Handle& rhs) const noexcept { return value < rhs.value; }

    // "<Handle>" for every class and every id, valid or not.
    String toString() const override { return object_detail::handleText(); }

private:
    explicit Handle(uint32_t id) noexcept : value(id) {}

    uint32_t value;

    template <class>
    friend class Handle;
    friend class ObjectMap_;
    friend class Variant;
    friend class SavedArguments;
    template <class U, class S>
    friend Handle<U> unchecked_handle_cast(Handle<S> h) noexcept;
};

// The id: handles key hash containers.
template <class T>
inline size_t hash_value(const Handle<T>& h) noexcept {
    return h.getId();
}

template <class T>
struct std::hash<Handle<T>> {
    size_t operator()(const Handle<T>& h) const noexcept { return h.getId(); }
};

// Same id, another class; nothing is looked up or tested. Widening to
// Handle<Object> is always safe; narrowing is for code that knows the class.
template <class T, class S>
inline Handle<T> unchecked_handle_cast(Handle<S> h) noexcept {
    return Handle<T>(h.value);
}

// The same id as a Handle<T> when the object resolves and is a T (or derives
// from T); otherwise the invalid Handle<T>. Murdered objects still cast.
template <class T, class S>
Handle<T> checked_handle_cast(Handle<S> h) noexcept;

// Widening (S derives from T) keeps the id without a look-up; anything else
// is the checked cast.
template <class T, class S>
Handle<T> handle_cast(Handle<S> h) noexcept;

// "Handle<%s>(%s)" with the class record's name and the object's text, or
// "Handle<%s>(<invalid>)" when there is no object. typeRecord may be null
// (the class name then reads "<unknown>").
class ReflectorPtr;
String handleToStringHelper(const ReflectorPtr& typeRecord, const Object* obj);

// The definitions of lookup and the casts need the object table.
#include "core/object/ObjectMap.h"
