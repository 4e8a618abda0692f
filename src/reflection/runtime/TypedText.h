#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "reflection/runtime/Variant.h"

#include <cstddef>

// Text typed by a person, read as the value it spells.
//
// A console line reaches its command as text, one String per argument
// (SavedArguments marked with setTypedText). When such a text meets a
// number or bool parameter, the invoker reads it here as the value it
// spells and then converts that value exactly as Variant::get converts a
// value of that kind: "2.9" gives 2 to an int, "300" gives 44 to an
// unsigned char, "1" gives true to a bool and "true" gives 1 to an int.
// Text that spells nothing is refused with a line in the log.
class TypedText {
public:
    // The value `text` spells, as the Variant that carries such a value:
    //  - VT_INT64 for a whole number in the signed 64-bit range: an optional
    //    sign and decimal digits ("42", "-7", "+3");
    //  - VT_FLOAT for any other decimal number: a fraction, an exponent, a
    //    whole number beyond 64 bits, "inf" or "nan" ("2.5", "-.5", "1e3");
    //  - VT_BOOL for "true" or "false", in any case.
    // NOT_CONVERTIBLE for anything else: the empty text, blanks or other
    // characters before, inside or after the value ("1 ", "0x10", "5kg"),
    // and numbers beyond the range of a double ("1e400").
    static ErrorReturn<Variant> readValue(const String& text);

    // Logs, as a warning, that `text` given for parameter `parameter` (1 for
    // the first declared one) is not `wanted` (a phrase such as "a number").
    static void reportUnreadable(const String& text, size_t parameter, const char* wanted);
};
