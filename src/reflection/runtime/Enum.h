#pragma once

// Names of the reflected enumerations.
//
// Every enumeration declared in the engine's headers (at file scope, in a
// namespace, or public in a class) has a specialisation of both templates,
// generated with the reflection records from the same declarations. Each holds its
// names and values as constants, so it works before the reflection database
// is bound and never reads a record. An enumeration without a specialisation
// fails to link.
//
//   enumToString(IReflectedThing::DEFINE)        "DEFINE"
//   enumToString(IReflectedThing::DEFINE, true)  "IReflectedThing::Kind::DEFINE"
//   stringToEnum<IReflectedThing::Kind>("TYPEDEF"_s)  == 1
//
// Enumerators are tried in declaration order, so a value that several share
// reads as the first one's name; names compare exactly (case, blanks).

#include "core/base/String.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The plain name of the first declared enumerator whose value equals
// `value`, or with `qualified` its qualified name (the enumeration's
// qualified name, "::", the name). "<invalid enum value>" when none has it,
// in both forms.
template <class Enum>
String enumToString(Enum value, bool qualified = false);

// The value of the first declared enumerator whose plain or qualified name
// equals `value` exactly; -1 (all bits of the enumeration's underlying type
// set) when none does.
template <class Enum>
Enum stringToEnum(String value);

// One enumerator of a generated name table.
struct EnumNameEntry {
    const char* name;
    const char* qualifiedName;
    int64_t value;
};

// One enumeration's generated name table, as a database lists them (for the
// scripts, which name enumerators rather than copy their values).
struct EnumNameTable {
    const char* qualifiedName;
    const EnumNameEntry* entries;
    size_t count;
};

namespace object_detail {

// The text answered for a value that no enumerator has.
inline constexpr const char* invalidEnumValueText = "<invalid enum value>";

// enumToString over a table.
String nameOf(const EnumNameEntry* entries, size_t count, int64_t value, bool qualified);
// stringToEnum over a table: the value, or -1.
int64_t valueOf(const EnumNameEntry* entries, size_t count, const String& text);

// Converts to whichever enumeration the function returns, through its
// underlying type, so generated code need not name the enumeration (which
// may be private to its class) in a function body.
struct EnumFromValue {
    int64_t value;

    template <class E>
    requires std::is_enum_v<E>
    operator E() const { return static_cast<E>(static_cast<std::underlying_type_t<E>>(value)); }
};

}  // namespace object_detail
