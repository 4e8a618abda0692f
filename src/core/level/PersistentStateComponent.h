#pragma once

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <map>

class MapRootEntity;

// The level's memory of calls made on map objects: each record is a call
// (member name and arguments) on the object at some path below a map root,
// and every record is replayed on each map the level loads, so what those
// calls changed holds again in the freshly loaded map. A trigger that has
// fired records `murder` on itself; loading its map again removes the new
// trigger at once.
//
// A level has one recorder at "PersistentState/persist" (an entity named
// "PersistentState" directly under the level, the recorder under the key
// "persist"); the level's scripts create it. A level without one records and
// replays nothing. Records live as long as the level and never reach disk.
class PersistentStateComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(PersistentStateComponent)
public:
    // Saved arguments a record may carry: the receiver takes one of the call
    // slots on replay.
    static constexpr size_t kMaxRecordedArgs = maxCallArgs - 1;

    struct StateFunction {
        String funcName;
        SavedArguments args;
    };
    // Path below the map root -> the one call recorded for it, in String
    // order (so replay runs in ascending path order).
    typedef std::map<String, StateFunction> StateFunctionsMap;

    // Records `funcName(args)` on `obj`, under obj's path below its map root
    // (the names from the map root's child down to obj, joined by "/"). An
    // object that does not resolve records nothing; a path that has a record
    // keeps it (the new call is dropped); more than kMaxRecordedArgs arguments
    // are refused with an error in the log.
    void addFunction(Handle<Object> obj, const String& funcName, const SavedArguments& args);
    // Records under the given path, with no argument / one argument (a copy).
    void addFunctionNoArgs(const String& path, const String& funcName);
    void addFunctionOneArg(const String& path, const String& funcName, const Variant& arg);

    // Replays every record, in ascending path order, on the objects found at
    // their paths below `map`: the member named by the record is called on
    // that object with the saved arguments; its result is dropped. Each
    // record is logged (debug) whether or not it applies; paths that find
    // nothing and members the object lacks are passed over. Nothing happens
    // for a map that does not resolve.
    void persistState(Handle<MapRootEntity> map);

    const StateFunctionsMap& getFunctionMap() const noexcept { return functionMap; }

private:
    PersistentStateComponent();
    ~PersistentStateComponent() override;

    void insertRecord(const String& path, const String& funcName, const SavedArguments& args);

    StateFunctionsMap functionMap;
};
