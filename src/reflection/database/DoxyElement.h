#pragma once

// ===========================================================================
// The reflection database: how a record table is laid out
// ===========================================================================
//
// The database is plain static data, written as C++ by the record generator
// (or, for a few classes, by hand). One table consists of:
//
// 1. The record array, in database order (for each class: its members'
//    records, each enumeration's enumerators just before the enumeration,
//    then the class's own record; then namespaces, headers, the directory).
//    One line per record; the five link fields (members, bases, allBases,
//    both invokers) are passed null here and filled at binding:
//
//      DoxyElement records[] = {
//          //          id                 name       qualifiedName    kind
//          DoxyElement("class_object_1a5f", "getName", "Object::getName", IReflectedThing::FUNCTION,
//          //  brief  inBody  includeFile argsstring
//              "",    "",     "(null)",   "() const ",
//          //  members memberCount bases baseCount allBases allBaseCount
//              nullptr, 0,         nullptr, 0,     nullptr, 0,
//          //  locationstr                  factory  invoker  enumValue paramCount
//              "src/core/Object.h(120)",    nullptr, nullptr, 0,        1),
//          ...
//      };
//
//    Texts are static; an absent text is "(null)" or "", never null. A count
//    is non-zero exactly when the matching list exists. paramCount counts a
//    non-static member's receiver.
//
// 2. The lists: static DoxyRef arrays, one line per entry, pointing into the
//    record array (constant initialisers, no code runs):
//
//      const DoxyRef members_Object[] = {
//          // obj          refText    prot                     isStatic isConst isExplicit isInline isMutable virt
//          {&records[12], "getName", IReflectedThing::PUBLIC, 0,       1,      0,         0,       0,        IReflectedThing::NON_VIRTUAL},
//          ...
//      };
//      const DoxyRef bases_Object[] = {...};     // direct bases, declaration order
//      const DoxyRef allBases_Object[] = {...};  // every ancestor (see the walk in the docs)
//
// 3. The link table: one line per record that has lists or invokers. It is
//    the body of a specialisation of ARInvokers2::links<Tag> (Tag: any type
//    unique to the table), because only members of ARInvokers2, which every
//    reflected class befriends, may name private members. Invokers are
//    deduced from member pointers; an overloaded name is picked with a
//    static_cast to the exact signature; a signature whose types have no
//    Variant conversion yields a null invoker at compile time:
//
//      template <>
//      AutoReflector::LinkTable ARInvokers2::links<struct CoreTableTag>() {
//          static const AutoReflector::DoxyLink table[] = {
//              // record     members          bases         allBases         factory / invoker
//              {&records[30], members_Object, bases_Object, allBases_Object,
//               ARInvokers::constructor_invoker_factory<Object>(), ARInvokers::class_invoker_factory<Object>()},
//              {&records[12], nullptr, nullptr, nullptr, nullptr,
//               ARInvokers::invoker_or_null<&Object::getName>()},
//              {&records[13], nullptr, nullptr, nullptr, nullptr,
//               ARInvokers::invoker_or_null<static_cast<Handle<Object> (Object::*)(const String&) const>(
//                   &Object::getAncestorOfType)>()},
//              ...
//          };
//          return {table, sizeof(table) / sizeof(table[0])};
//      }
//
//    Optional compile-time checks per line: static_assert(
//    ARInvokers::param_count<&X::m>() == paramCount) catches a signature
//    misread from the documentation.
//
// 4. The staticType of every reflected class, and the binding data:
//
//      const IReflectedThing* const Object::staticType = &records[30];
//
//    The engine's generated database (cmake/reflection/generate_reflection.py,
//    run by the build from the headers) spreads its records over several
//    arrays, one per generated translation unit, and describes itself with
//    an AutoReflector::Database: its link tables and a table of pointers to
//    every record in database order. initAutoReflector binds it (and any
//    database a test program adds) once; a hand-written table calls
//    AutoReflector::bindLinks and AutoReflector::registerRecords itself.
//
//    Binding twice writes the same links and registers nothing new.
//
// Notes for the generator:
//  - A class's member list holds its own members, then the inherited ones; an
//    inherited member is left out when the class redeclares it with the same
//    name and parameter text. Compare the parameter texts without a trailing
//    "override" or "final", or overrides stay listed twice and the base's
//    entry, coming later, wins property derivation.
//  - A table's translation unit must include the header of every class that
//    a Handle<X> parameter names: the argument's class check needs X complete.
//  - Nothing in a table may use a record before initAutoReflector has run.
// ===========================================================================

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/PropertyDesc.h"

#include <boost/unordered_map.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

class DoxyElement;

