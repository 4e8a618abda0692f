#pragma once

#include "core/base/String.h"

// One of the HUD's screen quads, whose picture the player's body changes (the
// battery and flashlight indicators); the renderer's quad implements it.
class IHudPicture {
public:
    // Requests the texture of that name at once.
    virtual void setTexture(const String& textureName) = 0;

protected:
    ~IHudPicture() = default;
};
