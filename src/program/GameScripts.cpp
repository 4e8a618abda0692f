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
    Variant value = getPythonModuleAttribute("GameConfig"_s, "initialLevel"_s);
    if (value.getType() != Variant::VT_STRING)
        throw std::runtime_error("GameConfig.initialLevel is not a text");
    return value.get<String>().value;
}
