#pragma once

#include "core/base/String.h"
#include "core/math/Vector.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/system/UpdaterSet.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <utility>
#include <vector>

class AbstractManager;
class MapRootEntity;
class TimeKeeper;

// Every manager and timer that a level creates is charged here, apart from
// the objects of the rest of the engine.
extern AllocationCategory coordinatorAllocationCategory;

// One loaded level: the root of the level's object tree (its managers, its
// named timers, its maps and whatever the level scripts attach to it).
//
// The coordinator owns the manager registry of the level: for every
// component key, which manager class serves it, and the per-frame updaters
// of that manager (member, priority, whether it also runs while the level is
// stopped). The manager of a key is created on its first request, named
// key + "Manager" and made a child of the level.
//
// Once per frame the game loop calls doFrame on the current level: the
// updaters of every system, of this level and of its chain of
// sub-coordinators run in one pass in ascending priority, each level's under
// its own loop state (see doFrame).
//
// Levels are built by the Python module "loader" (loadLevel below); maps are
// loaded into a level by the same module (loadMap).
class Coordinator : public Object {
    ENABLE_REFLECTOR_AND_DC(Coordinator)
public:
    // What a frame runs of this level (and its timers):
    //   LOOP_RUN       everything (the state after construction);
    //   LOOP_STEP      everything for one frame, then LOOP_STOP;
    //   LOOP_STOP      only the updaters registered to run while stopped;
    //                  the timers still advance;
    //   LOOP_ALL_STOP  none of this level's updaters, and its timers stand
    //                  still; its sub-coordinator still runs.
    // Any other value behaves as LOOP_RUN.
    enum LoopControlState : int32_t {
        LOOP_ALL_STOP = 0,
        LOOP_STOP = 1,
        LOOP_STEP = 2,
        LOOP_RUN = 3,
    };

    // One per-frame call of a manager: the member called by name, its
    // priority (lower runs earlier) and whether it runs while stopped.
    class ManagerUpdateDesc {
    public:
        ManagerUpdateDesc(String method_name, int priority, bool runOnStop = false);

        String method_name;
        int priority;
        bool runOnStop;
    };

    // The registration of one key: the manager class and its updaters.
    class ManagerDesc {
    public:
        typedef std::vector<ManagerUpdateDesc> UpdaterList;

        ManagerDesc(String key, ReflectorPtr type, UpdaterList updaters);

        String key;
        ReflectorPtr type;  // the class record of the manager class
        UpdaterList updaters;
    };

    // Insertion-ordered lists of pairs, searched linearly (a level has a few
    // dozen keys and timers). Inserting a key that is there already changes
    // nothing.
    typedef std::vector<std::pair<String, Handle<AbstractManager>>> ManagerMap;
    typedef std::vector<std::pair<String, Handle<TimeKeeper>>> TimerMap;
    typedef std::vector<std::pair<String, ManagerDesc>> ManagerClassMap;

    // ---- the manager registry -----------------------------------------------

    // Registers `key` with a manager class whose "doFrame" runs every frame
    // at `priority`. A key that is registered already keeps its first
    // registration (and an existing manager is not affected). A null class,
    // or a class that is not a manager, is refused with an error in the log
    // and registers nothing. (Declared first: scripts, which cannot choose
    // between overloads, get this form by name.)
    void addManagerClass(String key, ReflectorPtr type, int priority, bool runOnStop = false);
    // The same with one updater calling member `fn`.
    void addManagerClass(String key, ReflectorPtr type, String fn, int priority, bool runOnStop = false);
    // The same with any number of updaters (none for a manager without
    // per-frame work).
    void addManagerClass(String key, ReflectorPtr type, ManagerDesc::UpdaterList updaters);
    // Registers `key` with NullManager and no updater.
    void addNullManager(String key);

    // The manager of key `name`, created on the first request: constructed
    // from the registered class, parented to this level, named
    // name + "Manager", keyed, its updaters added to the schedule, then told
    // onAddToCoordinator. Once created, a key always answers the same handle,
    // even after that manager died (a murdered manager is not re-created).
    // A key that is not registered, or whose class cannot be constructed,
    // is an error in the log and gives the invalid handle.
    Handle<AbstractManager> getManager(const String& name);
    // The manager of key `name` when the level has made it; the invalid
    // handle otherwise. Nothing is made: for readers that must not add a
    // manager (and its updaters) to the level by looking.
    Handle<AbstractManager> findManager(const String& name) const;

    const ManagerMap& getManagers() const noexcept { return managers; }
    const ManagerClassMap& getManagerClasses() const noexcept { return managerClasses; }
    const UpdaterSet& getManagerUpdaters() const noexcept { return managerUpdaters; }

