/*
 * Checks the allocation layer. The free ballocate uses an allocator and an AllocationCategory to
 * place a 32-byte header before a 16-byte-aligned payload and charges the category for the object
 * and its overhead. AllocatorGroup asks its allocator list in order, pools by size class by
 * default, and falls back to MallocAllocator. PoolAllocator carves fixed-stride blocks from pages
 * of 30 and keeps statistics, an optional page limit and FreeEmptyPages. RefusingAllocator stands
 * in for a failing allocator. Each test frees what it takes, and most then require the category
 * counters to be back at zero.
 */
#include "core/base/OAException.h"
#include "core/memory/AllocatorGroup.h"
#include "core/memory/Allocators.h"
#include "core/memory/MallocAllocator.h"
#include "core/memory/PoolAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

bool isAligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// An allocator that always refuses, or throws like a pool that cannot grow.
class RefusingAllocator : public IAllocator {
public:
    // throws picks the failure form: an OAException with E_NO_MEMORY, or a null block of size 0
    // that names this allocator; calls lets tests prove it was asked exactly once.
    explicit RefusingAllocator(bool throws) : throws(throws) {}
    AllocationResult ballocate(size_t) override {
        ++calls;
        if (throws)
            throw OAException(OAException::E_NO_MEMORY, "Call to new failed: test");
        return AllocationResult{nullptr, 0, this};
    }
    // It never hands out a block, so it owns none.
    bool deallocate(void*) override { return false; }
    bool throws;
    int calls = 0;
};

// Once all of a category's blocks are freed, all five counters must be back at zero.
void expectCategoryEmpty(const AllocationCategory& cat) {
    EXPECT_EQ(cat.objectCount, 0u);
    EXPECT_EQ(cat.totalObjectSize, 0u);
    EXPECT_EQ(cat.totalHeaderOverhead, 0u);
    EXPECT_EQ(cat.totalAllocatorOverhead, 0u);
    EXPECT_EQ(cat.totalAlignmentOverhead, 0u);
}

}  // namespace

TEST(AllocatorsTest, HeaderIs32BytesAndBlocksAre16ByteAligned) {
    EXPECT_EQ(kAllocationHeaderSize, 32u);
    EXPECT_EQ(kAllocationAlignment, 16u);
    // Minus the 32-byte header, these client sizes leave 16, 48, 112, 240 and 496 payload bytes,
    // so 497 is the first size the pools cannot take.
    EXPECT_EQ(AllocatorGroup::kPoolClientSizes, (std::array<size_t, 5>{48, 80, 144, 272, 528}));

    AllocationCategory cat;
    std::vector<void*> blocks;
    // The sizes sit on both sides of pool edges (16/17, 496/497) and include one for the heap,
    // three blocks each.
    for (size_t size : {1, 12, 16, 17, 40, 100, 300, 496, 497, 4000})
        for (int i = 0; i < 3; ++i) {
            void* block = ballocate(DefaultAllocator(), cat, size);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(isAligned(block, 16)) << size;
            // A block that overlapped a header or a neighbour would be damaged here, before the
            // frees below.
            std::memset(block, 0xAB, size);  // the whole payload is ours
            blocks.push_back(block);
        }
    for (void* block : blocks)
        EXPECT_TRUE(deallocate(block));
    expectCategoryEmpty(cat);
}

