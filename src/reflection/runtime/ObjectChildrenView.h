#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/ObjectChildrenIterator.h"

// The children of one object as scripts see them: a read-only mapping from a
// path below the object to the handle of the descendant it names, plus an
// iterator over the direct children.
class ObjectChildrenView {
public:
    explicit ObjectChildrenView(Handle<Object> obj = Handle<Object>()) : obj(obj) {}

    // An iterator over the direct children.
    ObjectChildrenIterator iter() const { return ObjectChildrenIterator(obj); }

    // Whether `path` (segments separated by "/", "." the object itself, ".."
    // the parent) names a live object. BAD_HANDLE when the viewed object
    // does not resolve.
    ErrorReturn<bool> has_key(const String& path) const;

    // The handle of the object `path` names. BAD_HANDLE when the viewed
    // object does not resolve, UNKNOWN_KEY when the path names nothing.
    ErrorReturn<Handle<Object>> getitem(const String& path) const;

    Handle<Object> getObject() const { return obj; }

private:
    Handle<Object> obj;
};
