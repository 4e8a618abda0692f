/*
 * Implements a level: a registry that maps each component key to a manager class and its per-frame
 * updaters, managers created lazily from that registry, named timers, map lookup and map loading
 * through Python, and the per-frame pass. The constructor fills the registry from the static
 * tables below. getManager later builds a manager from its registration and inserts its updaters
 * into managerUpdaters. doFrame merges the system updaters with the managerUpdaters of this level
 * and of each sub-coordinator into one priority-ordered pass. frameRunning and the EngineActivity
 * flags refuse a frame or a level load started while another is under way.
 */
#include "core/level/Coordinator.h"

#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/level/AbstractManager.h"
#include "core/level/MapRootEntity.h"
#include "core/level/PersistentStateComponent.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/object/EngineActivity.h"
#include "core/object/FrameInProgressScope.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/system/UpdaterIterator.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"

#include "core/base/Assertions.h"

#include <algorithm>
#include <cmath>

AllocationCategory coordinatorAllocationCategory;

namespace {

// Linear search for the first pair whose key equals `key`; answers map.end() when there is none.
template <class Map>
auto findKey(Map& map, const String& key) {
    return std::find_if(map.begin(), map.end(), [&](const auto& pair) { return pair.first == key; });
}

// One row of the registry table: the component key, the manager class name resolved through
// Reflection at construction, and the priority and runOnStop of its single "doFrame" updater.
struct ManagerRegistration {
    const char* key;
    const char* managerClass;
    int priority;
    bool runOnStop;
};

// The managers of a level, in the order they are registered. Registration
// order only matters for the registry itself; what runs first is decided by
// the priorities (and, among equals, by the order the managers were created).
constexpr const char* nullManagedKeys[] = {
    "editorProperties", "grid",          "interactCounter", "light",   "persist",
    "postOffice",       "scriptedEvent", "transform",       "trigger", "viewer",
};

// Each row becomes one addManagerClass call with a "doFrame" updater. A name that does not resolve
// to a manager class is refused there with a logged error, and that key is then not registered at
// all.
constexpr ManagerRegistration kManagedKeys[] = {
    {"cursor", "SimpleManager", 120, true},
    {"tvlogo", "SimpleManager", 120, true},
    {"editor", "SimpleManager", 150, false},
    {"player", "SimpleManager", 200, false},
    {"interpolator", "SimpleManager", 400, false},
    {"director", "SimpleManager", 500, false},
    {"sound", "SoundManager", 1000, true},
    {"behaviors", "SimpleManager", 2500, false},
    {"dummy", "SimpleManager", 2750, false},
    {"physics", "PhysicsManager", 3000, false},
    {"boundingVolume", "BoundingVolumeManager", 3001, true},
    {"partitioning", "PartitioningManager", 3002, false},
    {"parentFollower", "SimpleManager", 3005, true},
    {"screenSpaceHelper", "SimpleManager", 3004, true},
    {"form", "SimpleManager", 4000, true},
    {"console", "SimpleManager", 5000, true},
    {"scriptedSequence", "SimpleManager", 6750, false},
    {"path", "PathManager", 7000, false},
    {"steering", "SimpleManager", 8000, false},
    {"heightMap", "SimpleManager", 8250, false},
    {"flocking", "SimpleManager", 8500, false},
    {"flowInfluence", "SimpleManager", 8750, false},
    {"flowMovement", "SimpleManager", 8900, false},
    {"mapData", "SimpleManager", 9000, false},
    {"objectGroup", "ObjectGroupManager", 9800, false},
    {"hud", "SimpleManager", 9850, false},
    {"menu", "SimpleManager", 9900, true},
    {"button", "SimpleManager", 10000, true},
    {"tutorial", "SimpleManager", 11000, false},
    {"debugDrawCollector", "SimpleManager", 9999999, true},
};

// The renderer's manager draws each frame in two halves: the world passes of
// every level of the chain (the level, then its sub-coordinators) come before
// the screen passes of any of them, so a sub-level's world never covers the
// texts and pictures on an upper level's screen.
struct UpdaterRegistration {
    const char* method;
    int priority;
    bool runOnStop;
};
// 10000000 and 10000001 lie above every priority in kManagedKeys (the highest is 9999999). Because
// the pass is merged across the whole chain, every level's doWorldFrame runs before any level's
// doScreenFrame.
constexpr UpdaterRegistration kGraphicsUpdaters[] = {
    {"doWorldFrame", 10000000, true},
    {"doScreenFrame", 10000001, true},
};

// Murders an object built for a purpose it cannot serve (a registered
// "manager" class that built something else), so nothing keeps it.
void discard(const Handle<Object>& h) {
    // Only an object that resolves and is not already dying is murdered, so an invalid handle or a
    // second call does nothing.
    if (Object* obj = h.lookup().get())
        if (!obj->isDying())
            obj->murder();
}

}  // namespace

