/*
 * Stores the process-wide hook table that installPythonHooks replaces by copy.
 */
#include "reflection/runtime/PythonObject.h"

namespace object_detail {
PythonHooks thePythonHooks;
}

void installPythonHooks(const PythonHooks& hooks) {
    object_detail::thePythonHooks = hooks;
}
