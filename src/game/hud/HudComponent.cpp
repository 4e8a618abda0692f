/*
 * Each frame, finds the sibling named "graphics2" as the class hudType selects and pushes the
 * stored settings onto it. HUD_Unknown, the default, touches nothing. If the lookup by name and
 * class finds nothing, that frame is skipped, and it is tried again next frame.
 */
#include "game/hud/HudComponent.h"

#include "core/level/Entity.h"
#include "core/window/WindowCoordinate.h"
#include "render/drawables/QuadComponent2.h"
#include "render/text/TextComponent2.h"

HudComponent::HudComponent() : visible(false), hudType(HUD_Unknown), windowX(0.0f), windowY(0.0f) {}

HudComponent::~HudComponent() = default;

void HudComponent::onLoadComplete() {}

void HudComponent::doFrame() {
    switch (hudType) {
        case HUD_Text:
            if (TextComponent2* text = getSiblingAs<TextComponent2>("graphics2"_s).lookup().get())
                text->setVisible(visible);
            break;
        case HUD_Quad:
            if (QuadComponent2* quad = getSiblingAs<QuadComponent2>("graphics2"_s).lookup().get()) {
                // The quad is placed before it is shown, so it never appears for a frame at its
                // old place.
                quad->updateTransformByWindowCoordinates(
                    WindowCoordinate(windowX, windowY, WCS_NORMALIZED, WCS_NORMALIZED));
                quad->setVisible(visible);
            }
            break;
        default:
            break;
    }
}
