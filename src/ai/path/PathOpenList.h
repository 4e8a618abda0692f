#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The A* search's open list: a 4-ary min-heap of node indices (0 up to the
// capacity), each ordered by one 64-bit key, smallest first. The place of
// every listed index is kept, so a better way to an open node moves its
// entry instead of adding another. Four children per entry keep a sift-down
// within one or two cache lines and halve the heap's height.
class PathOpenList {
public:
    explicit PathOpenList(size_t capacity);

    bool empty() const { return heap.empty(); }
    size_t size() const { return heap.size(); }
    bool contains(int32_t node) const { return place[node] >= 0; }

    // Lists `node` under `key`, or moves it there when it is listed already
    // (a key that only ever falls).
    void push(int32_t node, uint64_t key);
    // Takes the node with the smallest key off the list; -1 when empty.
    int32_t pop();
    // Empties the list; only the indices below `used` may have been listed.
    void clear(size_t used);

private:
    struct Entry {
        uint64_t key;
        int32_t node;
    };

    void siftUp(size_t i);
    void siftDown(size_t i);

    std::vector<Entry> heap;
    // Per index, its place in the heap, or -1 when it is not listed.
    std::unique_ptr<int32_t[]> place;
};
