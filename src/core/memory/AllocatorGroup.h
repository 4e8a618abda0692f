#pragma once

#include "core/memory/Allocators.h"
#include "core/memory/PoolAllocator.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace base_detail {
// A classic pool class regrown for our header and rounded to the alignment.
constexpr size_t poolClientSize(size_t classicSize) {
    return (classicSize - 20 + kAllocationHeaderSize + kAllocationAlignment - 1) / kAllocationAlignment *
           kAllocationAlignment;
}
}  // namespace base_detail

// Tries its allocators in order, then the heap. The default group holds five
// pools. Their client sizes are the classic 32/64/128/256/512-byte classes
// grown by what the 64-bit allocation header adds over a 20-byte one and
// rounded to the block alignment, so each pool still serves the same element
// sizes behind the header (16, 48, 112, 240 and 496 bytes).
class AllocatorGroup : public IAllocator {
public:
    typedef std::vector<IAllocator*> AllocatorList;

    static constexpr size_t kPoolCount = 5;
    static constexpr std::array<size_t, kPoolCount> kPoolClientSizes = {
        base_detail::poolClientSize(32), base_detail::poolClientSize(64), base_detail::poolClientSize(128),
        base_detail::poolClientSize(256), base_detail::poolClientSize(512)};

    AllocatorGroup();
    ~AllocatorGroup() override;

    AllocatorGroup(const AllocatorGroup&) = delete;
    AllocatorGroup& operator=(const AllocatorGroup&) = delete;

    // The first non-null result of the allocators in order, else the heap's;
    // a null block (realSize 0, this group) when all refuse.
    AllocationResult ballocate(size_t size) override;
    // Always false: blocks go back to the allocator named in their header.
    bool deallocate(void* object) override;

    // The usual request served without the virtual call: true, with the
    // block in `result`, when ballocate() would take it from one of our own
    // pools and that pool has a free block; false (result untouched) when
    // ballocate() must decide.
    bool allocateFromOwnPool(size_t size, AllocationResult& result) {
        // The sizes ascend: the pools too small are counted, not searched.
        static_assert(kPoolCount == 5, "one term per pool");
        const size_t fit = size_t(size > kPoolClientSizes[0]) + size_t(size > kPoolClientSizes[1]) +
                           size_t(size > kPoolClientSizes[2]) + size_t(size > kPoolClientSizes[3]) +
                           size_t(size > kPoolClientSizes[4]);
        if (fit == kPoolCount || allocators.size() <= fit)
            return false;
        for (size_t i = 0; i <= fit; ++i)
            if (allocators[i] != ownedList[i])
                return false;
        PoolAllocator& pool = *ownedPools[fit];
        if (!pool.hasFreeBlock())
            return false;
        result = pool.ballocate(size);
        return true;
    }

    AllocatorList allocators;

private:
    // The pools this group made, in size order. While `allocators` still
    // starts with these, a request goes straight to the first pool that fits.
    std::vector<std::unique_ptr<PoolAllocator>> ownedPools;
    std::array<IAllocator*, kPoolCount> ownedList{};
};
