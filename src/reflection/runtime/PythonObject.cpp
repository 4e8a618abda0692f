#include "reflection/runtime/PythonObject.h"

namespace detail {
PythonHooks thePythonHooks;
}

void installPythonHooks(const PythonHooks& hooks) {
    detail::thePythonHooks = hooks;
}