// ---- registry records ----------------------------------------------------------

Coordinator::ManagerUpdateDesc::ManagerUpdateDesc(String method_name_, int priority_, bool runOnStop_)
    : method_name(method_name_), priority(priority_), runOnStop(runOnStop_) {}

Coordinator::ManagerDesc::ManagerDesc(String key_, ReflectorPtr type_, UpdaterList updaters_)
    : key(key_), type(type_), updaters(std::move(updaters_)) {}

// ---- construction --------------------------------------------------------------

Coordinator::Coordinator() : lastFrameTime(0), loopState(LOOP_RUN) {
    // Null managers are registered first, then the table rows, then graphics2. Since a repeated
    // key keeps its first registration, an earlier table takes precedence over a later one for the
    // same key.
    for (const char* key : nullManagedKeys)
        addNullManager(String::fromStaticCString(key));
    for (const ManagerRegistration& r : kManagedKeys)
        addManagerClass(String::fromStaticCString(r.key),
                        Reflection().getType(String::fromStaticCString(r.managerClass)), r.priority, r.runOnStop);
    // graphics2 is the one key with two updaters, so it goes through the list overload.
    ManagerDesc::UpdaterList graphics;
    for (const UpdaterRegistration& u : kGraphicsUpdaters)
        graphics.emplace_back(String::fromStaticCString(u.method), u.priority, u.runOnStop);
    addManagerClass("graphics2"_s, Reflection().getType("GraphicsManager2"_s), std::move(graphics));
}

// The managers and timers are children: they die with the level through
// murder, not here.
Coordinator::~Coordinator() = default;

// ---- the manager registry ------------------------------------------------------

void Coordinator::addManagerClass(String key, ReflectorPtr type, ManagerDesc::UpdaterList updaters) {
    // A duplicate key returns here before the class is checked, so re-registering a key, even with
    // a bad class, logs nothing.
    if (findManagerClass(key))
        return;
    // The empty third argument is the return value for this void function: a failed check logs and
    // returns without registering.
    KV_CHECK_LOG(type && type->isSubclassOf(ReflectorPtr(AbstractManager::staticType)), Logger_::I_ERROR, ,
                 "Coordinator: cannot register the key \"%s\": %s is not a manager class.", key,
                 type ? type->toString() : "<no class>"_s);
    managerClasses.emplace_back(key, ManagerDesc(key, type, std::move(updaters)));
}

// This overload and the next both funnel into the list form; the next one fixes the member name to
// "doFrame".
void Coordinator::addManagerClass(String key, ReflectorPtr type, String fn, int priority, bool runOnStop) {
    ManagerDesc::UpdaterList updaters;
    updaters.emplace_back(fn, priority, runOnStop);
    addManagerClass(key, type, std::move(updaters));
}

void Coordinator::addManagerClass(String key, ReflectorPtr type, int priority, bool runOnStop) {
    addManagerClass(key, type, "doFrame"_s, priority, runOnStop);
}

// A key registered this way still gets a manager on request, but nothing of it is ever scheduled.
void Coordinator::addNullManager(String key) {
    addManagerClass(key, Reflection().getType("NullManager"_s), ManagerDesc::UpdaterList());
}

