#include "core/debug/IDebugDrawCollector.h"

#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

IDebugDrawCollector::~IDebugDrawCollector() = default;

IDebugDrawCollector* IDebugDrawCollector::resolve(const Handle<DebugCollectorComponent>& dcc) {
    // The handle's class is only declared here; the object table and a cross
    // cast tell whether the object really collects lines.
    Object* obj = ObjectMap().lookupId(dcc.getId());
    return obj ? dynamic_cast<IDebugDrawCollector*>(obj) : nullptr;
}
