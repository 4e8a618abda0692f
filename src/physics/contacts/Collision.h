#pragma once

#include "core/object/Handle.h"

#include <new>
#include <utility>
#include <vector>

class BoundingVolume;

// A contact found by a pair test of two bounding volumes. Contacts live for
// one frame: the test that finds one allocates it (make), appends it to the
// contact list of the grid running the broad phase, and the grid resolves
// and frees it (destroy) once every pair of the frame has been tested.
class Collision {
public:
    // Both defined here: a pair test makes a contact per touching pair, and
    // the construction then folds into the code that fills it.
    Collision() = default;
    virtual ~Collision() = default;

    // Applies the contact to the two bodies. Nothing here.
    virtual void resolve();

    // The first and the second volume of the pair.
    Handle<BoundingVolume> volumes[2];

    // A contact of class T from the default allocator, charged to the default
    // allocation category; null (reported by the allocator) when no memory
    // can be had.
    template <class T, class... Args>
    static T* make(Args&&... args) {
        void* block = allocateBlock(sizeof(T));
        return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
    }
    // Destroys and frees a contact from make; null is accepted.
    static void destroy(Collision* contact);
    // Resolves the contacts of list in the order found and frees them; list
    // is empty afterwards. The list is taken first: a contact's resolution
    // may run script code that asks for another resolution.
    static void resolveAll(std::vector<Collision*>& list);
    // Frees the contacts of list unresolved; list is empty afterwards.
    static void destroyAll(std::vector<Collision*>& list);

private:
    static void* allocateBlock(size_t size);
};

// The contacts of one frame, in the order found.
typedef std::vector<Collision*> CollisionList;