    // ---- timers ---------------------------------------------------------------

    // The timer of that name, created (as an unnamed child of the level) on
    // first use and re-created in the same place when the old one has died.
    // Every frame advances all of a running level's timers from the game-loop
    // clock; "master" always exists from the first frame on and is the frame
    // time of all per-frame work.
    TimeKeeper* getTimer(const String& name);
    Handle<TimeKeeper> getTimerHandle(const String& name);
    // getTimer("master"): the clock that per-frame work reads.
    TimeKeeper* getMasterTimer();
    const TimerMap& getTimers() const noexcept { return timers; }

    // The game-loop clock's frame time of the last frame this level took part
    // in, in seconds; 0 before its first frame.
    float getLastFrameTime();
    // 1 / getLastFrameTime(); 0 before the first frame (or for a frame of no
    // time) instead of a division by zero.
    float getInstantFPS();
    TimerTicks getLastFrameTicks() const noexcept { return lastFrameTime; }

    // ---- maps -----------------------------------------------------------------

    // The map whose box holds `worldPosition` (the first such child map), or
    // else the map whose position lies nearest. A map root without a
    // "transform" component is passed over. No map at all: an assertion and
    // the invalid handle.
    Handle<MapRootEntity> findMap(Vec4 worldPosition);

    // Asks the Python module "loader" (loadMap) to load the map `mapName`
    // into this level, then replays the level's persistent state
    // ("PersistentState/persist") on it. The map's handle, or invalid when the
    // loader gave no map. A Python error leaves this function as the Python
    // binding's exception, so a calling script sees it as its own; engine code
    // calls it through runGuarded.
    Handle<MapRootEntity> loadMap(const String& mapName);

    String getLevelName() const { return levelName; }
    void setLevelName(const String& val) { levelName = val; }

    // ---- the frame ------------------------------------------------------------

    // The coordinator whose updaters and timers run in this level's frame,
    // after this level's at equal priority. A link that would close a cycle
    // (this level, or a level whose chain leads back here) is refused with a
    // warning.
    Handle<Coordinator> getSubCoordinator() const { return subCoordinator; }
    void setSubCoordinator(Handle<Coordinator> val);

    // Takes effect at the next frame.
    // A value outside the four states is refused with a warning.
    void setLoopState(LoopControlState newState);
    LoopControlState getLoopState() const noexcept { return loopState; }

    // One frame of this level and its chain of sub-coordinators:
    //  1. the frame delta is the game-loop clock's frame time;
    //  2. walking the chain, every coordinator not in LOOP_ALL_STOP
    //     contributes its updaters under its loop state (LOOP_STEP becomes
    //     LOOP_STOP for the next frame), advances all its timers ("master"
    //     is made if missing) and records the delta as its last frame time;
    //  3. the system updaters (always as under LOOP_RUN) and the chain's
    //     updaters run in one merged pass in ascending priority: on equal
    //     priority systems first, then this level, then its sub-coordinators
    //     down the chain; within one set in insertion order. Each updater is
    //     timed into its frameTime and recorded as a profiler scope under
    //     "UPDATER", skipped ones included.
    // An updater whose call fails is passed over; an exception escaping one
    // (a Python error included) is reported with its traceback and the frame
    // goes on. Nothing is destroyed while the frame runs: a cremation asked
    // for meanwhile happens at its end.
    void doFrame();

protected:
    Coordinator();
    ~Coordinator() override;

private:
    // The registration of `key`, or null.
    const ManagerDesc* findManagerClass(const String& key) const;

    String levelName;
    ManagerMap managers;
    TimerMap timers;
    UpdaterSet managerUpdaters;
    ManagerClassMap managerClasses;
    TimerTicks lastFrameTime;
    LoopControlState loopState;
    Handle<Coordinator> subCoordinator;
    bool frameRunning = false;  // doFrame of this level is on the stack
};

// Builds the level `levelName` through the Python module "loader" (its
// function loadLevel) and answers it. A name that is not a plain name
// (letters, digits and "_"), a Python error in the loader or the level script
// (reported as an assertion with its traceback) and a result that is not a
// live Coordinator give the invalid handle. The time taken is logged.
Handle<Coordinator> loadLevel(const String& levelName);

// The "master" timer of the level `object` lives in (its nearest Coordinator
// ancestor); null outside a level.
TimeKeeper* levelMasterTimer(const Object& object);
// That timer's frame time in seconds; 0 outside a level.
Seconds levelFrameSeconds(const Object& object);

namespace core_detail {
// True for a level or map name the loader may be given: a non-empty run of
// ASCII letters, digits and "_" (no paths, no separators, no "..").
bool isPlainContentName(const String& name);
}  // namespace core_detail
