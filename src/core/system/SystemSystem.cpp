/*
 * Keeps the one registry of engine systems. bootstrap builds the registry through its own class
 * record and lists it first. getSystem looks a class up and, when it is absent, constructSystem
 * builds it, obtains its dependencies recursively, passes it to the configurator callback, starts
 * it and gathers its updaters. A system is recorded in systems (class record and handle, for
 * lookup) and initializationOrder only once all of these steps succeed, and shutdown walks that
 * order backwards. File-scope flags guard against shutting down during the main loop or building
 * during a shutdown, and a set of classes under construction catches dependency cycles.
 */
#include "core/system/SystemSystem.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/memory/Allocators.h"
#include "core/object/EngineActivity.h"
#include "core/object/FrameInProgressScope.h"
#include "core/object/ObjectMap.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"

#include <utility>

// Set only by bootstrap, and cleared by shutdown or the registry's destructor; null means there is
// no registry.
SystemSystem* SystemSystem::instance = nullptr;

namespace {

// Changed only through setMainLoopRunning; shutdown refuses to run while it is true.
bool mainLoopRunning = false;
// While it is up, constructSystem refuses new systems and a repeated shutdown call returns at
// once.
bool shutdownInProgress = false;
// Optional callback run on each system built by constructSystem, before its startup; when it is
// null, configuration is skipped.
SystemSystem::SystemConfigurator systemConfigurator = nullptr;

// Used only in log text, so a null record still prints something.
String describe(const ReflectorPtr& type) {
    return type ? type->toString() : "<null class>"_s;
}

// "s:/" paths start at the registry.
Handle<Object> registryRoot() {
    // An empty handle when there is no registry, as before bootstrap or after shutdown.
    SystemSystem* registry = SystemSystem::getInstance();
    return registry ? registry->getHandle() : Handle<Object>();
}

// Takes a class out of the set of those under construction however its
// construction ends.
struct InitializingEntry {
    SystemSystem::InitializingSet& set;
    ReflectorPtr type;
    // The class is marked here, before its dependencies are requested, so a request for it during
    // that time hits the cycle check in constructSystem.
    InitializingEntry(SystemSystem::InitializingSet& s, const ReflectorPtr& t) : set(s), type(t) { set.insert(type); }
    ~InitializingEntry() { set.erase(type); }
    // A copy's destructor would unmark the class while the original is still being built.
    InitializingEntry(const InitializingEntry&) = delete;
    InitializingEntry& operator=(const InitializingEntry&) = delete;
};

}  // namespace

// ---- the registry's life ------------------------------------------------------------

SystemSystem::SystemSystem() = default;

SystemSystem::~SystemSystem() {
    // Whatever destroys the registry (shutdown, or a script that murdered it),
    // nobody may reach it afterwards.
    if (instance == this)
        instance = nullptr;
}

// Refused during any engine activity and when a registry already exists; instance is set only
// after the construction and cast succeed.
void SystemSystem::bootstrap() {
    KV_CHECK_LOG(!EngineActivity::busyWith(), Logger_::I_ERROR, ,
                 "Refusing to bootstrap the systems while %s is running.", EngineActivity::busyWith());
    KV_CHECK_LOG(!instance, Logger_::I_WARNING, , "System registry already exists; bootstrap ignored.");
    AutoReflector::initAutoReflector();

    Handle<Object> h = staticType->construct_a(DefaultAllocator(), defaultAllocationCategory);
    SystemSystem* registry = checked_handle_cast<SystemSystem>(h).lookup().get();
    if (!registry) {
        KV_LOG(Logger_::I_CRITICAL, "Could not construct the system registry.");
        // An object that was built but is not a registry is murdered so that it does not linger.
        if (Object* stray = ObjectMap().lookup(h))
            stray->murder();
        return;
    }
    instance = registry;
    registry->setName(staticType->getName());
    // The registry lists itself first, so shutdown stops it last, and getSystem for its own class
    // finds it instead of building another.
    Handle<System> self = registry->getHandle(static_cast<System*>(registry));
    registry->systems.emplace_back(ReflectorPtr(staticType), self);
    registry->initializationOrder.push_back(self);
    setSystemRegistryResolver(&registryRoot);

    KV_LOG(Logger_::I_DEBUG, "System bootstrapping complete.");
}

