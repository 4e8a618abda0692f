#pragma once

// The interpreter starts once per process and finds the game's modules in
// "../scripts", relative to the working folder; the suites that run it each
// lay out a game folder of their own and work from its bin/. What the
// interpreter has imported stays in sys.modules across working folders: a
// module imported by one suite would still be the one another suite gets,
// with the other folder's code and whatever its tests left in it. So a suite
// forgets the modules of its scripts folder as it enters and as it leaves
// (the standard library in python.zip is the same archive for every suite
// and stays).

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace scriptfolder {

// Drops from sys.modules every module loaded from "../scripts" of the
// working folder, and the import system's memory of the folders it searched.
inline void forgetScriptModules() {
    PyRun_SimpleString(
        "def _kivraForgetScripts():\n"
        "    import importlib, os, sys\n"
        "    scripts = os.path.abspath('../scripts') + os.sep\n"
        "    def fromScripts(module):\n"
        "        places = [getattr(module, '__file__', None)] + list(getattr(module, '__path__', None) or [])\n"
        "        return any(isinstance(p, str) and os.path.abspath(p).startswith(scripts) for p in places)\n"
        "    for name in [n for n, m in list(sys.modules.items()) if fromScripts(m)]:\n"
        "        del sys.modules[name]\n"
        "    sys.path_importer_cache.clear()\n"
        "    importlib.invalidate_caches()\n"
        "_kivraForgetScripts()\n"
        "del _kivraForgetScripts\n");
}

}  // namespace scriptfolder
