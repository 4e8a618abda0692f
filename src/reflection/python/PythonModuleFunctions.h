#pragma once

// Engine code calling into the game's Python modules by name: the level
// loader ("loader"), the system configuration ("serialization") and the
// game's configuration ("GameConfig"). Values cross as Variants, converted
// like every value passed to and from scripts.
//
// Python errors are NOT caught here: a module that cannot be imported, a
// missing attribute or an error raised by the function leave these functions
// as the Python binding's error exception, with the error pending. Callers
// catch with catch (...) and describeCurrentException / reportCurrentException
// (PythonIntegration.h), or call through runGuarded; a call made from a script
// through reflection lets the error reach that script as its own.

#include "core/base/String.h"
#include "reflection/runtime/Variant.h"

#include <initializer_list>

// Imports `module` (a plain dotted name) and calls its attribute `function`
// with `args`; answers the result as a Variant (None gives VT_INVALID, a
// "Handle_" a handle). Throws std::logic_error when the interpreter is not
// running; a module name that is not a plain dotted name raises ValueError as
// above.
Variant callPythonModuleFunction(const String& module, const String& function, std::initializer_list<Variant> args);

// The attribute `attribute` of the module `module`, as a Variant; errors as
// above.
Variant getPythonModuleAttribute(const String& module, const String& attribute);

// The attribute `attribute` of the module `module`, which must be a str: any
// other value raises Python's TypeError ("expected a str, got int"), and
// errors leave as above.
String getPythonModuleText(const String& module, const String& attribute);
