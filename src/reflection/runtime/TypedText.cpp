/*
 * Reads text typed at the console as a bool, a 64-bit integer or a double Variant, and logs a
 * warning for text it cannot read. readValue tries "true" and "false" in any case first. It then
 * drops one leading plus before a digit or point, then asks for an integer and last a double. Each
 * parse must use up the whole text without a range error, or it falls through to the next one.
 */
#include "reflection/runtime/TypedText.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace {

// Only ASCII capitals in `text` are lowered, so `word` must be given in lower case: "TRUE" matches
// "true".
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// True when from_chars read the whole of [first, last) without a range error.
template <class T>
bool readWhole(const char* first, const char* last, T& out) {
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(first, last, out, std::chars_format::general);
    else
        r = std::from_chars(first, last, out, 10);
    // A read that stops early ("5kg", "1 ") fails on ptr, and a range error fails on ec.
    return r.ec == std::errc() && r.ptr == last;
}

}  // namespace

ErrorReturn<Variant> TypedText::readValue(const String& text) {
    std::string_view view = text.view();
    if (equalsIgnoringCase(view, "true"))
        return ErrorReturn<Variant>(Variant(true), ErrorCode::SUCCESS);
    if (equalsIgnoringCase(view, "false"))
        return ErrorReturn<Variant>(Variant(false), ErrorCode::SUCCESS);
    // from_chars takes a minus but no plus: one plus before a digit or the
    // decimal point is dropped ("+-1" and "+inf" stay refused).
    if (view.size() > 1 && view[0] == '+' && ((view[1] >= '0' && view[1] <= '9') || view[1] == '.'))
        view.remove_prefix(1);
    // Only an empty original text gets here, since a lone "+" is never stripped.
    if (view.empty())
        return ErrorReturn<Variant>(ErrorCode(ErrorCode::NOT_CONVERTIBLE));
    const char* first = view.data();
    const char* last = first + view.size();
    int64_t whole = 0;
    // Integer first, so "42" becomes VT_INT64. "2.5" and "1e3" stop early here, and
    // "9223372036854775808" overflows, so each of them falls to the double read.
    if (readWhole(first, last, whole))
        return ErrorReturn<Variant>(Variant(whole), ErrorCode::SUCCESS);
    double number = 0.0;
    if (readWhole(first, last, number))
        return ErrorReturn<Variant>(Variant(number), ErrorCode::SUCCESS);
    return ErrorReturn<Variant>(ErrorCode(ErrorCode::NOT_CONVERTIBLE));
}

void TypedText::reportUnreadable(const String& text, size_t parameter, const char* wanted) {
    KV_LOG(Logger_::I_WARNING, formatText("Cannot read \"%s\" as %s for parameter %u.", text, wanted, parameter));
}
