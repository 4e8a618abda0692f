#pragma once

#include "core/base/String.h"
#include "reflection/runtime/PythonObject.h"

#include "reflection/runtime/Variant.h"

#include <functional>
#include <vector>

// Calls fn with each item of a Python sequence, in order, each converted to
// text. Python errors are raised, not caught: a null object or one without
// a length raises TypeError, as does an item that is not a str (after fn has
// run for the items before it); the error leaves as the binding's error
// exception with the Python error pending, so a reflected member that calls
// this hands it back to the calling script. Without a running interpreter
// nothing is called.
void forEachStringItem(const PythonObject& sequence, const std::function<void(const String&)>& fn);

// Calls fn with each item of a Python sequence, in order, converted to a
// Variant the way a script's argument is (a float narrowed to single
// precision, a "Handle_" a handle, a callable held as the Python object).
// Errors as for forEachStringItem: a null object or one without a length
// raises TypeError, a failing item access or conversion raises its own
// error, after fn has run for the items before it.
// fn answers false for an item it cannot take: a TypeError naming the item
// is raised then.
void forEachItem(const PythonObject& sequence, const std::function<bool(const Variant&)>& fn);

// A new Python list holding the values, in order, each converted as a
// member's result is. A value that does not convert raises its Python
// error. Without a running interpreter: the null object.
PythonObject makePythonList(const std::vector<Variant>& values);

// Calls fn with each item of a Python sequence, in order, read as a double
// at full precision (a float, an int or anything with __float__). Errors as
// for forEachStringItem; an item that is not a number raises TypeError.
void forEachNumberItem(const PythonObject& sequence, const std::function<void(double)>& fn);

// owner.<attribute>.add(item): records a name in a set that a Python object
// keeps (a pattern's "_editedProps"). Nothing for a null owner or None. A
// missing attribute or a failing add raises its Python error as above.
void addToAttributeSet(const PythonObject& owner, const char* attribute, const String& item);
