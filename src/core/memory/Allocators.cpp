/*
 * Routes every tracked allocation. ballocate checks size and count and asks an allocator for the
 * object plus an AllocationHeader. It writes the real owning allocator, the category, the count,
 * the element size and the real block size into that header, charges the category, and returns the
 * memory after the header. deallocate reads the same header back, uncharges the same amounts and
 * returns the block to the allocator named there. The default allocator is a group made on first
 * use, and requests to it try the inline pool path before the virtual call.
 */
#include "core/memory/Allocators.h"

#include "core/base/OAException.h"
#include "core/memory/AllocatorGroup.h"
#include "core/memory/MallocAllocator.h"

#include <cstdio>
#include <limits>
#include <new>

// constinit makes both categories constant-initialised, so they are usable by allocations made
// during dynamic initialisation.
constinit AllocationCategory defaultAllocationCategory;
constinit AllocationCategory stringAllocationCategory;

namespace {

// The group DefaultAllocator() answers, once made: blocks asked of it take
// the pools' direct path.
AllocatorGroup* defaultGroup = nullptr;

void reportAllocationError(const char* what, size_t size, size_t count) {
    std::fprintf(stderr, "Allocation failed: %s (%zu x %zu bytes)\n", what, count, size);
}

}  // namespace

// The totals split the real block into the payload, the header, the allocator's own surplus and
// alignment padding.
void AllocationCategory::addAllocation(size_t objectSize, size_t headerOverhead, size_t allocatorOverhead,
                                       size_t alignmentOverhead) noexcept {
    ++objectCount;
    totalObjectSize += objectSize;
    totalHeaderOverhead += headerOverhead;
    totalAllocatorOverhead += allocatorOverhead;
    totalAlignmentOverhead += alignmentOverhead;
}

void AllocationCategory::removeAllocation(size_t objectSize, size_t headerOverhead, size_t allocatorOverhead,
                                          size_t alignmentOverhead) noexcept {
    --objectCount;
    totalObjectSize -= objectSize;
    totalHeaderOverhead -= headerOverhead;
    totalAllocatorOverhead -= allocatorOverhead;
    totalAlignmentOverhead -= alignmentOverhead;
}

Allocation* ballocate(IAllocator& allocator, AllocationCategory& cat, size_t size, size_t count) {
    // The header records size and count in 32 bits each; anything larger (or a
    // product that wraps) cannot be described and is refused.
    constexpr size_t kMax32 = std::numeric_limits<uint32_t>::max();
    if (size > kMax32 || count > kMax32) {
        reportAllocationError("element size or count too large", size, count);
        return nullptr;
    }
    const size_t objectSize = size * count;  // both below 2^32: no wrap in 64 bits
    if (objectSize > std::numeric_limits<size_t>::max() - kAllocationHeaderSize) {
        reportAllocationError("size overflow", size, count);
        return nullptr;
    }

    IAllocator::AllocationResult result;
    try {
        // Until DefaultAllocator() has run, defaultGroup is null and every request takes the
        // virtual ballocate.
        if (&allocator != defaultGroup ||
            !defaultGroup->allocateFromOwnPool(objectSize + kAllocationHeaderSize, result))
            result = allocator.ballocate(objectSize + kAllocationHeaderSize);
    } catch (const OAException& e) {
        std::fprintf(stderr, "Allocation failed: %s\n", e.what());
        result = IAllocator::AllocationResult();
    } catch (const std::bad_alloc&) {
        result = IAllocator::AllocationResult();
    }
    // Refusals and thrown failures both end here as a null block.
    if (!result.block) {
        reportAllocationError("out of memory", size, count);
        return nullptr;
    }

    AllocationHeader* header = static_cast<AllocationHeader*>(result.block);
    // realAllocator may be a pool inside the group, so deallocate reaches that pool directly.
    header->allocator = result.realAllocator;
    header->category = &cat;
    header->count = static_cast<uint32_t>(count);
    header->blockSize = static_cast<uint32_t>(size);
    header->totalSize = result.realSize;
    // Example: size 8 and count 3 give an object size of 24; a real block of 64 bytes charges 64 -
    // 24 - kAllocationHeaderSize as allocator overhead.
    cat.addAllocation(objectSize, kAllocationHeaderSize, result.realSize - objectSize - kAllocationHeaderSize, 0);
    return getAllocationFromHeader(header);
}

bool deallocate(Allocation* block) {
    if (!block)
        return true;
    AllocationHeader* header = getHeaderFromAllocation(block);
    // The amounts are recomputed from the header exactly as ballocate charged them, so the
    // category's totals return to their earlier values.
    const size_t objectSize = size_t(header->count) * header->blockSize;
    header->category->removeAllocation(objectSize, kAllocationHeaderSize,
                                       header->totalSize - objectSize - kAllocationHeaderSize, 0);
    return header->allocator->deallocate(header);
}

IAllocator& DefaultAllocator() {
    // The static local is initialised once, even with concurrent first calls, and the same
    // initialisation sets defaultGroup for the direct path in ballocate.
    static AllocatorGroup* group = defaultGroup = new AllocatorGroup();
    return *group;
}

IAllocator& MallocAllocator() {
    // Made on first use and kept for the rest of the process.
    static MallocAllocator_* heap = new MallocAllocator_();
    return *heap;
}