// The pointer is into the vector managerClasses, so any later registration may invalidate it.
const Coordinator::ManagerDesc* Coordinator::findManagerClass(const String& key) const {
    auto it = findKey(managerClasses, key);
    return it == managerClasses.end() ? nullptr : &it->second;
}

Handle<AbstractManager> Coordinator::findManager(const String& name) const {
    auto existing = findKey(managers, name);
    return existing == managers.end() ? Handle<AbstractManager>() : existing->second;
}

Handle<AbstractManager> Coordinator::getManager(const String& name) {
    if (Handle<AbstractManager> existing = findManager(name); existing.isValid())
        return existing;

    const ManagerDesc* registered = findManagerClass(name);
    KV_CHECK_LOG(registered, Logger_::I_ERROR, Handle<AbstractManager>(),
                 "Coordinator: no manager is registered for the key \"%s\".", name);
    // A copy: the manager's own start-up may register further keys.
    ManagerDesc desc = *registered;

    // The record may build an object of any class. The cast below yields an invalid handle unless
    // it is an AbstractManager, and discard then murders the stray object.
    Handle<Object> made = desc.type->construct_a(DefaultAllocator(), coordinatorAllocationCategory);
    Handle<AbstractManager> handle = checked_handle_cast<AbstractManager>(made);
    AbstractManager* manager = handle.lookup().get();
    if (!manager) {
        discard(made);
        KV_LOG(Logger_::I_ERROR, formatText("Coordinator: the manager class %s of the key \"%s\" built no manager.",
                                            desc.type->toString(), name));
        return Handle<AbstractManager>();
    }

    // managers gets the entry before onAddToCoordinator runs, so a nested getManager(name) from
    // that hook finds this manager instead of building a second one. For example, "sound" becomes
    // "soundManager", and its doFrame is scheduled at 1000 and also runs while stopped.
    manager->setParent(getHandle());
    manager->setName(name + "Manager"_s);
    managers.emplace_back(name, handle);
    manager->setKey(name);
    // Each updater calls its member by name through bind and is stored under the manager's name,
    // which the profiler later shows.
    for (const ManagerUpdateDesc& u : desc.updaters)
        managerUpdaters.insert(Updater(manager->getName(), manager->bind(u.method_name), u.priority, u.runOnStop));
    manager->onAddToCoordinator();
    return handle;
}

// ---- timers ----------------------------------------------------------------------

TimeKeeper* Coordinator::getTimer(const String& name) {
    // An entry whose timer has died falls through and is rebuilt.
    auto it = findKey(timers, name);
    if (it != timers.end())
        if (TimeKeeper* timer = it->second.lookup().get())
            return timer;

    Handle<Object> made = TimeKeeper::staticType->construct_a(DefaultAllocator(), coordinatorAllocationCategory);
    Handle<TimeKeeper> handle = checked_handle_cast<TimeKeeper>(made);
    TimeKeeper* timer = handle.lookup().get();
    if (!timer) {
        discard(made);
        KV_LOG(Logger_::I_ERROR, formatText("Coordinator: could not create the timer \"%s\".", name));
        return nullptr;
    }
    timer->setParent(getHandle());

    // Looked up again: the list may have changed meanwhile.
    it = findKey(timers, name);
    // A dead timer's entry is replaced in place, keeping its position in the list; a new name is
    // appended.
    if (it != timers.end())
        it->second = handle;
    else
        timers.emplace_back(name, handle);
    return timer;
}

Handle<TimeKeeper> Coordinator::getTimerHandle(const String& name) {
    TimeKeeper* timer = getTimer(name);
    return timer ? timer->getTypedHandle() : Handle<TimeKeeper>();
}

TimeKeeper* Coordinator::getMasterTimer() {
    static const String master = "master"_s;
    return getTimer(master);
}

// Calling getMasterTimer creates the "master" timer when the level has none yet.
TimeKeeper* levelMasterTimer(const Object& object) {
    Coordinator* level = object.getAncestorOfType<Coordinator>().lookup().get();
    return level ? level->getMasterTimer() : nullptr;
}

