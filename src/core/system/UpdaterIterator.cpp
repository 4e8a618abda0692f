/*
 * Walks several priority-sorted updater ranges as one merged sequence: each range keeps its own
 * position, and each step takes the range whose current updater has the lowest priority and
 * advances that range alone. The choice stays cached until the next increment.
 */
#include "core/system/UpdaterIterator.h"

UpdaterIterator::UpdaterIterator(const CombinedUpdaterRange& range_, const IteratorList& current_)
    : range(&range_), current(current_), currentIndex(-1) {}

// A copy keeps the positions but works out the choice afresh, since a range may have grown since.
UpdaterIterator::UpdaterIterator(const UpdaterIterator& rhs)
    : range(rhs.range), current(rhs.current), currentIndex(-1) {}

UpdaterIterator& UpdaterIterator::operator=(const UpdaterIterator& rhs) {
    range = rhs.range;
    current = rhs.current;
    currentIndex = -1;
    return *this;
}

void UpdaterIterator::updateValueCache() {
    if (currentIndex != -1)
        return;
    const IteratorList& ends = range->getEnds();
    int best = -1;
    // Example: positions at priorities 3, end and -5 give best 2; at 3 and 3 best stays 0.
    for (size_t i = 0; i < current.size(); ++i) {
        if (current[i] == ends[i])
            continue;
        // Strictly lower only: on equal priority the earlier range wins.
        if (best == -1 || current[i]->priority < current[static_cast<size_t>(best)]->priority)
            best = static_cast<int>(i);
    }
    currentIndex = best;
}

int UpdaterIterator::index() {
    updateValueCache();
    return currentIndex;
}

const Updater& UpdaterIterator::operator*() {
    updateValueCache();
    return *current[static_cast<size_t>(currentIndex)];
}

const Updater* UpdaterIterator::operator->() {
    return &**this;
}

UpdaterIterator& UpdaterIterator::operator++() {
    updateValueCache();
    if (currentIndex != -1)
        ++current[static_cast<size_t>(currentIndex)];
    currentIndex = -1;
    return *this;
}

bool UpdaterIterator::operator==(const UpdaterIterator& rhs) const {
    // Only positions are compared, not the range pointer.
    return current == rhs.current;
}
