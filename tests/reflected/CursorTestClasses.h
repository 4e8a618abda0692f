#pragma once

// A screen-space picture for the cursor component's tests: the renderer's
// component base with nothing drawn.

#include "reflection/EnableReflector.h"
#include "render/GraphicsComponent2.h"

class TestPicture : public GraphicsComponent2 {
    ENABLE_REFLECTOR_AND_DC(TestPicture)
public:
    TestPicture() = default;
};