// Which allocator serves a request and what the header and category record.
TEST(AllocatorsTest, BallocateChoosesSizeClassAndChargesCategory) {
    struct Case {
        size_t size, count;
        int pool;  // index into the group's pools, -1 for the heap
    };
    // Size × count + 32 picks the smallest fitting pool: 17+32=49 > 48 goes to 80; 3·16+32=80
    // fills it; 100+32=132 goes to 144; 497+32=529 exceeds 528, so the heap serves it.
    const Case cases[] = {
        {12, 1, 0},                                            // 44 bytes with header: smallest pool
        {16, 1, 0},                                            // exactly fills the 48-byte pool
        {17, 1, 1},   {16, 3, 1},                              // 80 bytes: count multiplies
        {100, 1, 2},  {240, 1, 3}, {496, 1, 4}, {497, 1, -1},  // one byte past the largest pool
        {500, 1, -1},
    };
    AllocatorGroup group;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " x " << c.count);
        AllocationCategory cat;
        void* block = ballocate(group, cat, c.size, c.count);
        ASSERT_NE(block, nullptr);
        AllocationHeader* header = getHeaderFromAllocation(block);
        EXPECT_EQ(getAllocationFromHeader(header), block);
        EXPECT_EQ(header->category, &cat);
        EXPECT_EQ(header->count, c.count);
        // blockSize keeps the size of one object; count is kept beside it.
        EXPECT_EQ(header->blockSize, c.size);

        const size_t objectSize = c.size * c.count;
        size_t expectedTotal = objectSize + kAllocationHeaderSize;
        if (c.pool >= 0) {
            auto* pool = static_cast<PoolAllocator*>(group.allocators[c.pool]);
            EXPECT_EQ(header->allocator, pool);
            // A pool charges its whole stride, while the heap charges exactly object plus header.
            expectedTotal = pool->getTotalBlockSize();
        } else {
            EXPECT_EQ(header->allocator, &MallocAllocator());
        }
        EXPECT_EQ(header->totalSize, expectedTotal);
        EXPECT_EQ(cat.objectCount, 1u);
        EXPECT_EQ(cat.totalObjectSize, objectSize);
        EXPECT_EQ(cat.totalHeaderOverhead, kAllocationHeaderSize);
        // The allocator overhead is what remains after the object and the header, e.g. 64 − 12 −
        // 32 = 20 for 12 bytes from the smallest pool, and 0 from the heap.
        EXPECT_EQ(cat.totalAllocatorOverhead, expectedTotal - objectSize - kAllocationHeaderSize);
        EXPECT_EQ(cat.totalAlignmentOverhead, 0u);

        EXPECT_TRUE(deallocate(block));
        expectCategoryEmpty(cat);
    }
}

TEST(AllocatorsTest, SmallBlockFromPoolHasExpectedOverhead) {
    // 12 bytes plus the 32-byte header (44) fit the smallest pool: 48 client
    // bytes on a 64-byte stride.
    AllocatorGroup group;
    AllocationCategory cat;
    void* block = ballocate(group, cat, 12);
    AllocationHeader* header = getHeaderFromAllocation(block);
    EXPECT_EQ(header->allocator, group.allocators[0]);
    // Client 48 gives a stride of 64 (see the layout cases below).
    EXPECT_EQ(header->totalSize, 64u);
    EXPECT_EQ(cat.totalAllocatorOverhead, 64u - 12u - 32u);
    deallocate(block);
}

TEST(AllocatorsTest, DeallocateNullAndReuse) {
    // Freeing null reports success.
    EXPECT_TRUE(deallocate(nullptr));

    AllocatorGroup group;
    AllocationCategory cat;
    void* first = ballocate(group, cat, 24);
    deallocate(first);
    void* second = ballocate(group, cat, 24);
    // The pool hands the block just freed straight back.
    EXPECT_EQ(first, second);
    deallocate(second);
    EXPECT_FALSE(group.deallocate(getHeaderFromAllocation(second)));
}

