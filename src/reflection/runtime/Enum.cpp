/*
 * Scans a generated enumerator table in table order, backing enumToString and stringToEnum, so the
 * first matching entry wins in both directions.
 */
#include "reflection/runtime/Enum.h"

#include <cstring>

namespace object_detail {

String nameOf(const EnumNameEntry* entries, size_t count, int64_t value, bool qualified) {
    for (size_t i = 0; i < count; ++i)
        if (entries[i].value == value)
            return String::fromStaticCString(qualified ? entries[i].qualifiedName : entries[i].name);
    return String::fromStaticCString(invalidEnumValueText);
}

int64_t valueOf(const EnumNameEntry* entries, size_t count, const String& text) {
    size_t n = text.size();
    const char* bytes = text.begin();
    auto equals = [&](const char* name) {
        // Lengths are compared first, so a name that merely begins with the text is rejected;
        // memcmp then checks the bytes only when the lengths agree.
        return std::strlen(name) == n && (n == 0 || std::memcmp(name, bytes, n) == 0);
    };
    for (size_t i = 0; i < count; ++i)
        if (equals(entries[i].name) || equals(entries[i].qualifiedName))
            return entries[i].value;
    return -1;
}

}  // namespace object_detail
