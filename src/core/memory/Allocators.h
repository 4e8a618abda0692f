#pragma once

#include <cstddef>
#include <cstdint>

// Engine memory that outlives a call comes from an allocator and is charged
// to an allocation category. Every block carries an AllocationHeader right
// in front of it, so it can be freed from its address alone.
//
// Allocators and categories are not locked: allocate and free on the engine's
// thread only.

class IAllocator {
public:
    struct AllocationResult {
        void* block = nullptr;                // null when this allocator cannot serve the size
        size_t realSize = 0;                  // bytes actually set aside (0 with a null block)
        IAllocator* realAllocator = nullptr;  // who must get the block back
    };

    virtual AllocationResult ballocate(size_t size) = 0;
    virtual ~IAllocator() = default;
    // True when this allocator took the block back.
    virtual bool deallocate(void* object) = 0;
};

// Running totals of what is charged to one purpose. Constant-initialised, so
// categories are usable from static initialisers in any translation unit.
struct AllocationCategory {
    uint32_t objectCount = 0;             // blocks currently charged
    uint64_t totalObjectSize = 0;         // element bytes currently charged
    uint64_t totalHeaderOverhead = 0;     // header bytes currently charged
    uint64_t totalAllocatorOverhead = 0;  // bytes allocators set aside beyond header and elements
    uint64_t totalAlignmentOverhead = 0;  // reserved; nothing charges it today

    constexpr AllocationCategory() = default;

    void addAllocation(size_t objectSize, size_t headerOverhead, size_t allocatorOverhead,
                       size_t alignmentOverhead) noexcept;
    void removeAllocation(size_t objectSize, size_t headerOverhead, size_t allocatorOverhead,
                          size_t alignmentOverhead) noexcept;
};

// Sits directly in front of every block handed out by ballocate(). It holds
// two pointers, so it is 32 bytes, which keeps the block behind it 16-byte
// aligned.
struct alignas(16) AllocationHeader {
    IAllocator* allocator;         // the allocator that really supplied the memory
    AllocationCategory* category;  // charged category
    uint32_t count;                // number of elements
    uint32_t blockSize;            // bytes of one element
    uint64_t totalSize;            // bytes set aside for header and elements together
};
static_assert(sizeof(AllocationHeader) == 32, "allocation header layout");

constexpr size_t kAllocationHeaderSize = sizeof(AllocationHeader);
constexpr size_t kAllocationAlignment = alignof(AllocationHeader);

// The memory following a header: what callers of ballocate() receive.
typedef void Allocation;

// Objects built through reflected types.
extern AllocationCategory defaultAllocationCategory;
// String buffers, and nothing else.
extern AllocationCategory stringAllocationCategory;

// Allocates `count` elements of `size` bytes behind a header, charged to `cat`.
// Returns null (after reporting why on stderr) when the size overflows, is too
// large to record, or no memory can be had; callers must check.
Allocation* ballocate(IAllocator& allocator, AllocationCategory& cat, size_t size, size_t count = 1);
// Frees a block from ballocate(); null is accepted and returns true.
// Returns what the supplying allocator answers.
bool deallocate(Allocation* block);

inline AllocationHeader* getHeaderFromAllocation(Allocation* allocation) {
    return reinterpret_cast<AllocationHeader*>(static_cast<char*>(allocation) - kAllocationHeaderSize);
}
inline Allocation* getAllocationFromHeader(AllocationHeader* header) {
    return reinterpret_cast<char*>(header) + kAllocationHeaderSize;
}

// The process-wide allocator group (pools, then the heap). Never destroyed.
IAllocator& DefaultAllocator();
// The process-wide plain heap allocator. Never destroyed.
IAllocator& MallocAllocator();
