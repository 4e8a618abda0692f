#pragma once

// The short helpers that nearly every test uses to make a text and to reach
// an object through its handle. The support namespaces (frametest,
// leveltest, objtest, playertest) and the test files bring in these same
// functions rather than each defining its own: test files are compiled
// several to a unit, where two equal definitions of one name would collide
// or leave a call not knowing which to take.

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"

namespace testhelpers {

inline String str(const char* text) {
    return String::copyFrom(text);
}

// A text that refers to the literal it is given rather than copying it.
inline String literal(const char* text) {
    return String::fromStaticCString(text);
}

template <class T>
T* get(const Handle<T>& h) {
    return h.lookup().get();
}

template <class T>
Handle<Object> up(const Handle<T>& h) {
    return unchecked_handle_cast<Object>(h);
}

}  // namespace testhelpers
