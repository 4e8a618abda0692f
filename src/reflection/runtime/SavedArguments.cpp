#include "reflection/runtime/SavedArguments.h"

#include "core/base/Assertions.h"

#include <boost/format.hpp>

void SavedArguments::reportTooMany(size_t count) {
    KV_ERROR(boost::format("A call was packed with %u arguments; at most %u fit. No callee will accept it.") % count %
             maxCallArgs);
}

Variant& SavedArguments::outOfRange(size_t index) {
    KV_ERROR(boost::format("Argument slot %u does not exist; a call has %u slots.") % index % maxCallArgs);
    // Handed out instead of memory past the slots; emptied on every use, so a
    // write to it is lost and a read sees nothing.
    static Variant scratch;
    scratch.unset();
    return scratch;
}

Variant& SavedArguments::unbuilt(size_t index) {
    if (index >= maxCallArgs)
        return outOfRange(index);
    for (; built <= index; ++built)
        new (slot(built)) Variant();
    return *slot(index);
}

const Variant& SavedArguments::unbuilt(size_t index) const {
    if (index >= maxCallArgs)
        return outOfRange(index);
    static const Variant empty;
    return empty;
}
