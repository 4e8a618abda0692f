#pragma once

#include "core/base/String.h"
#include "reflection/runtime/IReflectionProvider.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>

// The type registry's source of names that the reflection records do not
// hold: attributes of the script module "Kivra". initPython appends it behind
// the records' provider.
//
// A name the module lacks, or a module that cannot be imported, answers null
// like every other provider (a debug line in the log, once per name); an
// error raised while importing the module is logged with its traceback. No
// Python error leaves getType, so engine lookups by name never throw.
//
// Found things are kept per name and handed out again while the module's
// attribute is still the same object, so repeated lookups allocate nothing
// and share one reflected thing.
class PythonReflectionProvider : public IReflectionProvider {
public:
    PythonReflectionProvider() = default;
    ~PythonReflectionProvider() override = default;

    ReflectorPtr getType(const String& classname) const override;

    // Drops the kept things (and with them their Python objects).
    void clear();

private:
    mutable boost::unordered_map<String, ReflectorPtr> found;
    mutable boost::unordered_set<String> reportedMissing;
};
