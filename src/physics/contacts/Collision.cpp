/*
 * Allocates, frees and batch-resolves the contacts declared alongside; the base resolve does
 * nothing, so contact subclasses supply the response.
 */
#include "physics/contacts/Collision.h"

#include "core/memory/Allocators.h"

void Collision::resolve() {}

void* Collision::allocateBlock(size_t size) {
    return ballocate(DefaultAllocator(), defaultAllocationCategory, size);
}

void Collision::destroy(Collision* contact) {
    if (!contact)
        return;
    // The contact was built by placement new in a block from allocateBlock, so it is destroyed by
    // hand before its block is returned.
    contact->~Collision();
    deallocate(contact);
}

void Collision::resolveAll(std::vector<Collision*>& list) {
    std::vector<Collision*> frame;
    frame.swap(list);
    for (Collision* c : frame) {
        c->resolve();
        destroy(c);
    }
}

void Collision::destroyAll(std::vector<Collision*>& list) {
    for (Collision* c : list)
        destroy(c);
    list.clear();
}
