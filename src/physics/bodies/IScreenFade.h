#pragma once

#include "core/math/Vector.h"

// The level's picture dissolving into a colour: the renderer's manager
// implements it. The player's body fades each level in and its death out,
// and the credits trigger whites the picture out, through it.
class IScreenFade {
public:
    // 0 is a clear picture, 1 the colour alone.
    virtual float getDissolveAmount() const = 0;
    virtual void setDissolveAmount(float amount) = 0;
    virtual void setDissolveColor(Vec4 color) = 0;

protected:
    ~IScreenFade() = default;
};