// Stops the systems newest first: each one is asked to shut down and then murdered, and everything
// dead is cremated before and after the loop.
void SystemSystem::shutdown() {
    KV_CHECK_LOG(instance, Logger_::I_WARNING, , "System shutdown requested, but there is no system registry.");
    if (shutdownInProgress)
        return;  // asked again by a system while it shuts down
    KV_CHECK_LOG(!mainLoopRunning && !FrameInProgressScope::isActive(), Logger_::I_ERROR, ,
                 "Refusing to shut the systems down while the main loop is running.");
    KV_CHECK_LOG(!EngineActivity::busyWith(), Logger_::I_ERROR, ,
                 "Refusing to shut the systems down while %s is running.", EngineActivity::busyWith());

    // Held for the whole teardown, so systems that call back into the registry cannot add new
    // systems.
    ScopedFlag inProgress(shutdownInProgress);

    cremateDeadObjects();

    // A copy: a system's shutdown may reach the registry, but nothing is added
    // to the list while the flag is up.
    InitializationOrderList order = instance ? instance->initializationOrder : InitializationOrderList();
    // Reverse order of startup: a dependency finished starting before the system that needs it, so
    // it stops after it. With [registry, A, B], where B depends on A, the order is B, A, registry.
    for (InitializationOrderList::reverse_iterator it = order.rbegin(); it != order.rend(); ++it) {
        System* system = it->lookup().get();
        // Systems already destroyed, for instance murdered by a script, are skipped.
        if (!system)
            continue;
        KV_LOG(Logger_::I_DEBUG, formatText("Shutting down system %s", describe(system->getType())));
        system->systemShutdown();
        // Resolved again: the shutdown may have run a cremation.
        system = it->lookup().get();
        // Only murdered here; they are destroyed in the cremation after the loop.
        if (system && !system->isDying())
            system->murder();
    }

    cremateDeadObjects();
    // Cleared whether or not that cremation destroyed the registry, so getInstance answers null
    // after shutdown.
    instance = nullptr;
}

void SystemSystem::setMainLoopRunning(bool running) noexcept {
    // The program's own start and end of its loop only: a script, a frame or
    // a level load that flips it would unlock (or lock) the teardown above.
    KV_CHECK_LOG(!EngineActivity::busyWith(), Logger_::I_ERROR, ,
                 "Refusing to change the main-loop state while %s is running.", EngineActivity::busyWith());
    mainLoopRunning = running;
}

bool SystemSystem::isMainLoopRunning() noexcept {
    return mainLoopRunning;
}

// The previous callback is returned so that the caller can put it back.
SystemSystem::SystemConfigurator SystemSystem::setSystemConfigurator(SystemConfigurator configurator) noexcept {
    SystemConfigurator previous = systemConfigurator;
    systemConfigurator = configurator;
    return previous;
}

// ---- systems ---------------------------------------------------------------------------

bool SystemSystem::isSystemClass(const ReflectorPtr& type) {
    // Accepts only a non-null record of kind CLASS that is a subclass of System.
    return type && type->getKind() == IReflectedThing::CLASS && type->isSubclassOf(ReflectorPtr(System::staticType));
}

// Linear search that matches the exact class record, so a system is not found through its base
// class. An empty handle means it is absent.
Handle<System> SystemSystem::findSystem(const ReflectorPtr& type) const noexcept {
    for (const SystemMap::value_type& entry : systems)
        if (entry.first == type)
            return entry.second;
    return Handle<System>();
}

// Builds on demand, so the first request for a class also configures and starts it.
Handle<System> SystemSystem::getSystem(const ReflectorPtr& type) {
    Handle<System> h = findSystem(type);
    return h.isValid() ? h : constructSystem(type);
}

