#pragma once

#include "core/system/UpdaterSet.h"

#include <vector>

class UpdaterIterator;

// Several UpdaterSets seen as one sequence in ascending priority, without
// building a merged list: range i runs from begins[i] to ends[i] of one set.
// On equal priority the range of lower index comes first; within a range the
// set's own order holds (insertion order for equal priorities).
//
// The sets may grow while the range is walked (an updater may create a
// manager): the positions stay valid, and a new updater that sorts after a
// range's current position is reached in the same walk.
class CombinedUpdaterRange {
public:
    typedef std::vector<UpdaterSet::const_iterator> IteratorList;

    // Both lists have one position per range, in the same order.
    CombinedUpdaterRange(const IteratorList& begins, const IteratorList& ends);

    // Iterators refer to this range: keep it alive while they are in use.
    UpdaterIterator begin() const;
    UpdaterIterator end() const;

    const IteratorList& getBegins() const noexcept { return begins; }
    const IteratorList& getEnds() const noexcept { return ends; }
    size_t size() const noexcept { return begins.size(); }

private:
    IteratorList begins;
    IteratorList ends;
};
