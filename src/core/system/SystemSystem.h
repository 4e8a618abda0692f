#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "core/system/UpdaterSet.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <set>
#include <utility>
#include <vector>

class IReflectedThing;

// The system registry, itself a system: creates every other system on its
// first request (dependencies first), has a script configure each new system
// before it starts, remembers the order in which they started, gathers the
// updaters they contribute, and at exit shuts them down in reverse order.
//
// The one registry is made by bootstrap() and destroyed by shutdown().
class SystemSystem : public System {
    ENABLE_REFLECTOR_AND_DC(SystemSystem)
public:
    // Created systems in order of insertion: (class record, system).
    typedef std::vector<std::pair<ReflectorPtr, Handle<System>>> SystemMap;
    typedef std::vector<Handle<System>> InitializationOrderList;
    typedef std::set<ReflectorPtr> InitializingSet;

    // The configuration step of every new system (the registry excepted): the
    // script layer installs one that calls "configureSystem" of the Python
    // module "serialization" with the system's handle. Answers true on
    // success; on failure it answers false and puts the error's text (the
    // traceback) in `errorText`, which the registry reports as a critical
    // assertion. Without one installed, configuration does nothing and
    // succeeds.
    typedef bool (*SystemConfigurator)(const Handle<Object>& system, String& errorText);

    // ---- the registry's life -------------------------------------------------

    // Binds the reflection records, then creates the registry and logs
    // "System bootstrapping complete.". While a registry exists it only warns.
    static void bootstrap();
    // Cremates the dead, then shuts every live system down in the reverse of
    // the order in which they started (each: "Shutting down system %s",
    // systemShutdown, murder), the registry last, cremates again and forgets
    // the registry. Refused (error in the log) while the main loop runs or a
    // frame is in progress: frame code up the stack still holds the systems.
    static void shutdown();
    // The registry, or null before bootstrap and after shutdown.
    static SystemSystem* getInstance() noexcept { return instance; }

    // The main loop marks the time it runs, so that a script cannot shut the
    // systems down under it. Clear it before the program's own shutdown.
    static void setMainLoopRunning(bool running) noexcept;
    static bool isMainLoopRunning() noexcept;

    // Installs the configuration step (null: nothing to do); answers the one
    // it replaces.
    static SystemConfigurator setSystemConfigurator(SystemConfigurator configurator) noexcept;

    // ---- systems ---------------------------------------------------------------

    // The system of that class, constructed on its first request. The invalid
    // handle (with an error in the log) for a null record, a class that is not
    // a constructible system, a class whose construction is under way (a
    // dependency cycle, or a system asking for itself while it starts) and
    // while the registry shuts down.
    Handle<System> getSystem(const ReflectorPtr& type);
    // Constructs, configures and starts a system of that class; the checks of
    // getSystem apply. A class that already has its system gets that one (with
    // a warning): there is never a second system of a class.
    Handle<System> constructSystem(const ReflectorPtr& type);

    // Every system's updaters together; the level coordinator walks them each
    // frame. The set only grows (as systems start).
    const UpdaterSet& getSystemUpdaters() const noexcept { return updaters; }
    // Every system in the order in which it finished starting (the registry
    // first).
    const InitializationOrderList& getInitializationOrder() const noexcept { return initializationOrder; }
    const SystemMap& getSystems() const noexcept { return systems; }

    // ---- System --------------------------------------------------------------

    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;

private:
    SystemSystem();
    ~SystemSystem() override;

    // True for a class record of a system class (System or derived from it).
    static bool isSystemClass(const ReflectorPtr& type);
    Handle<System> findSystem(const ReflectorPtr& type) const noexcept;

    InitializingSet currentlyInitializing;
    SystemMap systems;
    InitializationOrderList initializationOrder;
    UpdaterSet updaters;

    static SystemSystem* instance;
};

// ---- lookups through the registry --------------------------------------------
// All of them answer the invalid handle (with an error in the log) when no
// registry exists.

// The class record of that qualified name, then as below; an unknown name is
// an error in the log and gives the invalid handle. Declared first: scripts
// that look "getSystem" up by name get this form.
Handle<System> getSystem(String type);
Handle<System> getSystem(const ReflectorPtr& type);
Handle<System> getSystemN(String type);

namespace core_detail {
// The slow path of getSystem<T>() when there is no registry: logs the error.
void reportNoSystemRegistry(const IReflectedThing* type);
}  // namespace core_detail

// The system of class T as Handle<T>, created on first request.
template <class T>
Handle<T> getSystem() {
    SystemSystem* registry = SystemSystem::getInstance();
    if (!registry) {
        core_detail::reportNoSystemRegistry(T::staticType);
        return Handle<T>();
    }
    // The registry keys each system by its own class record, and only ever
    // builds an object of exactly that class under it.
    return unchecked_handle_cast<T>(registry->getSystem(ReflectorPtr(T::staticType)));
}

// The system of class T, or null when there is none or its object no longer
// exists.
template <class T>
T* getSystemDeref() {
    return getSystem<T>().lookup().get();
}
