/*
 * The slow path of the node cache resolves the handle and overwrites the slot chosen by the id's
 * low ten bits.
 */
#include "ai/bt/BTNodeResolver.h"

#include "ai/bt/BTTask.h"

BTTask* BTNodeResolver::resolveAndRemember(const Handle<BTTask>& h, const Object* obj) noexcept {
    BTTask* task = h.lookup().get();
    Entry& entry = entries[h.getId() & (kSlots - 1)];
    entry.id = h.getId();
    entry.obj = obj;
    entry.task = task;
    return task;
}
