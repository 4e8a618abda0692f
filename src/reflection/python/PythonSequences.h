#pragma once

#include "core/base/String.h"
#include "reflection/runtime/PythonObject.h"

#include <functional>

// Calls fn with each item of a Python sequence, in order, each converted to
// text. Python errors are raised, not caught: a null object or one without
// a length raises TypeError, as does an item that is not a str (after fn has
// run for the items before it); the error leaves as the binding's error
// exception with the Python error pending, so a reflected member that calls
// this hands it back to the calling script. Without a running interpreter
// nothing is called.
void forEachStringItem(const PythonObject& sequence, const std::function<void(const String&)>& fn);
