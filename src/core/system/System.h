#pragma once

#include "core/object/Object.h"
#include "core/system/UpdaterSet.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <vector>

// An engine-wide service (the window, the graphics device, input, time, the
// game loop, ...). There is at most one system of each class; every system is
// created, configured, started and finally shut down by the system registry
// (SystemSystem), and is reached through it with getSystem<T>().
//
// A system is an ordinary engine object: built by its class record's factory,
// named after its class and a child of the registry, so "s:/Name" paths reach
// it.
class System : public Object {
    ENABLE_REFLECTOR(System)
public:
    // Class records of the systems that must exist before this one starts.
    typedef std::vector<ReflectorPtr> DependencyList;

    // Called once by the registry after the system has been configured.
    virtual void systemStartup() = 0;
    // Called once by the registry when the program shuts the systems down.
    virtual void systemShutdown() = 0;
    // Asked once, right after construction; each class listed is obtained
    // (constructed, configured and started if need be) before this system is
    // configured.
    virtual DependencyList systemDependencies() = 0;
    // The per-frame updaters this system contributes, asked once when it has
    // started. None by default.
    virtual UpdaterSet getUpdaters();

protected:
    System();
    ~System() override;
};
