#pragma once

#include "core/object/Handle.h"

#include <cstddef>
#include <memory>
#include <vector>

// Walks the direct children of one object, in the order of its children
// list: the iterator of the script module's children view.
//
// It walks a copy of the children's handles taken when it is made, so
// scripts may add, move, murder or cremate children while they iterate: the
// iterator never reads a list that changed under it. It yields the children
// it was made with, skipping any that no longer resolve (cremated meanwhile).
// Copies share the copy of the handles and each keeps its own position.
class ObjectChildrenIterator {
public:
    // Over the children of `obj`; an object that does not resolve has none.
    explicit ObjectChildrenIterator(Handle<Object> obj = Handle<Object>());

    // A copy at the same position.
    ObjectChildrenIterator iter() const { return *this; }

    // The next child's handle in `child`; false when the children are used
    // up, and from then on.
    bool next(Handle<Object>& child);

    // True while the iterator has not reported its end.
    bool isValid() const { return valid; }

private:
    typedef std::vector<Handle<Object>> ChildList;

    std::shared_ptr<const ChildList> children;
    size_t current;
    size_t end;
    bool valid;
};
