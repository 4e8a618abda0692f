/*
 * Answers the reflection queries of one static record from its fields and its bound links. Lookups
 * and subclass tests are linear scans of those links: members for names, allBases for ancestry.
 * Calls and construction go through the invokers the binding wrote. Properties are derived lazily
 * from get/set member functions into two mutable caches: a hash from property name to an index in
 * a vector. getPropertyList and getProperty both fill those caches first. Before binding, the link
 * fields are null, so member, property and subclass queries find nothing.
 */
#include "reflection/database/DoxyElement.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "reflection/database/AutoReflector.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Exact, case-sensitive comparison of a record's static text with a String,
// without building a String for the record's side.
bool textEquals(const char* text, const String& s) {
    // The n == 0 test skips memcmp when both texts are empty. "getName" against "getname" fails,
    // because case counts.
    size_t n = std::strlen(text);
    return n == s.size() && (n == 0 || std::memcmp(text, s.begin(), n) == 0);
}

}  // namespace

DoxyElement::DoxyElement(const char* id_, const char* name_, const char* qualifiedName_, Kind kind_,
                         const char* briefDescription_, const char* inBodyDescription_, const char* includeFile_,
                         const char* argsstring_, const DoxyRef* members_, size_t memberCount_, const DoxyRef* bases_,
                         size_t baseCount_, const DoxyRef* allBases_, size_t allBaseCount_, const char* locationstr_,
                         constructor_invoker_type constructor_invoker_, function_invoker_type function_invoker_,
                         uint64_t enumValue_, size_t paramCount_)
    : id(id_),
      name(name_),
      qualifiedName(qualifiedName_),
      kind(kind_),
      briefDescription(briefDescription_),
      inBodyDescription(inBodyDescription_),
      includeFile(includeFile_),
      argsstring(argsstring_),
      members(members_),
      memberCount(memberCount_),
      bases(bases_),
      baseCount(baseCount_),
      allBases(allBases_),
      allBaseCount(allBaseCount_),
      locationstr(locationstr_),
      constructor_invoker(constructor_invoker_),
      function_invoker(function_invoker_),
      enumValue(enumValue_),
      paramCount(paramCount_),
      properties(11),
      propertyListCache() {
    // do_call runs function_invoker and nothing else when it is set.
    plainInvoker = &function_invoker;
    // Starting with 11 buckets and a load factor of 1, up to 11 properties fit before a rehash.
    properties.max_load_factor(1.0f);
}

DoxyElement::~DoxyElement() = default;

String DoxyElement::toString() const {
    // The text is assembled in a std::string, then copied, because the result cannot point into a
    // temporary.
    std::string text = getKindName(kind);
    text += ' ';
    text += name;
    return String::copyFrom(text);
}

String DoxyElement::getName() const {
    // Record texts live for the whole run, so the static-text form is used.
    return String::fromStaticCString(name);
}

String DoxyElement::getQualifiedName() const {
    return String::fromStaticCString(qualifiedName);
}

IReflectionProvider* DoxyElement::getReflectionProvider() const {
    return &AutoReflector::getAutoReflector();
}

String DoxyElement::getDefinitionLocation() const {
    return String::fromStaticCString(locationstr);
}

ReflectorPtr DoxyElement::getMember(const String& memberName) const {
    // Before binding, and for any record without members, nothing is found.
    if (!members)
        return ReflectorPtr();
    // The own members precede the inherited ones, so a redeclared member is found before the
    // base's.
    for (size_t i = 0; i < memberCount; ++i) {
        const DoxyElement* member = members[i].obj;
        // Variables are never found by name (they cannot be called).
        if (member->kind != VARIABLE && textEquals(member->name, memberName))
            return ReflectorPtr(member);
    }
    return ReflectorPtr();
}

IReflectedThing::MemberList DoxyElement::getMemberList() const {
    // Built from the static list on every call: the caller owns its copy
    // either way, and the record keeps no references to other records.
    MemberList list;
    if (members) {
        list.reserve(memberCount);
        for (size_t i = 0; i < memberCount; ++i)
            list.push_back(ReflectorPtr(members[i].obj));
    }
    return list;
}

