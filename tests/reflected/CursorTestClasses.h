#pragma once

// A screen-space picture for the cursor component's tests: the renderer's
// component base with nothing drawn.

#include "reflection/runtime/EnableReflector.h"
#include "render/scene/GraphicsComponent2.h"

class TestPicture : public GraphicsComponent2 {
    ENABLE_REFLECTOR_AND_DC(TestPicture)
public:
    TestPicture() = default;
};
