#include "program/GameScripts.h"

#include "core/system/SystemSystem.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/Variant.h"

#include <stdexcept>

void installScriptSystemConfigurator() {
    SystemSystem::setSystemConfigurator(&configureSystemThroughScripts);
}

bool configureSystemThroughScripts(const Handle<Object>& system, String& errorText) {
    try {
        callPythonModuleFunction("serialization"_s, "configureSystem"_s, {Variant(system)});
        return true;
    } catch (...) {
        errorText = describeCurrentException();
        return false;
    }
}

String readInitialLevelName() {
    // Not a str: Python's own TypeError, with its traceback, reaches the
    // caller like any other error of the script.
    return getPythonModuleText("GameConfig"_s, "initialLevel"_s);
}
