#include "core/level/PersistentStateComponent.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/level/MapRootEntity.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/IReflectedThing.h"

namespace {

// Object::addToPersistentState* lands here, with the level's recorder.
void recordFromObject(Object& component, const Handle<Object>& caller, const String& funcName,
                      const SavedArguments& args) {
    if (auto* recorder = dynamic_cast<PersistentStateComponent*>(&component))
        recorder->addFunction(caller, funcName, args);
}

}  // namespace

PersistentStateComponent::PersistentStateComponent() {
    // Objects record through the level's recorder, so one must exist before
    // anything can be recorded: installing here is early enough.
    setPersistentCallRecorder(&recordFromObject);
}

PersistentStateComponent::~PersistentStateComponent() = default;

void PersistentStateComponent::addFunction(Handle<Object> obj, const String& funcName, const SavedArguments& args) {
    Object* target = obj.lookup().get();
    if (!target)
        return;
    String path = target->getName();
    ReflectorPtr mapRoot(MapRootEntity::staticType);
    for (Object* p = target->getParent().lookup().get(); p; p = p->getParent().lookup().get()) {
        ReflectorPtr type = p->getType();
        if (type && type->isSubclassOf(mapRoot))
            break;
        path = p->getName() + "/"_s + path;
    }
    insertRecord(path, funcName, args);
}

void PersistentStateComponent::addFunctionNoArgs(const String& path, const String& funcName) {
    insertRecord(path, funcName, SavedArguments(0));
}

void PersistentStateComponent::addFunctionOneArg(const String& path, const String& funcName, const Variant& arg) {
    SavedArguments args(1);
    args[0] = arg;
    insertRecord(path, funcName, args);
}

void PersistentStateComponent::insertRecord(const String& path, const String& funcName, const SavedArguments& args) {
    KV_CHECK_LOG(!(args.getArgCount() > kMaxRecordedArgs), Logger_::I_ERROR, ,
                 "PersistentStateComponent: the call %s on %s has %u arguments; at most "
                 "%u can be replayed, so it is not recorded.",
                 funcName, path, args.getArgCount(), kMaxRecordedArgs);
    // The first record of a path stays.
    functionMap.emplace(path, StateFunction{funcName, args});
}

void PersistentStateComponent::persistState(Handle<MapRootEntity> map) {
    if (!map.lookup())
        return;
    // A replayed call that loads a map (its own, even) would replay the state
    // again, and so on without end: replays do not nest.
    static bool replaying = false;
    if (replaying) {
        MapRootEntity* root = map.lookup().get();
        KV_LOG(Logger_::I_ERROR, formatText("PersistentStateComponent: a replayed call loaded the map %s; its "
                                            "state is not replayed again inside the replay.",
                                            root->getName()));
        return;
    }
    ScopedFlag replay(replaying);
    // A copy: a replayed call may record further calls.
    const StateFunctionsMap records = functionMap;
    for (const auto& [path, record] : records) {
        KV_LOG(Logger_::I_DEBUG, formatText("ObjectName: %s, FunctionName: %s", path, record.funcName));
        // Resolved afresh for every record: a replayed call may have murdered
        // (or, through a script, even destroyed) what an earlier one found.
        MapRootEntity* root = map.lookup().get();
        Object* target = root ? root->getDescendantByPath(path).lookup().get() : nullptr;
        if (!target)
            continue;
        ReflectorPtr type = target->getType();
        ReflectorPtr member = type ? type->getMember(record.funcName) : ReflectorPtr();
        if (!member)
            continue;
        // Receiver first, then the saved arguments.
        size_t count = record.args.getArgCount();
        SavedArguments call(count + 1);
        call[0] = target->getHandle();
        for (size_t i = 0; i < count; ++i)
            call[i + 1] = record.args[i];
        callFromEngine(member, call);
    }
}
