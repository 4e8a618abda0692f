#pragma once

#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

// The level's manager of the key "path": takes path requests from the path
// components, runs one grid search at a time spread over several frames, and
// delivers each path to the component that asked. Its own doFrame replaces
// the per-component update (path components have no per-frame work). Does
// not run while the level is stopped.
class PathManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(PathManager)
public:
    // The request queue and the search; nothing yet.
    void doFrame() override;

protected:
    PathManager();
    ~PathManager() override;
};
