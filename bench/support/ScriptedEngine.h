#pragma once

// The engine started as the game starts it, for benchmarks of levels that
// the game's own scripts build: from the source tree's bin/ (its
// "../scripts" and "../python.zip"), headless, the interpreter up, every new
// system configured by the real "serialization" module. Held as the first
// member of a benchmark's world, it outlives the levels that the world
// murders in its destructor, and then cremates them, shuts the systems down
// and goes back to the folder it came from.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "support/SourceTree.h"

#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "program/GameScripts.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/python/PythonIntegration.h"

#include <cstdlib>
#include <filesystem>

class ScriptedEngine {
public:
    ScriptedEngine() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("KIVRA_HEADLESS", "1", 0);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(gameTreeRoot()) / "bin");
        AutoReflector::initAutoReflector();
        if (!isPythonInitialized())
            initPython();
        PySys_SetObject("dont_write_bytecode", Py_True);
        // Another benchmark of this process may have imported from a folder
        // of its own under the same relative names.
        PyRun_SimpleString("import importlib, sys\nsys.path_importer_cache.clear()\nimportlib.invalidate_caches()\n");
        setPythonHooksConnected(true);
        previousConfigurator = SystemSystem::setSystemConfigurator(&configureSystemThroughScripts);
        SystemSystem::bootstrap();
    }
    ~ScriptedEngine() {
        cremateDeadObjects();
        SystemSystem::shutdown();
        SystemSystem::setSystemConfigurator(previousConfigurator);
        PyErr_Clear();
        std::filesystem::current_path(previousFolder);
    }
    ScriptedEngine(const ScriptedEngine&) = delete;
    ScriptedEngine& operator=(const ScriptedEngine&) = delete;

private:
    std::filesystem::path previousFolder;
    SystemSystem::SystemConfigurator previousConfigurator = nullptr;
};
