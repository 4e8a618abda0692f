#pragma once

#include "core/memory/Allocators.h"

// The C runtime heap as an allocator. Reached through MallocAllocator().
class MallocAllocator_ : public IAllocator {
public:
    AllocationResult ballocate(size_t size) override;
    bool deallocate(void* object) override;
};
