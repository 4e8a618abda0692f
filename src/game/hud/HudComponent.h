#pragma once

#include "core/level/IShowable.h"
#include "core/level/SimpleComponent.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

// What the sibling "graphics2" of a HUD element is.
enum HUD_Type : int32_t {
    HUD_Text = 0,
    HUD_Quad = 1,
    HUD_Unknown = 2,
};

// One element of the head-up display (component key "hud"): every frame its
// sibling "graphics2" (a text or a screen quad, as hudType says) is shown or
// hidden as `visible` says, and a quad is placed at (windowX, windowY) in
// normalised window coordinates. A text keeps the place its own transform
// gives it. The setters only store; the graphic follows at the next frame.
// A sibling of another class than hudType names is left alone.
class HudComponent : public SimpleComponent, public IShowable {
    ENABLE_REFLECTOR_AND_DC(HudComponent)
public:
    // Nothing: the settings are applied every frame.
    void onLoadComplete() override;
    void doFrame() override;

    bool getVisible() const override { return visible; }
    void setVisible(bool state) override { visible = state; }
    float getWindowX() const { return windowX; }
    void setWindowX(float x) { windowX = x; }
    float getWindowY() const { return windowY; }
    void setWindowY(float y) { windowY = y; }
    HUD_Type getHudType() const { return hudType; }
    void setHudType(HUD_Type type) { hudType = type; }

protected:
    HudComponent();
    ~HudComponent() override;

private:
    bool visible;
    HUD_Type hudType;
    float windowX;
    float windowY;
};
