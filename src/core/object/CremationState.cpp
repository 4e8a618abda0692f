#include "core/object/CremationState.h"

#include "core/base/FormatText.h"
#include "core/base/Hints.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

#include <algorithm>
#include <exception>
#include <vector>

CremationState& CremationState::create() {
    if (!theState)
        theState = new CremationState();
    return *theState;
}

void CremationState::beginFrame() {
    ++frameDepth;
    ++deferralDepth;
}

void CremationState::endFrame() {
    --frameDepth;
    --deferralDepth;
    if (frameDepth == 0 && deferralDepth == 0 && requested && !running)
        cremateDeadObjects();
}

size_t getPendingCremationCount() {
    return CremationState::instance().morgue().size();
}

// The steps of a cremation, shared by the one-object case and the general
// one. A friend of Object: they take objects apart.
class Crematorium {
public:
    // Runs `obj`'s murder hook; what it throws is logged, not passed on.
    KV_ALWAYS_INLINE static void runMurderHook(Object* obj, const Handle<Object>& h) {
        try {
            obj->onMurder();
        } catch (const std::exception& e) {
            KV_LOG(Logger_::I_ERROR, formatText("onMurder of handle %u threw: %s", h.getId(), e.what()));
        } catch (...) {
            KV_LOG(Logger_::I_ERROR, formatText("onMurder of handle %u threw an exception.", h.getId()));
        }
    }

    // Detaches `obj` from its parent, destroys it, frees its block and
    // removes its id; answers the parent it had (invalid for none), whose
    // list still holds the handle.
    static Handle<Object> destroyDead(Object* obj, const Handle<Object>& h) {
        // As setParent(invalid handle) does, without the scan of the old
        // parent's list.
        Handle<Object> oldParent = obj->parent;
        if (oldParent.isValid()) {
            obj->parent = Handle<Object>();
            obj->sendHierarchyChangeNotification(obj->this_, oldParent);
        }
        // The block starts at the most derived object, wherever the Object
        // part sits inside it.
        void* block = dynamic_cast<void*>(obj);
        obj->~Object();
        deallocate(block);
        ObjectMap().deregisterHandle(h);
        return oldParent;
    }

    // Drops the children of `parent` that no longer resolve.
    static void dropCrematedChildren(Object* parent) {
        Object::ChildList& list = parent->children;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const Handle<Object>& c) { return ObjectMap().lookup(c) == nullptr; }),
                   list.end());
    }

    // Any number of objects: the morgue is taken over as it stands, so what
    // the hooks murder waits for the next cremation. Out of line, so the
    // one-object case reads the morgue's two ends with plain loads: the list
    // was just written by the murder, and the wider load that moving it
    // about invites would wait for both stores to reach the cache.
    KV_NOINLINE static void cremateMany(CremationState& state);

    // One object: the same two passes without moving the list about. What
    // its hook murders lands in the emptied morgue and waits for the next
    // cremation, as above.
    KV_ALWAYS_INLINE static void cremateOne(std::vector<Handle<Object>>& morgue);
};

namespace {
bool idLess(const Handle<Object>& a, const Handle<Object>& b) {
    return a.getId() < b.getId();
}
bool idEqual(const Handle<Object>& a, const Handle<Object>& b) {
    return a.getId() == b.getId();
}
}  // namespace

void Crematorium::cremateMany(CremationState& state) {
    std::vector<Handle<Object>> dead;
    dead.swap(state.morgue());

    // Pass 1: every hook runs while every dying object still exists.
    for (const Handle<Object>& h : dead) {
        Object* obj = ObjectMap().lookup(h);
        if (!obj)
            continue;
        runMurderHook(obj, h);
    }

    // Pass 2, in murder order: detach, destroy, free, deregister. A parent
    // that outlives this pass keeps the handles of its cremated children
    // until the end, where each such parent drops them in one pass over its
    // list: removing them one by one would cost the length of the list per
    // child, quadratic in a parent's child count.
    std::vector<Handle<Object>> parentsToCompact;
    for (const Handle<Object>& h : dead) {
        Object* obj = ObjectMap().lookup(h);
        if (!obj)
            continue;
        Handle<Object> oldParent = destroyDead(obj, h);
        if (ObjectMap().lookup(oldParent) &&
            (parentsToCompact.empty() || parentsToCompact.back().getId() != oldParent.getId()))
            parentsToCompact.push_back(oldParent);
    }
    std::sort(parentsToCompact.begin(), parentsToCompact.end(), idLess);
    parentsToCompact.erase(std::unique(parentsToCompact.begin(), parentsToCompact.end(), idEqual),
                           parentsToCompact.end());
    for (const Handle<Object>& p : parentsToCompact) {
        if (Object* parent = ObjectMap().lookup(p))  // else cremated itself later in the pass
            dropCrematedChildren(parent);
    }

    // Hand the list's storage back to the morgue when nothing was murdered
    // meanwhile, so a frame's murders do not regrow it from nothing.
    dead.clear();
    if (state.morgue().empty())
        state.morgue().swap(dead);
}

inline void Crematorium::cremateOne(std::vector<Handle<Object>>& morgue) {
    const Handle<Object> h = morgue.back();
    morgue.pop_back();
    Object* obj = ObjectMap().lookup(h);
    if (!obj)
        return;
    runMurderHook(obj, h);
    // Only a cremation removes objects from the table, and a cremation
    // started from the hook returns at once: the object is still there.
    Handle<Object> oldParent = destroyDead(obj, h);
    if (Object* parent = ObjectMap().lookup(oldParent))
        dropCrematedChildren(parent);
}

void cremateDeadObjects() {
    CremationState& state = CremationState::instance();
    if (state.isRunning())
        return;  // from a hook: what was murdered meanwhile waits for the next one
    if (state.isDeferred()) {
        state.setRequested(true);
        return;
    }
    state.setRequested(false);
    ScopedFlag running(state.runningFlag());

    std::vector<Handle<Object>>& morgue = state.morgue();
    if (morgue.size() != 1)
        Crematorium::cremateMany(state);
    else
        Crematorium::cremateOne(morgue);
}
