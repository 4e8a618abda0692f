/*
 * Each frame, keeps a cursor picture in step with the mouse. The sibling "graphics2" picture is
 * shown only while the window is in absolute cursor mode, and the sibling "transform" is moved to
 * the mouse position. Each missing sibling is warned about once, through its own flag, and never
 * again for this component.
 */
#include "core/CursorComponent.h"

#include "core/InputSystem.h"
#include "core/Logger.h"
#include "core/SystemSystem.h"
#include "core/TransformComponent.h"
#include "core/Vector.h"
#include "core/WindowSystem2.h"
#include "render/GraphicsComponent2.h"

#include <boost/format.hpp>

CursorComponent::CursorComponent() : warnedMissingPicture(false), warnedMissingTransform(false) {}

CursorComponent::~CursorComponent() = default;

void CursorComponent::doFrame() {
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    InputSystem* input = getSystemDeref<InputSystem>();

    if (GraphicsComponent2* picture = getSiblingAs<GraphicsComponent2>(String::fromStaticCString("graphics2"))
                                          .lookup()
                                          .get()) {
        // No window system hides the picture.
        picture->setVisible(window && window->getCursorMode() == WindowSystem2::CURSOR_ABSOLUTE);
    } else if (!warnedMissingPicture) {
        warnedMissingPicture = true;
        KV_LOG(Logger_::I_WARNING, boost::format("CursorComponent %s: no \"graphics2\" picture beside it; nothing "
                                                 "to show.") %
                                       toString().toCString());
    }

    if (TransformComponent* transform =
            getSiblingAs<TransformComponent>(String::fromStaticCString("transform")).lookup().get()) {
        if (input)
            transform->setPosition(Vec4(input->getMouseX(), input->getMouseY(), 0.02f, 1.0f));
    } else if (!warnedMissingTransform) {
        warnedMissingTransform = true;
        KV_LOG(Logger_::I_WARNING, boost::format("CursorComponent %s: no \"transform\" beside it; the picture is "
                                                 "not moved.") %
                                       toString().toCString());
    }
}
