#include "physics/contacts/Collision.h"

#include "core/memory/Allocators.h"

Collision::Collision() = default;

Collision::~Collision() = default;

void Collision::resolve() {}

void* Collision::allocateBlock(size_t size) {
    return ballocate(DefaultAllocator(), defaultAllocationCategory, size);
}

void Collision::destroy(Collision* contact) {
    if (!contact)
        return;
    contact->~Collision();
    deallocate(contact);
}
