#pragma once

#include "core/base/OAException.h"
#include "core/memory/Allocators.h"
#include "core/memory/PoolAllocatorStats.h"

#include <cstddef>
#include <cstdint>

// Hands out blocks of one fixed size from pages of 30 blocks each. Allocation
// and release pop and push the head of a free list; pages are only taken from
// the heap when the list runs dry, and are kept until the pool is destroyed.
//
// Page layout: [next-page link][first-block alignment][pad | client | pad | inter-block alignment]...
// Client data of every block is kAlignment-aligned.
class PoolAllocator final : public IAllocator {
public:
    // What a block's two canaries (the guard words before and after it) say.
    enum DeadCanaries : int32_t {
        BothCanariesLived = 0,
        LeftCanaryDied = 1,
        RightCanaryDied = 2,
        BothCanariesDied = 3,
    };

    static constexpr uint32_t kObjectsPerPage = 30;
    static constexpr size_t kPadBytes = 4;
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kPageLinkSize = sizeof(void*);

    // Sets up the layout for blocks of `ObjectSize` client bytes and takes the
    // first page at once (so it may throw OAException). `maxPages` 0 means no limit.
    explicit PoolAllocator(size_t ObjectSize, uint32_t maxPages = 0);
    ~PoolAllocator() override;

    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    // A null block for sizes above the client size; throws OAException when a
    // page is needed and cannot be had.
    AllocationResult ballocate(size_t size) override {
        AllocationResult result;
        result.realAllocator = this;
        if (size > objectSize)
            return result;
        if (!freeList)
            allocateNewPage();
        GenericObject* block = freeList;
        freeList = block->Next;
        ++stats.Allocations_;
        ++stats.ObjectsInUse_;
        if (stats.ObjectsInUse_ > stats.MostObjects_)
            stats.MostObjects_ = stats.ObjectsInUse_;
        result.block = block;
        result.realSize = totalBlockSize;
        return result;
    }
    // Takes any block of this pool back; the block is not checked.
    bool deallocate(void* Object) override {
        GenericObject* object = static_cast<GenericObject*>(Object);
        object->Next = freeList;
        freeList = object;
        --stats.ObjectsInUse_;
        ++stats.Deallocations_;
        return true;
    }

    // True when a block can be handed out without taking a new page (which
    // may fail and throw).
    bool hasFreeBlock() const noexcept { return freeList != nullptr; }

    // Releases every page whose blocks are all free; returns how many.
    uint32_t FreeEmptyPages();

    // A snapshot of the counters. Every block of every page is either in use
    // or free, so the free count is derived here rather than kept up to date
    // on each allocation (a measurable cost on the hot path).
    PoolAllocatorStats getStats() const {
        PoolAllocatorStats snapshot = stats;
        snapshot.FreeObjects_ = stats.PagesInUse_ * objectsPerPage - stats.ObjectsInUse_;
        return snapshot;
    }
    size_t getObjectSize() const { return objectSize; }
    size_t getTotalBlockSize() const { return totalBlockSize; }
    size_t getDistanceToFirstBlock() const { return distanceToFirstBlock; }
    size_t getInterBlockAlignSize() const { return interBlockAlignSize; }
    size_t getFirstBlockAlignSize() const { return firstBlockAlignSize; }
    size_t getPageSize() const { return pageSize; }
    uint32_t getMaxPages() const { return maxPages; }

private:
    // A free block seen through its first word.
    struct GenericObject {
        GenericObject* Next;
    };

    void allocateNewPage();
    void pushFree(char* block);

    PoolAllocatorStats stats;  // FreeObjects_ is left at 0: see getStats()
    GenericObject* freeList = nullptr;
    GenericObject* pageList = nullptr;
    size_t objectSize;
    size_t distanceToFirstBlock;
    size_t totalBlockSize;
    uint32_t objectsPerPage = kObjectsPerPage;
    uint32_t maxPages;
    bool debugOn = true;
    size_t padBytes = kPadBytes;
    size_t blockHeaderSize = 0;
    size_t alignment = kAlignment;
    size_t firstBlockAlignSize;
    size_t interBlockAlignSize;
    size_t pageSize;
};
