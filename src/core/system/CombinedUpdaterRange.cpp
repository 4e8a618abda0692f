/*
 * Stores the begin and end position of each set, trimmed to equal length, and makes iterators from
 * them.
 */
#include "core/system/CombinedUpdaterRange.h"

#include "core/system/UpdaterIterator.h"

// Three begins and two ends leave two ranges, because the extra begin is dropped.
CombinedUpdaterRange::CombinedUpdaterRange(const IteratorList& begins_, const IteratorList& ends_)
    : begins(begins_), ends(ends_) {
    // A range with no end would walk off its set.
    if (ends.size() < begins.size())
        begins.resize(ends.size());
    else if (begins.size() < ends.size())
        ends.resize(begins.size());
}

UpdaterIterator CombinedUpdaterRange::begin() const {
    return UpdaterIterator(*this, begins);
}

UpdaterIterator CombinedUpdaterRange::end() const {
    return UpdaterIterator(*this, ends);
}
