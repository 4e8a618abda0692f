#pragma once

#include <cstdint>

// Counters of one pool. All 0 after construction except ObjectSize_ and PageSize_.
struct PoolAllocatorStats {
    uint32_t ObjectSize_ = 0;     // client bytes of one block
    uint32_t FreeObjects_ = 0;    // blocks on the free list
    uint32_t ObjectsInUse_ = 0;   // blocks handed out
    uint32_t PagesInUse_ = 0;     // pages held
    uint32_t PageSize_ = 0;       // bytes of one page
    uint32_t MostObjects_ = 0;    // highest ObjectsInUse_ seen
    uint32_t Allocations_ = 0;    // requests served
    uint32_t Deallocations_ = 0;  // blocks returned
};
