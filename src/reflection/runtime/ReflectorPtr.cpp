/*
 * Implements the intrusive counting of ReflectorPtr: each non-null pointer holds one acquireRef,
 * given back by releaseRef when it is overwritten, reset or destroyed.
 */
#include "reflection/runtime/ReflectorPtr.h"

#include "reflection/runtime/IReflectedThing.h"

ReflectorPtr::ReflectorPtr(const IReflectedThing* p) noexcept : irt(p) {
    if (irt)
        irt->acquireRef();
}

ReflectorPtr::ReflectorPtr(const ReflectorPtr& rhs) noexcept : irt(rhs.irt) {
    if (irt)
        irt->acquireRef();
}

ReflectorPtr& ReflectorPtr::operator=(const ReflectorPtr& rhs) noexcept {
    const IReflectedThing* old = irt;
    // Acquiring before the release keeps the thing alive when rhs refers to the same thing as
    // this.
    if (rhs.irt)
        rhs.irt->acquireRef();
    irt = rhs.irt;
    if (old)
        old->releaseRef();
    return *this;
}

ReflectorPtr& ReflectorPtr::operator=(ReflectorPtr&& rhs) noexcept {
    if (this != &rhs) {
        const IReflectedThing* old = irt;
        irt = rhs.irt;
        rhs.irt = nullptr;
        if (old)
            old->releaseRef();
    }
    return *this;
}

ReflectorPtr::~ReflectorPtr() {
    if (irt)
        irt->releaseRef();
}

void ReflectorPtr::reset() noexcept {
    const IReflectedThing* old = irt;
    // The field is cleared first, so this pointer is already null if the release frees the thing.
    irt = nullptr;
    if (old)
        old->releaseRef();
}
