#pragma once

#include "core/math/Vector.h"
#include "game/menus/FormComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A window form: every frame, also while the level is stopped, the scale of
// its quad (the child entity "EntQuad" and its "transform") is set back to
// (1, 1, 1, 1). Its rectangle and colour are data for scripts; nothing reads
// them.
class FormWindowComponent : public FormComponent {
    ENABLE_REFLECTOR_AND_DC(FormWindowComponent)
public:
    void doFrame() override;

    Vec4 getStart() const { return start; }
    Vec4 getEnd() const { return end; }
    float getAlpha() const { return alpha; }
    float getRed() const { return red; }
    float getGreen() const { return green; }
    float getBlue() const { return blue; }

protected:
    FormWindowComponent();
    // Note the order of the colour arguments: red, blue, green.
    FormWindowComponent(Vec4 start_, Vec4 end_, float alpha_ = 0.0f, float red_ = 0.0f, float blue_ = 0.0f,
                        float green_ = 0.0f);
    ~FormWindowComponent() override;

private:
    Vec4 start;
    Vec4 end;
    float alpha;
    float red;
    float green;
    float blue;
};
