/*
 * Serves each request straight from the C runtime heap and gives blocks back with free, always
 * reporting success.
 */
#include "core/memory/MallocAllocator.h"

#include <cstdlib>

IAllocator::AllocationResult MallocAllocator_::ballocate(size_t size) {
    AllocationResult result;
    result.block = std::malloc(size);
    // A failed malloc reports zero bytes set aside.
    result.realSize = result.block ? size : 0;
    result.realAllocator = this;
    return result;
}

bool MallocAllocator_::deallocate(void* object) {
    std::free(object);
    return true;
}
