/*
 * Serves path lookups below the viewed object. Each call resolves the viewed handle afresh, asks
 * it for the descendant by path, and checks that the returned handle resolves too.
 */
#include "reflection/runtime/ObjectChildrenView.h"

#include "core/object/Object.h"

ErrorReturn<bool> ObjectChildrenView::has_key(const String& path) const {
    const Object* o = ObjectMap().lookup(obj);
    if (!o)
        return ErrorReturn<bool>(false, ErrorCode::BAD_HANDLE);
    // A path naming nothing is a success with false; only an unresolvable viewed object is an
    // error.
    return ErrorReturn<bool>(ObjectMap().lookup(o->getDescendantByPath(path)) != nullptr);
}

ErrorReturn<Handle<Object>> ObjectChildrenView::getitem(const String& path) const {
    const Object* o = ObjectMap().lookup(obj);
    if (!o)
        return ErrorReturn<Handle<Object>>(ErrorCode::BAD_HANDLE);
    Handle<Object> found = o->getDescendantByPath(path);
    // An invalid or stale handle from the path lookup ends here as UNKNOWN_KEY.
    if (!ObjectMap().lookup(found))
        return ErrorReturn<Handle<Object>>(ErrorCode::UNKNOWN_KEY);
    return ErrorReturn<Handle<Object>>(found);
}
