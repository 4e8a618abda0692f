#pragma once

#include "platform/devbar/DevBar.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The value types the bars know: the built-in numbers, and the enum and
// struct types defined at run time, numbered from a base clear of the
// built-in ones. A type defined again under its name keeps its number, so
// the variables of that type show the new definition from then on.
class BarTypeTable {
public:
    struct Member {
        std::string name;
        TwType type = TW_TYPE_FLOAT;
        size_t offset = 0;
        float step = 0;
        std::string label;
    };
    struct TypeDef {
        std::string name;
        bool isStruct = false;
        std::vector<std::pair<int, std::string>> values;  // an enum's, in display order
        std::vector<Member> members;                      // a struct's
        size_t size = 0;
    };

    // TW_TYPE_UNDEF, with the reason in why, for a definition that cannot
    // stand (or that would turn an enum into a struct, or back).
    TwType defineEnum(const std::string& name, const TwEnumVal* values, unsigned count, std::string& why);
    TwType defineStruct(const std::string& name, const TwStructMember* members, unsigned count, size_t size,
                        std::string& why);
    // Null for a built-in or unknown type.
    const TypeDef* typeDef(TwType type) const;
    TwType findType(const std::string& name) const;
    // The bytes of a value of the type; 0 for an unknown type.
    size_t typeSize(TwType type) const;
    bool isKnownType(TwType type) const;
    void clear() { types.clear(); }

private:
    TwType define(TypeDef def, std::string& why);

    std::vector<TypeDef> types;  // type number = the first custom type + index
};