TEST(AllocatorsTest, OversizedOrOverflowingRequestsAreRefused) {
    AllocationCategory cat;
    const size_t huge = std::numeric_limits<size_t>::max();
    EXPECT_EQ(ballocate(DefaultAllocator(), cat, huge), nullptr);
    // 1 × max must be refused even though each factor alone is small.
    EXPECT_EQ(ballocate(DefaultAllocator(), cat, 1, huge), nullptr);
    EXPECT_EQ(ballocate(DefaultAllocator(), cat, size_t(1) << 32), nullptr);
    // Where size_t has 64 bits, 0xFFFFFFFF² = 0xFFFFFFFE00000001 still fits, so the refusal comes
    // from the heap.
    EXPECT_EQ(ballocate(DefaultAllocator(), cat, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);  // heap refuses
    expectCategoryEmpty(cat);
}

TEST(AllocatorsTest, AllocatorFailureGivesNullWithoutTouchingMemory) {
    // Both ways of failing must give null from ballocate after a single call, with nothing
    // charged.
    for (bool throws : {false, true}) {
        RefusingAllocator refusing(throws);
        AllocationCategory cat;
        EXPECT_EQ(ballocate(refusing, cat, 16), nullptr);
        EXPECT_EQ(refusing.calls, 1);
        expectCategoryEmpty(cat);
    }
}

TEST(AllocatorsTest, GroupFallsThroughFailingAllocatorsToHeap) {
    RefusingAllocator thrower(true), refuser(false);
    AllocatorGroup group;
    // The pools are replaced by two failing allocators, so only the fallback can serve; asked
    // directly, the group adds no header and realSize is exactly 64.
    group.allocators = {&thrower, &refuser};
    IAllocator::AllocationResult result = group.ballocate(64);
    ASSERT_NE(result.block, nullptr);
    EXPECT_EQ(result.realAllocator, &MallocAllocator());
    EXPECT_EQ(result.realSize, 64u);
    EXPECT_EQ(thrower.calls, 1);
    EXPECT_EQ(refuser.calls, 1);
    // The block belongs to the heap, so it goes back through realAllocator.
    EXPECT_TRUE(result.realAllocator->deallocate(result.block));

    // When the heap refuses as well, the group answers for itself.
    result = group.ballocate(std::numeric_limits<size_t>::max() - 4096);
    EXPECT_EQ(result.block, nullptr);
    EXPECT_EQ(result.realSize, 0u);
    EXPECT_EQ(result.realAllocator, &group);
}

TEST(AllocatorsTest, GroupAsksEditedListInOrder) {
    AllocatorGroup group;
    // The first pool is kept before the list is edited, for later comparison.
    IAllocator* firstPool = group.allocators[0];

    // An allocator appended after the pools is asked once the pools decline.
    RefusingAllocator appended(false);
    group.allocators.push_back(&appended);
    // 600 exceeds the largest client size of 528, so every pool declines and the appended
    // allocator is asked before the heap.
    IAllocator::AllocationResult result = group.ballocate(600);
    EXPECT_EQ(appended.calls, 1);
    EXPECT_EQ(result.realAllocator, &MallocAllocator());
    result.realAllocator->deallocate(result.block);
    result = group.ballocate(40);  // a pool serves first: never reaches it
    EXPECT_EQ(result.realAllocator, firstPool);
    EXPECT_EQ(appended.calls, 1);
    result.realAllocator->deallocate(result.block);

    // One put in front is asked before any pool.
    RefusingAllocator prepended(false);
    // An allocator at the front is asked first; when it declines, the pools follow.
    group.allocators.insert(group.allocators.begin(), &prepended);
    result = group.ballocate(40);
    EXPECT_EQ(prepended.calls, 1);
    EXPECT_EQ(result.realAllocator, firstPool);
    result.realAllocator->deallocate(result.block);
}

TEST(AllocatorsTest, ProcessWideAllocatorsAreSingletons) {
    EXPECT_EQ(&DefaultAllocator(), &DefaultAllocator());
    EXPECT_EQ(&MallocAllocator(), &MallocAllocator());
    EXPECT_NE(dynamic_cast<AllocatorGroup*>(&DefaultAllocator()), nullptr);
}

TEST(PoolAllocatorTest, LayoutFollowsClientSize) {
    struct Case {
        size_t client, interAlign, stride;
    };
    // The client size is raised to at least 8, then 8 bytes are added and padded to the next
    // multiple of 16, with a full 16 when already aligned: 30+8=38 pads by 10 to 48, 24+8=32 pads
    // by 16, and 1 behaves as 8 and gives 32.
    const Case cases[] = {
        {30, 10, 48},  {32, 8, 48}, {24, 16, 48},  // already aligned: a whole unit of alignment bytes
        {48, 8, 64},   {1, 16, 32},                // room for the free-list link is always kept
        {528, 8, 544},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "client " << c.client);
        PoolAllocator pool(c.client);
        EXPECT_EQ(pool.getInterBlockAlignSize(), c.interAlign);
        EXPECT_EQ(pool.getTotalBlockSize(), c.stride);
        EXPECT_EQ(pool.getDistanceToFirstBlock(), 16u);
        // A page holds 30 strides plus 12 bytes, less the padding: for client 32, 12 + 30·48 − 8 =
        // 1444.
        EXPECT_EQ(pool.getPageSize(), 8 + 4 + 30 * c.stride - c.interAlign);
        const PoolAllocatorStats stats = pool.getStats();
        EXPECT_EQ(stats.ObjectSize_, c.client);
        EXPECT_EQ(stats.PageSize_, pool.getPageSize());
        // Construction already takes one page of 30 free blocks.
        EXPECT_EQ(stats.PagesInUse_, 1u);
        EXPECT_EQ(stats.FreeObjects_, 30u);
        EXPECT_EQ(stats.ObjectsInUse_ + stats.Allocations_ + stats.Deallocations_ + stats.MostObjects_, 0u);
    }
}

