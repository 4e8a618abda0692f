#pragma once

#include "core/base/String.h"
#include "core/profiler/FunctionTimeProfiler.h"

// A named marker around a heavy step of the renderer: a profiler scope under
// the key "D3DPSE" and a debug group on the graphics device, both lasting
// until the object is destroyed. Markers nest.
class D3DPerfScopedEvent {
public:
    explicit D3DPerfScopedEvent(const String& szName);
    ~D3DPerfScopedEvent();
    D3DPerfScopedEvent(const D3DPerfScopedEvent&) = delete;
    D3DPerfScopedEvent& operator=(const D3DPerfScopedEvent&) = delete;

private:
    FunctionTimeProfiler profileConnector;
    bool pushed;
};