// Order of work: checks, construction, naming and parenting under the registry, dependencies,
// configuration, startup, then recording. A failure at any step leaves no entry in the lists.
Handle<System> SystemSystem::constructSystem(const ReflectorPtr& type) {
    KV_CHECK_LOG(isSystemClass(type), Logger_::I_ERROR, Handle<System>(),
                 "Cannot construct system %s: not a system class.", describe(type));
    Handle<System> existing = findSystem(type);
    // Asking to build an existing class returns that system with a warning instead of building a
    // second one.
    KV_CHECK_LOG(!existing.isValid(), Logger_::I_WARNING, existing,
                 "System %s already exists; not constructing another.", describe(type));
    // A system is listed only at the end, so findSystem misses one that is still being built. If A
    // depends on B and B on A, building A marks A, getSystem(B) marks B, B asks for A, and this
    // check refuses.
    KV_CHECK_LOG(!currentlyInitializing.count(type), Logger_::I_ERROR, Handle<System>(),
                 "System dependency cycle: %s was requested while it is being constructed.", describe(type));
    KV_CHECK_LOG(!shutdownInProgress, Logger_::I_ERROR, Handle<System>(),
                 "Cannot construct system %s while the systems shut down.", describe(type));

    KV_LOG(Logger_::I_DEBUG, formatText("Constructing system %s.", describe(type)));

    Handle<Object> created = type->construct_a(DefaultAllocator(), defaultAllocationCategory);
    Handle<System> h = checked_handle_cast<System>(created);
    System* system = h.lookup().get();
    if (!system) {
        KV_LOG(Logger_::I_ERROR, formatText("Construction of system %s yielded no system.", describe(type)));
        if (Object* stray = ObjectMap().lookup(created))
            stray->murder();
        return Handle<System>();
    }
    system->setName(type->getName());
    system->setParent(getHandle());

    // Stays marked until this function returns, including the early returns after a lost system.
    InitializingEntry initializing(currentlyInitializing, type);

    // Dependencies, and theirs, are constructed, configured and started first.
    // Their handles are not needed here.
    for (const ReflectorPtr& dependency : system->systemDependencies())
        getSystem(dependency);

    // Every step below may run scripts, so the system is resolved again after
    // each one.
    auto lost = [&](const char* step) {
        KV_LOG(Logger_::I_ERROR, formatText("System %s was destroyed while %s.", describe(type), step));
        return Handle<System>();
    };
    system = h.lookup().get();
    if (!system)
        return lost("its dependencies were constructed");

    ReflectorPtr ownType = system->getType();
    KV_LOG(Logger_::I_DEBUG, formatText("Configuring system %s.", describe(ownType)));
    // Copied into a local, so the callback may install another configurator without affecting this
    // call.
    if (SystemConfigurator configure = systemConfigurator) {
        String errorText;
        if (!configure(unchecked_handle_cast<Object>(h), errorText)) {
            // A failed configuration is reported as fatal, together with the callback's error
            // text.
            KV_FATAL(formatText("Error while configuring system %s:\n\n%s", describe(ownType), errorText));
        }
    }
    system = h.lookup().get();
    if (!system)
        return lost("it was configured");

    KV_LOG(Logger_::I_DEBUG, formatText("Starting system %s.", describe(ownType)));
    system->systemStartup();
    system = h.lookup().get();
    if (!system)
        return lost("it started");

    updaters.insert(system->getUpdaters());
    // Recorded last, so each system appears after its dependencies, which is the order shutdown
    // relies on.
    systems.emplace_back(type, h);
    initializationOrder.push_back(h);
    return h;
}

// ---- System -------------------------------------------------------------------------

void SystemSystem::systemStartup() {}

void SystemSystem::systemShutdown() {}

System::DependencyList SystemSystem::systemDependencies() {
    return DependencyList();
}

// ---- free functions ---------------------------------------------------------------------

namespace core_detail {
void reportNoSystemRegistry(const IReflectedThing* type) {
    KV_LOG(Logger_::I_ERROR, formatText("No system registry: cannot get system %s.", describe(ReflectorPtr(type))));
}
}  // namespace core_detail

// Logs the problem and returns an empty handle when there is no registry, as after shutdown.
Handle<System> getSystem(const ReflectorPtr& type) {
    SystemSystem* registry = SystemSystem::getInstance();
    if (!registry) {
        core_detail::reportNoSystemRegistry(type.get());
        return Handle<System>();
    }
    return registry->getSystem(type);
}

// An unknown name is logged and yields an empty handle; a known class that is not a system is
// refused later by constructSystem.
Handle<System> getSystem(String type) {
    ReflectorPtr record = Reflection().getType(type);
    KV_CHECK_LOG(record, Logger_::I_ERROR, Handle<System>(), "Cannot get system \"%s\": no class of that name.", type);
    return getSystem(record);
}

// Takes the name by value and moves it on to the String overload.
Handle<System> getSystemN(String type) {
    return getSystem(std::move(type));
}
