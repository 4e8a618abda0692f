#include "core/level/SimpleManager.h"

#include "core/level/SimpleComponent.h"

#include <algorithm>

SimpleManager::SimpleManager() = default;

SimpleManager::~SimpleManager() = default;

namespace {
struct EntryIdLess {
    template <class E>
    bool operator()(const E& e, uint32_t id) const noexcept {
        return e.id < id;
    }
    template <class E>
    bool operator()(uint32_t id, const E& e) const noexcept {
        return id < e.id;
    }
};
}  // namespace

void SimpleManager::doFrame() {
    // A component's doFrame may add or remove components of this manager;
    // after each call the pass goes on with the smallest id above the one it
    // called, as the set then stands (see Pass).
    if (passes.empty() && deadInOrder > 0)
        compactOrder();
    Pass pass;
    passes.push_back(&pass);
    struct Done {
        std::vector<Pass*>& passes;
        ~Done() { passes.pop_back(); }
    } done{passes};

    // The objects a few places ahead are fetched into the cache while the
    // current one runs: with many components they lie far apart.
    constexpr size_t kAhead = 8;
    const ObjectMap_& table = ObjectMap();
    while (pass.next < order.size()) {
        const Entry entry = order[pass.next];
        ++pass.next;
        if (pass.next + kAhead < order.size())
            __builtin_prefetch(table.lookupId(order[pass.next + kAhead].id));
        if (!entry.live)
            continue;
        if (SimpleComponent* c = object_detail::objectAs<SimpleComponent>(table.lookupId(entry.id)))
            c->doFrame();
        if (pass.inserted) {
            pass.next = static_cast<size_t>(std::upper_bound(order.begin(), order.end(), entry.id, EntryIdLess()) -
                                            order.begin());
            pass.inserted = false;
        }
    }
}

void SimpleManager::compactOrder() {
    order.erase(std::remove_if(order.begin(), order.end(), [](const Entry& e) { return !e.live; }), order.end());
    deadInOrder = 0;
}

void SimpleManager::insertComponent(const Handle<SimpleComponent>& component) {
    if (!components.insert(component).second)
        return;
    uint32_t id = component.getId();
    if (order.empty() || order.back().id < id) {
        order.push_back(Entry{id, true});
    } else {
        auto at = std::lower_bound(order.begin(), order.end(), id, EntryIdLess());
        if (at != order.end() && at->id == id) {
            at->live = true;  // erased earlier and not compacted away yet
            --deadInOrder;
        } else {
            order.insert(at, Entry{id, true});
        }
    }
    for (Pass* pass : passes)
        pass->inserted = true;
}

void SimpleManager::eraseComponent(const Handle<SimpleComponent>& component) {
    auto found = components.find(component);
    if (found == components.end())
        return;
    components.erase(found);
    auto at = std::lower_bound(order.begin(), order.end(), component.getId(), EntryIdLess());
    if (at != order.end() && at->id == component.getId() && at->live) {
        at->live = false;
        ++deadInOrder;
    }
    if (passes.empty() && deadInOrder * 2 > order.size())
        compactOrder();
}
