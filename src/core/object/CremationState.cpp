#include "core/object/CremationState.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

#include <exception>

CremationState& CremationState::instance() {
    static CremationState* state = new CremationState();
    return *state;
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

    std::vector<Handle<Object>> dead;
    dead.swap(state.morgue());

    // Pass 1: every hook runs while every dying object still exists.
    for (const Handle<Object>& h : dead) {
        Object* obj = ObjectMap().lookup(h);
        if (!obj)
            continue;
        try {
            obj->onMurder();
        } catch (const std::exception& e) {
            KV_LOG(Logger_::I_ERROR, formatText("onMurder of handle %u threw: %s", h.getId(), e.what()));
        } catch (...) {
            KV_LOG(Logger_::I_ERROR, formatText("onMurder of handle %u threw an exception.", h.getId()));
        }
    }

    // Pass 2, in murder order: detach, destroy, free, deregister.
    for (const Handle<Object>& h : dead) {
        Object* obj = ObjectMap().lookup(h);
        if (!obj)
            continue;
        obj->setParent(Handle<Object>());
        // The block starts at the most derived object, wherever the Object
        // part sits inside it.
        void* block = dynamic_cast<void*>(obj);
        obj->~Object();
        deallocate(block);
        ObjectMap().deregisterHandle(h);
    }

    // Hand the list's storage back to the morgue when nothing was murdered
    // meanwhile, so a frame's murders do not regrow it from nothing.
    dead.clear();
    if (state.morgue().empty())
        state.morgue().swap(dead);
}
