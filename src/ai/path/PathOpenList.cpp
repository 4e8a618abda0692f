/*
 * Implements the open list's 4-ary min-heap: the children of entry i sit at 4i+1 to 4i+4 and its
 * parent at (i-1)/4. Every move of an entry also rewrites place for its node, so push can find a
 * listed node in constant time and re-key it where it stands. Both sifts hold the moving entry
 * aside, shift the others, and write it once at its final slot.
 */
#include "ai/path/PathOpenList.h"

#include <algorithm>

PathOpenList::PathOpenList(size_t capacity) : place(new int32_t[capacity]) {
    std::fill(place.get(), place.get() + capacity, -1);
}

void PathOpenList::siftUp(size_t i) {
    const Entry e = heap[i];
    // The sift stops on an equal key, so an entry never passes a parent that ties with it.
    while (i > 0) {
        const size_t parent = (i - 1) / 4;
        if (!(e.key < heap[parent].key))
            break;
        heap[i] = heap[parent];
        place[heap[i].node] = static_cast<int32_t>(i);
        i = parent;
    }
    heap[i] = e;
    place[e.node] = static_cast<int32_t>(i);
}

void PathOpenList::siftDown(size_t i) {
    const Entry e = heap[i];
    const size_t n = heap.size();
    for (;;) {
        const size_t first = 4 * i + 1;
        if (first >= n)
            break;
        size_t best = first;
        const size_t last = std::min(first + 4, n);
        for (size_t c = first + 1; c < last; ++c)
            if (heap[c].key < heap[best].key)
                best = c;
        // When the smallest child is not strictly smaller, the entry settles here; the for loop
        // also ends once i has no children.
        if (!(heap[best].key < e.key))
            break;
        heap[i] = heap[best];
        place[heap[i].node] = static_cast<int32_t>(i);
        i = best;
    }
    heap[i] = e;
    place[e.node] = static_cast<int32_t>(i);
}

void PathOpenList::push(int32_t node, uint64_t key) {
    const Entry e{key, node};
    // A listed node keeps its slot and is only sifted up, which orders the heap only when its new
    // key is no larger than the old.
    int32_t pos = place[node];
    if (pos < 0) {
        heap.push_back(e);
        pos = static_cast<int32_t>(heap.size() - 1);
    } else {
        heap[static_cast<size_t>(pos)] = e;
    }
    siftUp(static_cast<size_t>(pos));
}

int32_t PathOpenList::pop() {
    if (heap.empty())
        return -1;
    const int32_t node = heap.front().node;
    place[node] = -1;
    // The last entry takes the root and sinks; with one entry, pop_back empties the heap and no
    // sift runs.
    heap.front() = heap.back();
    heap.pop_back();
    if (!heap.empty())
        siftDown(0);
    return node;
}

void PathOpenList::clear(size_t used) {
    heap.clear();
    // Only the first used places are reset; those past used are still -1 from construction.
    std::fill(place.get(), place.get() + used, -1);
}
