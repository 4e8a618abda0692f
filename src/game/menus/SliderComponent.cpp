/*
 * Turns pointer x positions into a value from 0 to 1 and draws it as a fill bar. A press while
 * HOVERED switches to CLICKED and samples x; each MousePos while CLICKED samples again, and a
 * release returns to ENABLED. Every sample goes through calculatePercentage, which maps x through
 * the track's transform and calls the function. doFrame, on its own, resizes the fill from the
 * stored value every frame. setPercentage is the path for scripts and calls nothing.
 */
#include "game/menus/SliderComponent.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/message/MessageType.h"
#include "core/window/WindowCoordinate.h"
#include "render/drawables/QuadComponent2.h"

#include <algorithm>
#include <cmath>

namespace {

// Values outside the range end at the nearer bound. Both callers filter out NaN before calling
// this.
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

SliderComponent::SliderComponent() : percentage(0.0f) {}

SliderComponent::~SliderComponent() = default;

void SliderComponent::setPercentage(float percent) {
    // std::clamp would return a NaN unchanged, so NaN is refused and the old value stays.
    if (!std::isnan(percent))
        percentage = clamp01(percent);
}

void SliderComponent::calculatePercentage(float xPos) {
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get()) {
        // Example: with position.x 0.4, scale.x 0.2 and xPos 0.45, the value is 0.05/0.2 + 0.5 =
        // 0.75. With xPos 0.3 it is -0.5 + 0.5 = 0, the track's left edge; any x further left
        // clamps to 0.
        const float value = (xPos - t->getPosition().x) / t->getScale().x + 0.5f;
        // A track of no width gives 0/0 at its own position: keep the value.
        if (!std::isnan(value))
            percentage = clamp01(value);
        // The log line is written even when the value was kept.
        KV_LOG(Logger_::I_INFO, formatText("Slider Percentage: %f", percentage));
    }
    runFunction();
}

void SliderComponent::handleMousePosition(const ReflectorPtr&, bool, float x, float y) {
    switch (state) {
        // Hover follows the pointer only between ENABLED and HOVERED. A DISABLED slider ignores
        // movement.
        case ENABLED:
            if (checkHovered(x, y))
                state = HOVERED;
            break;
        case HOVERED:
            if (!checkHovered(x, y))
                state = ENABLED;
            break;
        // While dragging, the pointer need not stay over the track: the value follows x alone, and
        // y is ignored.
        case CLICKED:
            calculatePercentage(x);
            break;
        default:
            break;
    }
}

void SliderComponent::handleMouseMessage(const ReflectorPtr& messageType, unsigned, float x, float) {
    if (messageType.get() == &MouseDownMessage && state == HOVERED) {
        state = CLICKED;
        // The press samples at once, so a click without a drag still sets the value.
        calculatePercentage(x);
    } else if (messageType.get() == &MouseUpMessage && state == CLICKED) {
        state = ENABLED;
    }
}

void SliderComponent::setVisible(bool vis) {
    if (GraphicsComponent2* track = getSiblingAs<GraphicsComponent2>("graphics2"_s).lookup().get())
        track->setVisible(vis);
    // The fill lives on the child entity "ActiveSlider", reached by path from the slider's own
    // entity.
    if (Object* entity = getParent().lookup().get())
        if (auto* fill = dynamic_cast<GraphicsComponent2*>(
                entity->getDescendantByPath("ActiveSlider/graphics2"_s).lookup().get()))
            fill->setVisible(vis);
    // setActive puts the state to ENABLED or DISABLED, which drops any hover or drag in progress.
    setActive(vis);
}

void SliderComponent::doFrame() {
    Entity* entity = checked_handle_cast<Entity>(getParent()).lookup().get();
    if (!entity)
        return;
    TransformComponent* track = entity->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    auto* fill = dynamic_cast<QuadComponent2*>(entity->getDescendantByPath("ActiveSlider/graphics2"_s).lookup().get());
    auto* fillTransform =
        dynamic_cast<TransformComponent*>(entity->getDescendantByPath("ActiveSlider/transform"_s).lookup().get());
    if (!track || !fill || !fillTransform)
        return;
    // The depth is saved first and put back afterwards, since the window-coordinate update may
    // rewrite the fill's position.
    const float depth = fillTransform->getPosition().z;
    fill->updateTransformByWindowCoordinates(WindowCoordinate(), entity->getHandle(entity));
    Vec4 scale = fillTransform->getScale();
    // Example: a track scale of 0.4 by 0.05 with a value of 0.25 gives a fill of 0.1 by 0.05.
    scale.x = track->getScale().x * percentage;
    scale.y = track->getScale().y;
    fillTransform->setScale(scale);
    Vec4 position = fillTransform->getPosition();
    position.z = depth;
    fillTransform->setPosition(position);
}
