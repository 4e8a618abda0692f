#include "reflection/runtime/SavedArguments.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"

void SavedArguments::reportTooMany(size_t count) {
    KV_ERROR(formatText("A call was packed with %u arguments; at most %u fit. No callee will accept it.", count,
                        maxCallArgs));
}

Variant& SavedArguments::outOfRange(size_t index) {
    KV_ERROR(formatText("Argument slot %u does not exist; a call has %u slots.", index, maxCallArgs));
    // Handed out instead of memory past the slots; emptied on every use, so a
    // write to it is lost and a read sees nothing.
    static Variant scratch;
    scratch.unset();
    return scratch;
}

void SavedArguments::destroySlots() noexcept {
    for (size_t i = 0; i < built; ++i)
        slot(i)->~Variant();
}

void SavedArguments::formVariantsNow() const {
    // Plain form only ever holds the count's values, with no slot built.
    for (; built < argCount; ++built) {
        switch (plainType(built)) {
            case Variant::VT_INT64:
                new (slot(built)) Variant(plainInt(built));
                break;
            case Variant::VT_BOOL:
                new (slot(built)) Variant(plainBool(built));
                break;
            case Variant::VT_FLOAT:
                new (slot(built)) Variant(plainDouble(built));
                break;
            default:
                new (slot(built)) Variant(plainHandle(built));
                break;
        }
    }
    plainTypeWord = kNotPlain;
}

Variant& SavedArguments::unbuilt(size_t index) {
    formVariants();
    if (index < built)
        return *slot(index);
    if (index >= maxCallArgs)
        return outOfRange(index);
    for (; built <= index; ++built)
        new (slot(built)) Variant();
    return *slot(index);
}

const Variant& SavedArguments::unbuilt(size_t index) const {
    formVariants();
    if (index < built)
        return *slot(index);
    if (index >= maxCallArgs)
        return outOfRange(index);
    static const Variant empty;
    return empty;
}
