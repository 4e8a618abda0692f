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
        callPythonModuleFunction(String::fromStaticCString("serialization"),
                                 String::fromStaticCString("configureSystem"), {Variant(system)});
        return true;
    } catch (...) {
        errorText = describeCurrentException();
        return false;
    }
}

String readInitialLevelName() {
    Variant value =
        getPythonModuleAttribute(String::fromStaticCString("GameConfig"), String::fromStaticCString("initialLevel"));
    if (value.getType() != Variant::VT_STRING)
        throw std::runtime_error("GameConfig.initialLevel is not a text");
    return value.get<String>().value;
}
