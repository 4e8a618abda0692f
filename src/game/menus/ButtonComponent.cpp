/*
 * A clickable menu button driven by mouse messages: onLoadComplete subscribes to press, release
 * and pointer-position messages, and onMurder withdraws them. Pointer movement switches it between
 * ENABLED and HOVERED, and a press while HOVERED makes it CLICKED. A release while CLICKED calls
 * the script function if the last pointer position is still over the button.
 */
#include "game/menus/ButtonComponent.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/message/MessageType.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"
#include "render/drawables/QuadComponent2.h"

ButtonComponent::ButtonComponent()
    : state(ENABLED), active(true), function(), mouseX(0.0f), mouseY(0.0f), clicked(false) {}

ButtonComponent::~ButtonComponent() = default;

void ButtonComponent::doFrame() {}

void ButtonComponent::onLoadComplete() {
    SimpleComponent::onLoadComplete();
    subscriptions.subscribe(*this, MouseDownMessage, "handleMouseMessage");
    subscriptions.subscribe(*this, MouseUpMessage, "handleMouseMessage");
    subscriptions.subscribe(*this, MousePos, "handleMousePosition");
}

void ButtonComponent::onMurder() {
    subscriptions.withdrawAll();
    SimpleComponent::onMurder();
}

// Activating always resets the state to ENABLED, so a button that is reactivated in the middle of
// a press forgets that press.
void ButtonComponent::setActive(bool act) {
    active = act;
    state = act ? ENABLED : DISABLED;
}

bool ButtonComponent::checkHovered(float x, float y) {
    QuadComponent2* quad = getSiblingAs<QuadComponent2>("graphics2"_s).lookup().get();
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    if (!quad || !transform)
        return false;
    const Vec4 position = transform->getPosition();
    const float h = static_cast<float>(quad->getHorizontalAnchorPoint());
    const float v = static_cast<float>(quad->getVerticalAnchorPoint());
    // Example: anchors (0, 0) put the centre half a unit right of and above the position, and
    // anchors (1, 1) leave it at the position; the box spans the quad's width and height around
    // that centre.
    Vec4 centre(position.x + (1.0f - h) * 0.5f, position.y + (1.0f - v) * 0.5f, 0.0f, position.w);
    Vec4 extents(quad->getWidth(), quad->getHeight(), 1.0f, 0.0f);
    Vec4 point(x, y, 0.0f, 1.0f);
    return BoundingVolume::boxToPoint(point, extents, centre);
}

void ButtonComponent::handleMousePosition(const ReflectorPtr&, bool, float x, float y) {
    mouseX = x;
    mouseY = y;
    // The state is held while CLICKED, so dragging off the button does not cancel the press before
    // the release.
    if (active && state != CLICKED)
        state = checkHovered(x, y) ? HOVERED : ENABLED;
}

void ButtonComponent::handleMouseMessage(const ReflectorPtr& messageType, unsigned, float, float) {
    if (!active)
        return;
    // Press and release are told apart by which message-type object arrived, since both come to
    // this one handler.
    if (messageType.get() == &MouseDownMessage && state == HOVERED) {
        state = CLICKED;
    } else if (messageType.get() == &MouseUpMessage && state == CLICKED) {
        state = ENABLED;
        // The last pointer position decides, not the release's own.
        if (checkHovered(mouseX, mouseY)) {
            // clicked is true only while the call for a click runs; callFunction runs the same
            // function with it false.
            clicked = true;
            runFunction();
            clicked = false;
        }
    }
}

void ButtonComponent::setVisible(bool vis) {
    Object* entity = getParent().lookup().get();
    if (GraphicsComponent2* picture = getSiblingAs<GraphicsComponent2>("graphics2"_s).lookup().get())
        picture->setVisible(vis);
    if (entity) {
        Object* label = entity->getDescendantByPath("Text/graphics2"_s).lookup().get();
        if (GraphicsComponent2* text = dynamic_cast<GraphicsComponent2*>(label))
            text->setVisible(vis);
    }
    // Visibility also sets active, so a hidden button ignores the mouse and a shown one starts
    // ENABLED.
    setActive(vis);
}

void ButtonComponent::callFunction() {
    runFunction();
}

void ButtonComponent::runFunction() {
    KV_CHECK_LOG(function, Logger_::I_DEBUG, , "%s: no function to call.", toString());
    // The script gets one argument, the button's own handle; a failed call is logged only at debug
    // level.
    SavedArguments args(1);
    args[0] = Variant(getHandle());
    ErrorReturn<Variant> result = callFromEngine(function, args);
    if (!result.code.succeeded())
        KV_LOG(Logger_::I_DEBUG, result.code.toString());
}
