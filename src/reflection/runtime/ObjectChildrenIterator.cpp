/*
 * Iterates over a snapshot of an object's children. The constructor copies the list once, and next
 * walks that copy, resolving each handle again.
 */
#include "reflection/runtime/ObjectChildrenIterator.h"

#include "core/object/Object.h"

ObjectChildrenIterator::ObjectChildrenIterator(Handle<Object> obj) : current(0), end(0), valid(false) {
    if (Object* o = ObjectMap().lookup(obj)) {
        children = std::make_shared<const ChildList>(o->getChildren());
        end = children->size();
        // An unresolved object or an empty list starts invalid, so next never dereferences the
        // null copy.
        valid = end != 0;
    }
}

bool ObjectChildrenIterator::next(Handle<Object>& child) {
    while (valid) {
        if (current >= end) {
            valid = false;
            break;
        }
        const Handle<Object>& h = (*children)[current++];
        // Children cremated since the copy was taken are skipped, not yielded.
        if (ObjectMap().lookup(h)) {
            child = h;
            return true;
        }
    }
    return false;
}
