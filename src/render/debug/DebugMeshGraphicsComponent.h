#pragma once

#include "reflection/runtime/EnableReflector.h"
#include "render/scene/GraphicsComponent2.h"

// A debug drawer for meshes, named so that scripts and reflection know the
// class; it draws nothing and nothing creates it.
class DebugMeshGraphicsComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR(DebugMeshGraphicsComponent)

protected:
    DebugMeshGraphicsComponent();
    ~DebugMeshGraphicsComponent() override;
};
