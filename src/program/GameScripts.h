#pragma once

// Start-up wiring between the engine and the game's Python modules: the
// configuration of every new system by "serialization" and the name of the
// first level from "GameConfig". The program's main calls these after
// initPython, before the first system other than the registry is created.

#include "core/base/String.h"
#include "core/object/Handle.h"

// Makes the system registry configure every system it creates through
// "configureSystem" of the Python module "serialization" (the system's handle
// as its one argument). A Python error there becomes the registry's
// configuration failure, which ends the game with the traceback.
void installScriptSystemConfigurator();

// The configurator itself: true on success; on a Python error (or any other
// exception) false, with the error's text (the traceback) in `errorText`.
bool configureSystemThroughScripts(const Handle<Object>& system, String& errorText);

// "initialLevel" of the Python module "GameConfig". A missing module or
// attribute, or a value that is not a str (Python's TypeError), leaves as the
// Python binding's error exception with its traceback; main reports it as a
// critical failure.
String readInitialLevelName();
