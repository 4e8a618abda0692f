#include "core/memory/AllocatorGroup.h"

#include "core/base/OAException.h"
#include "core/memory/PoolAllocator.h"

#include <cstdio>

AllocatorGroup::AllocatorGroup() {
    for (size_t i = 0; i < kPoolCount; ++i) {
        ownedPools.push_back(std::make_unique<PoolAllocator>(kPoolClientSizes[i]));
        ownedList[i] = ownedPools.back().get();
        allocators.push_back(ownedList[i]);
    }
}

AllocatorGroup::~AllocatorGroup() = default;

namespace {

// One allocator's answer; a pool that cannot grow just does not serve this
// request, and the next allocator (finally the heap) may still.
template <class Allocator>
bool tryAllocator(Allocator& allocator, size_t size, IAllocator::AllocationResult& result) {
    try {
        result = allocator.ballocate(size);
        return result.block != nullptr;
    } catch (const OAException& e) {
        std::fprintf(stderr, "Allocator group: %s\n", e.what());
        return false;
    }
}

}  // namespace

IAllocator::AllocationResult AllocatorGroup::ballocate(size_t size) {
    AllocationResult result;

    // While the list still starts with our own pools, the ones too small for
    // this size would decline: go straight to the first that fits.
    size_t next = 0;
    size_t fit = 0;
    while (fit < kPoolCount && size > kPoolClientSizes[fit])
        ++fit;
    if (fit < kPoolCount && fit < allocators.size()) {
        bool ours = true;
        for (size_t i = 0; i <= fit; ++i)
            if (allocators[i] != ownedList[i]) {
                ours = false;
                break;
            }
        if (ours) {
            if (tryAllocator(*ownedPools[fit], size, result))
                return result;
            next = fit + 1;
        }
    }

    for (; next < allocators.size(); ++next)
        if (tryAllocator(*allocators[next], size, result))
            return result;

    result = MallocAllocator().ballocate(size);
    if (result.block)
        return result;
    result = AllocationResult();
    result.realAllocator = this;
    return result;
}

bool AllocatorGroup::deallocate(void*) {
    return false;
}