Seconds levelFrameSeconds(const Object& object) {
    const TimeKeeper* master = levelMasterTimer(object);
    return master ? master->getFrameTimeSeconds() : 0.0;
}

// lastFrameTime is in ticks; it converts to seconds only when a TimeSystem exists, and is 0
// otherwise.
float Coordinator::getLastFrameTime() {
    TimeSystem* time = getSystemDeref<TimeSystem>();
    if (!time)
        return 0.0f;
    time->checkTPS();
    return static_cast<float>(time->toSeconds(lastFrameTime));
}

// For example, a last frame of 0.02 s gives 50.
float Coordinator::getInstantFPS() {
    float frameTime = getLastFrameTime();
    return frameTime > 0.0f ? 1.0f / frameTime : 0.0f;
}

// ---- maps ------------------------------------------------------------------------

Handle<MapRootEntity> Coordinator::findMap(Vec4 worldPosition) {
    Handle<MapRootEntity> closest;
    float closestDistance = 0.0f;
    bool anyMap = false;
    // A copy: nothing below changes the children, but the list is not ours.
    const ChildList children = getChildren();
    for (const Handle<Object>& child : children) {
        // Children of other classes fail the cast and are skipped; anyMap only tells the two error
        // messages below apart.
        Handle<MapRootEntity> mapHandle = checked_handle_cast<MapRootEntity>(child);
        MapRootEntity* map = mapHandle.lookup().get();
        if (!map)
            continue;
        anyMap = true;
        TransformComponent* transform = map->getComponentAs<TransformComponent>("transform"_s).lookup().get();
        if (!transform)
            continue;  // a map without a place cannot hold a position

        // The inverse world transform takes the position into the map's own space, where the map's
        // box spans -0.5 to 0.5 on each axis. For a map whose transform only scales by 100, the
        // world point (30,0,0) maps to (0.3,0,0), so it is inside.
        Matrix4 toMap =
            transform->getTransformationMatrix(TransformComponent::INVERT | TransformComponent::INTO_WORLD_SPACE);
        Vec4 local = toMap * worldPosition;
        // The first containing map in child order wins, even when a later one is nearer.
        if (std::fabs(local.x) < 0.5f && std::fabs(local.y) < 0.5f && std::fabs(local.z) < 0.5f)
            return mapHandle;

        // The squared distance suffices, because it is only compared; w is included in the sum.
        Vec4 d = worldPosition - transform->getPosition();
        float distance = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
        if (!closest.isValid() || distance < closestDistance) {
            closest = mapHandle;
            closestDistance = distance;
        }
    }
    if (!closest.isValid()) {
        if (anyMap)
            KV_ERROR("Coordinator::findMap: no map of the level has a \"transform\" component.");
        else
            KV_ERROR("Traveled to the fires of Mount Doom to find MapRootEntity. Nobody was home.");
    }
    return closest;
}

Handle<MapRootEntity> Coordinator::loadMap(const String& mapName) {
    FunctionTimeProfiler scope("Coordinator::loadMap"_s, levelName + "."_s + mapName, true);
    // The name is checked before Python sees it, so the loader never gets a path or a separator.
    KV_CHECK_LOG(core_detail::isPlainContentName(mapName), Logger_::I_ERROR, Handle<MapRootEntity>(),
                 "Coordinator::loadMap: \"%s\" is not a map name (letters, digits and _ only).", mapName);
    Variant result = callPythonModuleFunction("loader"_s, "loadMap"_s, {Variant(getHandle()), Variant(mapName)});
    // A result that is not a handle, or a handle to something other than a MapRootEntity, leaves
    // `map` invalid.
    ErrorReturn<Handle<Object>> asHandle = result.get<Handle<Object>>();
    Handle<MapRootEntity> map;
    if (asHandle.code.succeeded())
        map = checked_handle_cast<MapRootEntity>(asHandle.value);
    if (!map.isValid())
        KV_LOG(Logger_::I_ERROR, formatText("Coordinator::loadMap: the loader gave no map for \"%s\".", mapName));

    // The recorder is found by path under the level; when there is none, nothing is replayed.
    Handle<PersistentStateComponent> persist =
        checked_handle_cast<PersistentStateComponent>(getDescendantByPath("PersistentState/persist"_s));
    if (PersistentStateComponent* recorder = persist.lookup().get())
        recorder->persistState(map);
    return map;
}

