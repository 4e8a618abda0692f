/*
 * Gives every optional drawing call of the collector interface an empty body, so a receiver
 * overrides only the shapes it wants. Also turns a collector component handle into the interface
 * by looking its id up in the object table.
 */
#include "core/debug/IDebugDrawCollector.h"

#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

IDebugDrawCollector::~IDebugDrawCollector() = default;

void IDebugDrawCollector::addLine2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) {}
void IDebugDrawCollector::addLine3D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) {}
void IDebugDrawCollector::addCenteredVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) {}
void IDebugDrawCollector::addCenteredVector3D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) {}
void IDebugDrawCollector::addText2D(const String&, Vec4, float, Quaternion, Handle<TransformComponent>, uint32_t) {}
void IDebugDrawCollector::addText3D(const String&, Vec4, float, Quaternion, Handle<TransformComponent>, uint32_t) {}
void IDebugDrawCollector::addTextBillboard(const String&, Vec4, float, Handle<TransformComponent>, uint32_t) {}

IDebugDrawCollector* IDebugDrawCollector::resolve(const Handle<DebugCollectorComponent>& dcc) {
    // The handle's class is only declared here; the object table and a cross
    // cast tell whether the object really collects lines.
    Object* obj = ObjectMap().lookupId(dcc.getId());
    // dynamic_cast gives null for an object that does not derive from IDebugDrawCollector, so a
    // live handle to some other object still resolves to null.
    return obj ? dynamic_cast<IDebugDrawCollector*>(obj) : nullptr;
}
