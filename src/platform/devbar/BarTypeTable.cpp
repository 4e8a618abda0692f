/*
 * Numbers, sizes and describes the enum and struct types behind bar variables. Each new name is
 * appended to a list and its type number is kFirstCustomType plus its index, so typeDef maps a
 * number back by subtraction. Redefining a name of the same kind replaces the entry in place and
 * keeps its number. typeSize and isKnownType answer for the six built-ins directly and fall back
 * to the list for custom types.
 */
#include "platform/devbar/BarTypeTable.h"

#include "platform/devbar/BarDefinitionText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Enum and struct types are numbered from here, clear of the built-in ones.
constexpr int kFirstCustomType = 100;

// Only these six built-ins are accepted for variables; any other number must be a defined custom
// type.
bool isBuiltIn(int type) {
    switch (type) {
        case TW_TYPE_BOOLCPP:
        case TW_TYPE_INT32:
        case TW_TYPE_FLOAT:
        case TW_TYPE_CDSTRING:
        case TW_TYPE_QUAT4F:
        case TW_TYPE_INT64:
            return true;
        default:
            return false;
    }
}

}  // namespace

TwType BarTypeTable::defineEnum(const std::string& name, const TwEnumVal* values, unsigned count, std::string& why) {
    // Zero values are allowed, with values then unused; enum values are stored as 32-bit integers
    // whatever the count.
    if (name.empty() || (count > 0 && !values)) {
        why = "an enum needs a name and its values";
        return TW_TYPE_UNDEF;
    }
    TypeDef def;
    def.name = name;
    def.size = sizeof(int32_t);
    for (unsigned i = 0; i < count; ++i)
        def.values.emplace_back(values[i].Value, values[i].Label ? values[i].Label : "");
    return define(std::move(def), why);
}

TwType BarTypeTable::defineStruct(const std::string& name, const TwStructMember* members, unsigned count, size_t size,
                                  std::string& why) {
    if (name.empty() || count == 0 || !members || size == 0) {
        why = "a struct needs a name, members and a size";
        return TW_TYPE_UNDEF;
    }
    TypeDef def;
    def.name = name;
    def.isStruct = true;
    def.size = size;
    for (unsigned i = 0; i < count; ++i) {
        const TwStructMember& m = members[i];
        const std::string memberName = m.Name ? m.Name : "";
        const size_t memberSize = typeSize(m.Type);
        // Members must be plain numbers that fit inside the struct, and a dot is refused since
        // setParam splits "var.member" at the last dot. Example: a float at offset 12 fits a
        // 16-byte struct; at offset 14 it runs past the end and the whole struct is refused.
        if (memberName.empty() || memberName.find('.') != std::string::npos ||
            !(m.Type == TW_TYPE_FLOAT || m.Type == TW_TYPE_INT32 || m.Type == TW_TYPE_BOOLCPP ||
              m.Type == TW_TYPE_INT64) ||
            m.Offset + memberSize > size) {
            why = "member " + std::to_string(i) + " of struct " + name + " is not a named number inside it";
            return TW_TYPE_UNDEF;
        }
        for (const Member& other : def.members)
            if (other.name == memberName) {
                why = "struct " + name + " has two members named " + memberName;
                return TW_TYPE_UNDEF;
            }
        Member member;
        member.name = memberName;
        member.type = m.Type;
        member.offset = m.Offset;
        if (m.DefString && *m.DefString) {
            BarDefinitionText::Pairs defs;
            if (!BarDefinitionText::split(m.DefString, defs, why))
                return TW_TYPE_UNDEF;
            // Only step and label are read from a member's definitions; other keys are ignored. A
            // non-numeric step reads as 0 and a negative one is raised to 0.
            for (auto& [key, value] : defs) {
                if (key == "step")
                    member.step = std::max(0.0f, std::strtof(value.c_str(), nullptr));
                else if (key == "label")
                    member.label = value;
            }
        }
        def.members.push_back(member);
    }
    return define(std::move(def), why);
}

TwType BarTypeTable::define(TypeDef def, std::string& why) {
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].name != def.name)
            continue;
        // A name cannot change kind: an enum stays an enum and a struct a struct.
        if (types[i].isStruct != def.isStruct) {
            why = "the type " + def.name + (types[i].isStruct ? " is a struct" : " is an enum");
            return TW_TYPE_UNDEF;
        }
        // Redefined: the same number, so the variables of this type show the
        // new definition from now on.
        types[i] = std::move(def);
        return static_cast<TwType>(kFirstCustomType + static_cast<int>(i));
    }
    types.push_back(std::move(def));
    return static_cast<TwType>(kFirstCustomType + static_cast<int>(types.size() - 1));
}

const BarTypeTable::TypeDef* BarTypeTable::typeDef(TwType type) const {
    // Example: type 102 gives index 2, the third defined type; built-in numbers fall below 0 here
    // and return null.
    const int index = static_cast<int>(type) - kFirstCustomType;
    if (index < 0 || index >= static_cast<int>(types.size()))
        return nullptr;
    return &types[index];
}

TwType BarTypeTable::findType(const std::string& name) const {
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].name == name)
            return static_cast<TwType>(kFirstCustomType + static_cast<int>(i));
    return TW_TYPE_UNDEF;
}

size_t BarTypeTable::typeSize(TwType type) const {
    switch (type) {
        case TW_TYPE_BOOLCPP:
            return sizeof(bool);
        case TW_TYPE_INT32:
            return sizeof(int32_t);
        case TW_TYPE_INT64:
            return sizeof(int64_t);
        case TW_TYPE_FLOAT:
            return sizeof(float);
        case TW_TYPE_QUAT4F:
            return 4 * sizeof(float);
        case TW_TYPE_CDSTRING:
            return sizeof(char*);
        default:
            break;
    }
    const TypeDef* def = typeDef(type);
    // Unknown types have size 0, which callers take as "cannot be read".
    return def ? def->size : 0;
}

bool BarTypeTable::isKnownType(TwType type) const {
    return isBuiltIn(type) || typeDef(type) != nullptr;
}