// ---- the frame -------------------------------------------------------------------

void Coordinator::setSubCoordinator(Handle<Coordinator> val) {
    // Every link is checked when it is made, so no chain can ever loop.
    for (Coordinator* c = val.lookup().get(); c; c = c->subCoordinator.lookup().get()) {
        // The walk starts at `val` and follows its chain. For example, with A→B already linked,
        // B.setSubCoordinator(A) visits A, then B, which is this level, and the link is refused.
        KV_CHECK_WARN(c != this, ,
                      "Coordinator::setSubCoordinator: %s would run inside its own frame; the link is "
                      "refused.",
                      getName());
    }
    // An invalid handle simply unlinks the sub-coordinator.
    subCoordinator = val;
}

void Coordinator::setLoopState(LoopControlState newState) {
    // A script can pass any integer as the enum, so the value is checked here; a refused value
    // leaves the current state.
    KV_CHECK_LOG(newState == LOOP_ALL_STOP || newState == LOOP_STOP || newState == LOOP_STEP || newState == LOOP_RUN,
                 Logger_::I_WARNING, , "Coordinator::setLoopState of %s: %i is no loop state; the state stays.",
                 getName(), static_cast<int32_t>(newState));
    loopState = newState;
}

void Coordinator::doFrame() {
    // A level's frame asked for from inside its own frame, a level load or a
    // cremation (a script, a level's build, a __del__) is refused.
    KV_CHECK_LOG(!frameRunning && !EngineActivity::isLevelLoadRunning() && !EngineActivity::isCremationRunning(),
                 Logger_::I_ERROR, , "Coordinator::doFrame of %s refused: %s is already running.", getName(),
                 frameRunning ? "its own frame" : EngineActivity::busyWith());
    // Updaters, scripts and handlers below hold raw pointers to the levels,
    // managers and updater sets being walked: nothing is freed until the end.
    FrameInProgressScope frame;
    // frameRunning is what the check above reads when doFrame is entered again from inside this
    // frame.
    ScopedFlag running(frameRunning);
    static const String updaterKey = "UPDATER"_s;

    // These are three parallel lists: range i runs under states[i], and it.index() below picks
    // that entry.
    CombinedUpdaterRange::IteratorList begins;
    CombinedUpdaterRange::IteratorList ends;
    std::vector<LoopControlState> states;

    // The system set comes first among the ranges, so at equal priority system updaters run before
    // any level's.
    if (SystemSystem* registry = SystemSystem::getInstance()) {
        const UpdaterSet& systemUpdaters = registry->getSystemUpdaters();
        begins.push_back(systemUpdaters.begin());
        ends.push_back(systemUpdaters.end());
        states.push_back(LOOP_RUN);
    }

    // Without a game loop or its clock the delta stays 0, so timers advance by nothing.
    TimerTicks delta = 0;
    if (GameLoopSystem* loop = GameLoop())
        if (TimeKeeper* clock = loop->getTime())
            delta = clock->getFrameTime();

    // Links are checked when they are set, but the walk still stops at the first level it has
    // already visited.
    std::vector<const Coordinator*> walked;
    for (Coordinator* c = this; c; c = c->subCoordinator.lookup().get()) {
        if (std::find(walked.begin(), walked.end(), c) != walked.end())
            break;
        walked.push_back(c);
        // An all-stop level contributes no range, advances no timer and keeps its lastFrameTime;
        // the walk still continues to its sub-coordinator.
        if (c->loopState == LOOP_ALL_STOP)
            continue;
        begins.push_back(c->managerUpdaters.begin());
        ends.push_back(c->managerUpdaters.end());
        // The state is recorded before the step turns into a stop, so a stepping level runs every
        // updater this frame and only its stop-updaters in the next.
        states.push_back(c->loopState);
        if (c->loopState == LOOP_STEP)
            c->loopState = LOOP_STOP;
        // The master timer is made before the timer loop, so it already advances in the level's
        // first frame.
        c->getMasterTimer();
        for (const auto& timer : c->timers)
            if (TimeKeeper* t = timer.second.lookup().get())
                t->newFrame(delta);
        c->lastFrameTime = delta;
    }

    // Without a TimeSystem every updater's frameTime becomes 0.
    TimeSystem* time = getSystemDeref<TimeSystem>();

    CombinedUpdaterRange range(begins, ends);
    const UpdaterIterator end = range.end();
    for (UpdaterIterator it = range.begin(); it != end; ++it) {
        const Updater& updater = *it;
        LoopControlState state = states[static_cast<size_t>(it.index())];
        // The scope is opened before the skip test, so skipped updaters are recorded too.
        FunctionTimeProfiler scope(updater.updaterName, updaterKey, false);
        // Only under LOOP_STOP are updaters filtered; LOOP_RUN and LOOP_STEP run them all.
        if (state == LOOP_STOP && !updater.runOnStop)
            continue;
        TimerTicks t0 = time ? time->now() : 0;
        SavedArguments noArguments(0);
        // A failed call (a dead receiver, say) is passed over; an exception is
        // reported with its traceback. Either way the frame goes on.
        callFromEngine(updater.fn, noArguments);
        // frameTime holds only the updater's last run, measured in TimeSystem ticks.
        TimerTicks t1 = time ? time->now() : 0;
        updater.frameTime = t1 - t0;
    }
}