TEST(PoolAllocatorTest, BlocksComeFromTheEndOfTheNewestPageAndGrowByPages) {
    PoolAllocator pool(32);
    std::vector<char*> blocks;
    for (int i = 0; i < 30; ++i) {
        IAllocator::AllocationResult r = pool.ballocate(32);
        ASSERT_NE(r.block, nullptr);
        // realSize is the 48-byte stride, not the 32 asked for.
        EXPECT_EQ(r.realSize, 48u);
        EXPECT_EQ(r.realAllocator, &pool);
        EXPECT_TRUE(isAligned(r.block, 16));
        blocks.push_back(static_cast<char*>(r.block));
    }
    // The last block of the page first, then downwards one stride at a time.
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i - 1] - blocks[i], 48);
    EXPECT_EQ(pool.getStats().PagesInUse_, 1u);
    EXPECT_EQ(pool.getStats().FreeObjects_, 0u);

    // The first page is used up, so the 31st block opens a page and leaves 29 free.
    blocks.push_back(static_cast<char*>(pool.ballocate(1).block));  // 31st: a new page
    PoolAllocatorStats stats = pool.getStats();
    EXPECT_EQ(stats.PagesInUse_, 2u);
    EXPECT_EQ(stats.FreeObjects_, 29u);
    EXPECT_EQ(stats.ObjectsInUse_, 31u);
    EXPECT_EQ(stats.Allocations_, 31u);

    for (char* block : blocks)
        EXPECT_TRUE(pool.deallocate(block));
    stats = pool.getStats();
    EXPECT_EQ(stats.ObjectsInUse_, 0u);
    // Two pages of 30 are free, and MostObjects keeps the peak of 31.
    EXPECT_EQ(stats.FreeObjects_, 60u);
    EXPECT_EQ(stats.Deallocations_, 31u);
    EXPECT_EQ(stats.MostObjects_, 31u);
    // blocks.back() was freed last, so it is reused first.
    EXPECT_EQ(pool.ballocate(32).block, blocks.back());  // last freed, first reused
}

TEST(PoolAllocatorTest, OversizedRequestIsDeclined) {
    PoolAllocator pool(64);
    // 65 exceeds the client size of 64: the pool declines without counting an allocation.
    IAllocator::AllocationResult r = pool.ballocate(65);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_EQ(r.realSize, 0u);
    EXPECT_EQ(r.realAllocator, &pool);
    EXPECT_EQ(pool.getStats().Allocations_, 0u);
}

TEST(PoolAllocatorTest, PageLimitThrowsAndBallocateReportsNull) {
    // The second argument limits the pool to one page.
    PoolAllocator pool(32, 1);
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(pool.ballocate(32).block, nullptr);
    try {
        pool.ballocate(32);
        FAIL() << "expected OAException";
    } catch (const OAException& e) {
        EXPECT_EQ(e.code(), OAException::E_NO_PAGES);
        EXPECT_STREQ(e.what(), "allocate_new_page: The maximum number of pages has been allocated.");
    }
    AllocationCategory cat;
    // The full pool throws, and ballocate turns that into null, even for size 0.
    EXPECT_EQ(ballocate(pool, cat, 0), nullptr);
    expectCategoryEmpty(cat);
    EXPECT_EQ(pool.getStats().ObjectsInUse_, 30u);
}

TEST(PoolAllocatorTest, ImpossibleBlockSizeThrowsNoMemory) {
    try {
        // A block size this large cannot be met, so the constructor throws; rfind at position 0
        // checks only the message prefix.
        PoolAllocator pool(std::numeric_limits<size_t>::max() / 2);
        FAIL() << "expected OAException";
    } catch (const OAException& e) {
        EXPECT_EQ(e.code(), OAException::E_NO_MEMORY);
        EXPECT_EQ(std::string(e.what()).rfind("Call to new failed: ", 0), 0u);
    }
}

TEST(PoolAllocatorTest, FreeEmptyPagesReleasesOnlyWhollyFreePages) {
    PoolAllocator pool(64);
    std::vector<void*> blocks;
    for (int i = 0; i < 31; ++i)
        blocks.push_back(pool.ballocate(64).block);
    // Neither page is wholly free yet.
    EXPECT_EQ(pool.FreeEmptyPages(), 0u);  // first page full, second holds one

    // The first 30 blocks are all of the first page.
    for (int i = 0; i < 30; ++i)  // the whole first page
        pool.deallocate(blocks[i]);
    EXPECT_EQ(pool.FreeEmptyPages(), 1u);
    EXPECT_EQ(pool.getStats().PagesInUse_, 1u);
    // The 29 free blocks are those of the second page; the 30 of the released page left the free
    // list with it.
    EXPECT_EQ(pool.getStats().FreeObjects_, 29u);

    // The remaining free list is intact: 29 blocks, then a fresh page.
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(pool.ballocate(64).block, nullptr);
    EXPECT_EQ(pool.getStats().PagesInUse_, 2u);
}
