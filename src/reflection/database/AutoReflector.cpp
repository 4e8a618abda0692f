/*
 * Keeps one index of reflection records, keyed by qualified name, and fills it from generated
 * databases. initAutoReflector binds the engine's database first, then each added one, and binds
 * each database only once. Binding a database first calls each of its link-table functions and
 * writes those links into the records, then offers every record to the provider. The shared state
 * is the provider, the added and bound lists, and the engine database pointer, all reached through
 * functions or namespace variables.
 */
#include "reflection/database/AutoReflector.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/IReflectedThing.h"

#include <algorithm>
#include <vector>

namespace AutoReflector {

Provider::Provider() = default;

Provider::~Provider() = default;

ReflectorPtr Provider::getType(const String& classname) const {
    // An empty index answers null before hashing the name.
    if (types.empty())
        return ReflectorPtr();
    TypeMap::const_iterator it = types.find(classname);
    return it == types.end() ? ReflectorPtr() : it->second;
}

void Provider::registerType(IReflectedThing& t) {
    IReflectedThing::Kind kind = t.getKind();
    // Variables, enumerators, namespaces and the other kinds are never indexed, so getType cannot
    // find them by name.
    if (kind != IReflectedThing::CLASS && kind != IReflectedThing::ENUM && kind != IReflectedThing::FUNCTION)
        return;
    // emplace keeps an existing entry: the first record of a name wins.
    types.emplace(t.getQualifiedName(), ReflectorPtr(&t));
}

Provider& getAutoReflector() {
    // Built on first use, so it exists whenever a record asks for it, even
    // from another translation unit's static initialisation; never destroyed,
    // so nothing at exit releases references to records that may already be
    // gone.
    static Provider* provider = new Provider();
    return *provider;
}

void bindLinks(const LinkTable& table) {
    // A null field in a link leaves that record field as it was. A line whose record is null is
    // skipped. Running the same table again writes the same values.
    for (size_t i = 0; i < table.count; ++i) {
        const DoxyLink& link = table.links[i];
        DoxyElement* record = link.record;
        if (!record)
            continue;
        if (link.members)
            record->members = link.members;
        if (link.bases)
            record->bases = link.bases;
        if (link.allBases)
            record->allBases = link.allBases;
        if (link.constructorInvoker)
            record->constructor_invoker = link.constructorInvoker;
        if (link.functionInvoker)
            record->function_invoker = link.functionInvoker;
    }
}

// Takes one contiguous array, unlike Database, whose records are reached through a table of
// pointers.
void registerRecords(DoxyElement* records, size_t count) {
    Provider& provider = getAutoReflector();
    for (size_t i = 0; i < count; ++i)
        provider.registerType(records[i]);
}

namespace {

// Databases added besides the engine's, in the order they were added.
std::vector<const Database*>& addedDatabases() {
    // Allocated on first call and never freed, so addDatabase works from any unit's static
    // initialisation, whatever the order.
    static std::vector<const Database*>* databases = new std::vector<const Database*>();
    return *databases;
}

// Databases bound so far.
std::vector<const Database*>& boundDatabases() {
    static std::vector<const Database*>* databases = new std::vector<const Database*>();
    return *databases;
}

void bindOnce(const Database& database) {
    std::vector<const Database*>& bound = boundDatabases();
    // Databases are told apart by address, not by name.
    if (std::find(bound.begin(), bound.end(), &database) != bound.end())
        return;
    Provider& provider = getAutoReflector();
    // The log shows how many names this database added. For example, 120 records, 20 of them
    // variables and 3 overloads whose name is already indexed, add 97 names.
    size_t namesBefore = provider.size();
    bindDatabase(database, provider);
    bound.push_back(&database);
    KV_LOG(Logger_::I_DEBUG, formatText("Reflection database \"%s\" bound: %u records, %u names.", database.name,
                                        database.recordCount, provider.size() - namesBefore));
}

}  // namespace

namespace {
// All counts are zero, so binding this database does nothing.
Database emptyDatabase{"engine", nullptr, 0, nullptr, 0, nullptr, 0};
Database* theEngineDatabase = nullptr;
}  // namespace

Database& engineDatabase() {
    return theEngineDatabase ? *theEngineDatabase : emptyDatabase;
}

// Only the address is kept, and a later call replaces it. Always answers true.
bool setEngineDatabase(Database& database) {
    theEngineDatabase = &database;
    return true;
}

bool addDatabase(const Database& database) {
    std::vector<const Database*>& added = addedDatabases();
    // Adding the same address twice keeps one entry.
    if (std::find(added.begin(), added.end(), &database) == added.end())
        added.push_back(&database);
    return true;
}

void bindDatabase(const Database& database, Provider& provider) {
    // Every table function is called and its links written before any record is offered.
    for (size_t i = 0; i < database.tableCount; ++i)
        bindLinks(database.tables[i]());
    for (size_t i = 0; i < database.recordCount; ++i)
        provider.registerType(*database.records[i]);
}

void initAutoReflector() {
    // The engine's records come first, so on a shared qualified name they win over those of added
    // databases.
    bindOnce(engineDatabase());
    for (const Database* database : addedDatabases())
        bindOnce(*database);
}

}  // namespace AutoReflector