// ---- loading -----------------------------------------------------------------------

namespace core_detail {

bool isPlainContentName(const String& name) {
    // An empty name is rejected, so the loader is never given one.
    if (name.empty())
        return false;
    for (char c : name) {
        // Only ASCII bytes qualify: "level_01" passes, while "../x" fails at the first '.' and any
        // non-ASCII byte fails as well.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace core_detail

Handle<Coordinator> loadLevel(const String& levelName) {
    FunctionTimeProfiler scope("loadLevel"_s, levelName, true);
    KV_CHECK_LOG(core_detail::isPlainContentName(levelName), Logger_::I_ERROR, Handle<Coordinator>(),
                 "loadLevel: \"%s\" is not a level name (letters, digits and _ only).", levelName);
    // A nested load, or a load during a cremation, is refused before anything is marked busy.
    KV_CHECK_LOG(!EngineActivity::isLevelLoadRunning() && !EngineActivity::isCremationRunning(), Logger_::I_ERROR,
                 Handle<Coordinator>(), "loadLevel(\"%s\") refused: %s is already running.", levelName,
                 EngineActivity::busyWith());
    // The level's scripts hold raw pointers into what they build: what they
    // murder and ask to be cremated goes only when the load has ended.
    FrameInProgressScope building;
    // While this flag is set, doFrame and further loadLevel calls of any level refuse to run.
    ScopedFlag loading(EngineActivity::levelLoadFlag());
    Variant result;
    // Anything the loader or the level script throws is reported and gives the invalid handle, so
    // no exception leaves loadLevel.
    try {
        result = callPythonModuleFunction("loader"_s, "loadLevel"_s, {Variant(levelName)});
    } catch (...) {
        reportCurrentException(__FILE__, __LINE__);
        return Handle<Coordinator>();
    }
    ErrorReturn<Handle<Object>> asHandle = result.get<Handle<Object>>();
    KV_CHECK_ERROR(asHandle.code.succeeded(), Handle<Coordinator>(),
                   "loadLevel: loader.loadLevel(\"%s\") did not answer a handle.", levelName);
    // A handle to something other than a Coordinator casts to invalid and fails the check below,
    // as does a level that is already dying.
    Handle<Coordinator> level = checked_handle_cast<Coordinator>(asHandle.value);
    Coordinator* c = level.lookup().get();
    KV_CHECK_LOG(c && !c->isDying(), Logger_::I_WARNING, Handle<Coordinator>(),
                 "loadLevel: loader.loadLevel(\"%s\") did not answer a live level.", levelName);
    return level;
}