void DoxyElement::collectProperties() const {
    // A non-empty cache means the work is done. An empty one is rebuilt, which also covers records
    // with no properties.
    if (!propertyListCache.empty() || !members)
        return;
    for (size_t i = 0; i < memberCount; ++i) {
        const DoxyElement* member = members[i].obj;
        if (member->kind != FUNCTION)
            continue;
        size_t length = std::strlen(member->name);
        // A bare "get" or "set" has no property name left after the prefix.
        if (length <= 3)
            continue;
        // "getHealth" with paramCount 1 gives property "health" a getter, and "setHealth" with
        // paramCount 2 gives it a setter. A static "getFoo()" has paramCount 0, so it is skipped.
        bool isGet = std::strncmp(member->name, "get", 3) == 0;
        bool isSet = !isGet && std::strncmp(member->name, "set", 3) == 0;
        // A getter takes only the receiver, a setter the receiver and a value.
        if (isGet ? member->paramCount != 1 : !isSet || member->paramCount != 2)
            continue;
        // A member whose signature yielded no invoker is left out, so every property role can be
        // called.
        if (!member->isCallable())
            continue;
        std::string propertyName(member->name + 3, length - 3);
        // Only the first character is lowered: "getHP" gives "hP".
        propertyName[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(propertyName[0])));
        // The reference is used before the next push_back can reallocate the vector.
        PropertyEntry& entry = ensurePropertyDescCreated(String::copyFrom(propertyName));
        // A later member of the same role replaces an earlier one.
        if (isGet)
            entry.getter = member;
        else
            entry.setter = member;
    }
}

DoxyElement::PropertyEntry& DoxyElement::ensurePropertyDescCreated(const String& propertyName) const {
    // The vector keeps first-seen order for getPropertyList, while the hash makes getProperty
    // lookups direct.
    PropertyMap::const_iterator it = properties.find(propertyName);
    if (it != properties.end())
        return propertyListCache[it->second];
    size_t index = propertyListCache.size();
    // The index is the vector's size before push_back, so it names the entry pushed next.
    properties.emplace(propertyName, index);
    propertyListCache.push_back(PropertyEntry{propertyName, nullptr, nullptr});
    return propertyListCache.back();
}

PropertyDesc DoxyElement::describe(const PropertyEntry& entry) {
    // A property with only one role carries a null pointer for the other.
    return PropertyDesc(entry.name, ReflectorPtr(entry.getter), ReflectorPtr(entry.setter));
}

IReflectedThing::PropertyList DoxyElement::getPropertyList() const {
    collectProperties();
    PropertyList list;
    list.reserve(propertyListCache.size());
    for (const PropertyEntry& entry : propertyListCache)
        list.push_back(describe(entry));
    return list;
}

ErrorReturn<PropertyDesc> DoxyElement::getProperty(const String& propertyName) const {
    collectProperties();
    PropertyMap::const_iterator it = properties.find(propertyName);
    // An unknown name answers an empty description with NO_SUCH_PROPERTY.
    if (it == properties.end())
        return ErrorReturn<PropertyDesc>(PropertyDesc(), ErrorCode::NO_SUCH_PROPERTY);
    return ErrorReturn<PropertyDesc>(describe(propertyListCache[it->second]), ErrorCode::SUCCESS);
}

ErrorReturn<Variant> DoxyElement::do_call(SavedArguments& args) const {
    if (function_invoker)
        return function_invoker(args);
    return ErrorReturn<Variant>(ErrorCode(ErrorCode::NOT_CALLABLE));
}

Handle<Object> DoxyElement::construct_a(IAllocator& allocator, AllocationCategory& category) const {
    // Without a factory this logs and answers the invalid handle before the call.
    KV_CHECK_LOG(constructor_invoker, Logger_::I_WARNING, Handle<Object>(),
                 "Cannot construct %s: it has no factory (not a constructible class)", toString());
    return constructor_invoker(allocator, category);
}

bool DoxyElement::isSubclassOf(const ReflectorPtr& possibleSuperclass) const {
    const IReflectedThing* other = possibleSuperclass.get();
    if (!other)
        return false;
    // A class counts as its own subclass.
    if (other == this)
        return true;
    if (!allBases)
        return false;
    // allBases already lists every ancestor, so one flat scan suffices, with no recursion into
    // bases.
    for (size_t i = 0; i < allBaseCount; ++i)
        if (static_cast<const IReflectedThing*>(allBases[i].obj) == other)
            return true;
    return false;
}
