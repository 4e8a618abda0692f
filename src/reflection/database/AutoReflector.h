#pragma once

#include "core/base/String.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/Enum.h"
#include "reflection/runtime/IReflectionProvider.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <boost/unordered_map.hpp>

#include <cstddef>

class DoxyElement;
class IReflectedThing;
struct DoxyRef;

// The reflection database's side of the type registry, and its binding.
namespace AutoReflector {

// The records' type provider: every class, enumeration and function record
// under its qualified name. The first record of a name wins, so of several
// overloads the first in database order is the one found.
class Provider : public IReflectionProvider {
public:
    typedef boost::unordered_map<String, ReflectorPtr> TypeMap;

    Provider();
    ~Provider() override;

    // The record of that qualified name (exact, case-sensitive), or null.
    ReflectorPtr getType(const String& classname) const override;
    // Offers one thing to the index: kept only if it is a CLASS, ENUM or
    // FUNCTION whose qualified name is not there yet.
    void registerType(IReflectedThing& t);

    size_t size() const { return types.size(); }

private:
    TypeMap types;
};

// The one records' provider; every record's getReflectionProvider answers it.
// Created on first use and never destroyed.
Provider& getAutoReflector();

// Links every record of the reflection database (the engine's generated one,
// then any other generated database linked into the program, see
// addDatabase) and registers it with the provider. SystemSystem::bootstrap
// runs it first; a database is bound once, so running it again changes
// nothing.
void initAutoReflector();

// One line of a link table: what the binding writes into one record.
struct DoxyLink {
    DoxyElement* record;
    const DoxyRef* members;                                   // null: leave the record without members
    const DoxyRef* bases;                                     // null: no bases
    const DoxyRef* allBases;                                  // null: no bases
    ARInvokers::constructor_invoker_type constructorInvoker;  // the class factory, or null
    ARInvokers::function_invoker_type functionInvoker;        // the invoker, or null
};

struct LinkTable {
    const DoxyLink* links;
    size_t count;
};

// Writes the links of one table into its records.
void bindLinks(const LinkTable& table);
// Offers `count` records, in order, to the provider.
void registerRecords(DoxyElement* records, size_t count);

// A generated reflection database: its link tables (one per generated
// translation unit), every record in database order and the name tables of
// its enumerations. The records lie in several arrays, so the order is a
// table of pointers.
struct Database {
    const char* name;
    LinkTable (*const* tables)();
    size_t tableCount;
    DoxyElement* const* records;
    size_t recordCount;
    const EnumNameTable* enums;
    size_t enumCount;
};

// The engine's database, generated from the headers below src/. The binding
// unit that every program compiles hands it over at static initialisation
// (setEngineDatabase); a program without it has an empty database.
Database& engineDatabase();
bool setEngineDatabase(Database& database);

// Adds another generated database (a test program's own reflected classes);
// initAutoReflector binds it after the engine's. Meant for static
// initialisation; adding the same database twice adds it once. Answers true.
bool addDatabase(const Database& database);

// Writes every link of `database` and offers its records, in database
// order, to `provider`. The work of initAutoReflector for one database,
// without the bind-once bookkeeping (benchmarks bind into a fresh provider).
void bindDatabase(const Database& database, Provider& provider);

}  // namespace AutoReflector

// Home of the generated link tables. Every reflected class befriends it, so a
// specialisation of links<Tag> may take the address of private members.
// See DoxyElement.h for the layout of a table.
struct ARInvokers2 {
    template <class Tag>
    static AutoReflector::LinkTable links();
};
