#include "core/memory/PoolAllocator.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

namespace {

// Every page fits the 32-bit PageSize_ counter; larger client sizes are refused.
constexpr size_t kMaxPageSize = std::numeric_limits<uint32_t>::max();
constexpr size_t kMaxObjectSize = kMaxPageSize / PoolAllocator::kObjectsPerPage / 2;

}  // namespace

PoolAllocator::PoolAllocator(size_t ObjectSize, uint32_t maxPages) : objectSize(ObjectSize), maxPages(maxPages) {
    if (ObjectSize > kMaxObjectSize)
        throw OAException(OAException::E_NO_MEMORY, "Call to new failed: pool block size too large");

    // A free block keeps the free-list link in its first word, so the layout
    // always reserves room for one even when clients ask for less.
    const size_t layoutSize = std::max(ObjectSize, sizeof(GenericObject));

    // Alignment bytes are always at least one byte and at most a full
    // alignment unit: an already aligned size still gets a whole unit.
    firstBlockAlignSize = alignment - (kPageLinkSize + padBytes) % alignment;
    interBlockAlignSize = alignment - (layoutSize + 2 * padBytes) % alignment;
    totalBlockSize = layoutSize + 2 * padBytes + interBlockAlignSize;
    distanceToFirstBlock = kPageLinkSize + firstBlockAlignSize + padBytes;
    pageSize = kPageLinkSize + firstBlockAlignSize + objectsPerPage * totalBlockSize - interBlockAlignSize;

    stats.ObjectSize_ = static_cast<uint32_t>(ObjectSize);
    stats.PageSize_ = static_cast<uint32_t>(pageSize);

    allocateNewPage();
}

PoolAllocator::~PoolAllocator() {
    std::fputs("Destroying pool allocator\n", stderr);
    while (pageList) {
        GenericObject* next = pageList->Next;
        ::operator delete(pageList, std::align_val_t(kAlignment));
        pageList = next;
    }
}

void PoolAllocator::pushFree(char* block) {
    GenericObject* object = reinterpret_cast<GenericObject*>(block);
    object->Next = freeList;
    freeList = object;
}

void PoolAllocator::allocateNewPage() {
    if (maxPages != 0 && stats.PagesInUse_ >= maxPages)
        throw OAException(OAException::E_NO_PAGES,
                          "allocate_new_page: The maximum number of pages has been allocated.");

    char* page;
    try {
        page = static_cast<char*>(::operator new(pageSize, std::align_val_t(kAlignment)));
    } catch (const std::bad_alloc& e) {
        throw OAException(OAException::E_NO_MEMORY, std::string("Call to new failed: ") + e.what());
    }

    GenericObject* link = reinterpret_cast<GenericObject*>(page);
    link->Next = pageList;
    pageList = link;

    // Pushing in order leaves the last block of the newest page at the head.
    char* block = page + distanceToFirstBlock;
    for (uint32_t k = 0; k < objectsPerPage; ++k, block += totalBlockSize)
        pushFree(block);
    ++stats.PagesInUse_;
}

uint32_t PoolAllocator::FreeEmptyPages() {
    uint32_t released = 0;
    GenericObject** pageLink = &pageList;
    while (*pageLink) {
        char* page = reinterpret_cast<char*>(*pageLink);
        auto onPage = [page, this](const GenericObject* object) {
            const char* address = reinterpret_cast<const char*>(object);
            return address > page && address <= page + pageSize;
        };

        uint32_t freeOnPage = 0;
        for (GenericObject* object = freeList; object; object = object->Next)
            if (onPage(object))
                ++freeOnPage;

        if (freeOnPage < objectsPerPage) {
            pageLink = &(*pageLink)->Next;
            continue;
        }

        GenericObject** freeLink = &freeList;
        while (*freeLink) {
            if (onPage(*freeLink))
                *freeLink = (*freeLink)->Next;
            else
                freeLink = &(*freeLink)->Next;
        }
        *pageLink = (*pageLink)->Next;
        ::operator delete(page, std::align_val_t(kAlignment));
        --stats.PagesInUse_;
        ++released;
    }
    return released;
}
