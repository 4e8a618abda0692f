#pragma once

#include "core/system/CombinedUpdaterRange.h"
#include "core/system/Updater.h"

// A position in a CombinedUpdaterRange: one current position per range, and
// the index of the range that holds the next updater.
//
// That index is worked out lazily (when the updater is read or the iterator
// advanced) and kept until the iterator moves on, so a set that grows during
// the call of the current updater is looked at afresh for the next one.
class UpdaterIterator {
public:
    typedef CombinedUpdaterRange::IteratorList IteratorList;

    UpdaterIterator(const CombinedUpdaterRange& range, const IteratorList& current);
    UpdaterIterator(const UpdaterIterator& rhs);
    UpdaterIterator& operator=(const UpdaterIterator& rhs);

    // The index of the range holding the next updater; -1 when every range
    // is exhausted.
    int index();
    // The next updater. Only on an iterator that is not at the end.
    const Updater& operator*();
    const Updater* operator->();
    // Moves past the next updater.
    UpdaterIterator& operator++();

    // Equal when every range is at the same position.
    bool operator==(const UpdaterIterator& rhs) const;
    bool operator!=(const UpdaterIterator& rhs) const { return !(*this == rhs); }

private:
    // Picks the range with the lowest priority at its position (the first
    // such range on ties), unless already known.
    void updateValueCache();

    const CombinedUpdaterRange* range;
    IteratorList current;
    int currentIndex;  // -1: not yet worked out
};