// One entry of a member, base or all-base list. Only `obj` is read by the
// record operations; the rest documents the declaration.
struct DoxyRef {
    const DoxyElement* obj;  // the member's (or base's) record; never null
    const char* refText;     // the name as written (a base with its template arguments)
    IReflectedThing::ProtectionMode prot;
    uint8_t isStatic;
    uint8_t isConst;
    uint8_t isExplicit;
    uint8_t isInline;
    uint8_t isMutable;
    IReflectedThing::VirtualMode virt;  // of a member function, or of an inheritance in a base list
};

// One record of the reflection database (a class, function, variable,
// enumeration, enumerator, typedef or macro, friend declaration, header,
// namespace or the source directory). Records are static: they live for the
// whole run, are never copied, and their reference counting does nothing.
class DoxyElement : public IReflectedThing {
public:
    typedef ARInvokers::constructor_invoker_type constructor_invoker_type;
    typedef ARInvokers::function_invoker_type function_invoker_type;

    DoxyElement(const char* id_, const char* name_, const char* qualifiedName_, Kind kind_,
                const char* briefDescription_, const char* inBodyDescription_, const char* includeFile_,
                const char* argsstring_, const DoxyRef* members_, size_t memberCount_, const DoxyRef* bases_,
                size_t baseCount_, const DoxyRef* allBases_, size_t allBaseCount_, const char* locationstr_,
                constructor_invoker_type constructor_invoker_, function_invoker_type function_invoker_,
                uint64_t enumValue_, size_t paramCount_);
    ~DoxyElement() override;

    DoxyElement(const DoxyElement&) = delete;
    DoxyElement& operator=(const DoxyElement&) = delete;

    // ---- IReflectedThing ---------------------------------------------------

    // The first name of the kind, a blank, the name ("FUNCTION getName").
    String toString() const override;
    String getName() const override;
    String getQualifiedName() const override;
    Kind getKind() const override { return kind; }
    // The records' provider, for every record.
    IReflectionProvider* getReflectionProvider() const override;
    ReflectorPtr getEnclosingScope() const override { return ReflectorPtr(); }
    String getDefinitionLocation() const override;
    // The first member of that name (exact, case-sensitive) that is not a
    // variable; overloads resolve to the first in the list.
    ReflectorPtr getMember(const String& name) const override;
    // Every member, variables included, in list order (a copy).
    MemberList getMemberList() const override;
    PropertyList getPropertyList() const override;
    ErrorReturn<PropertyDesc> getProperty(const String& name) const override;
    uint64_t getEnumValue() const override { return enumValue; }
    ReflectorPtr getOverriddenThing() const override { return ReflectorPtr(); }
    size_t getArgCount() const override { return paramCount; }
    TypeDescription getReturnType() const override { return nullptr; }
    TypeDescription getArgType(size_t) const override { return nullptr; }
    // The invoker's answer, or NOT_CALLABLE with an empty value.
    ErrorReturn<Variant> do_call(SavedArguments& args) const override;
    // The factory's new object. A record without a factory answers the
    // invalid handle and logs a warning.
    Handle<Object> construct_a(IAllocator& allocator, AllocationCategory& category) const override;
    // Identity with this record, or membership in allBases.
    bool isSubclassOf(const ReflectorPtr& possibleSuperclass) const override;

    // ---- fields (fixed when the program is built, except the five links,
    // which the binding writes once) ------------------------------------------

    const char* id;
    const char* name;
    const char* qualifiedName;
    Kind kind;
    const char* briefDescription;
    const char* inBodyDescription;
    const char* includeFile;
    const char* argsstring;
    const DoxyRef* members;
    size_t memberCount;
    const DoxyRef* bases;
    size_t baseCount;
    const DoxyRef* allBases;
    size_t allBaseCount;
    const char* locationstr;
    constructor_invoker_type constructor_invoker;
    function_invoker_type function_invoker;
    uint64_t enumValue;
    size_t paramCount;

private:
    typedef boost::unordered_map<String, size_t> PropertyMap;

    // One derived property. The caches hold plain pointers to other records,
    // never ReflectorPtrs: records are static objects in arrays of several
    // translation units, destroyed at exit in an order nobody controls, and a
    // record must not call into another, possibly destroyed, one from its
    // destructor.
    struct PropertyEntry {
        String name;
        const DoxyElement* getter;
        const DoxyElement* setter;
    };
    typedef std::vector<PropertyEntry> PropertyEntryList;

    // Callable through do_call or constructible through construct_a.
    bool isCallable() const { return function_invoker != nullptr || constructor_invoker != nullptr; }
    // Derives the properties from the member list, once (a record that finds
    // none looks again on every property operation).
    void collectProperties() const;
    PropertyEntry& ensurePropertyDescCreated(const String& propertyName) const;
    static PropertyDesc describe(const PropertyEntry& entry);

    mutable PropertyMap properties;
    mutable PropertyEntryList propertyListCache;
};
