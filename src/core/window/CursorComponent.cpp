/*
 * Keeps a drawn mouse pointer in step with the window each frame: the sibling picture is shown
 * only in absolute cursor mode, and the sibling transform follows the mouse position that the
 * input system reports.
 */
#include "core/window/CursorComponent.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/input/InputSystem.h"
#include "core/level/IShowable.h"
#include "core/level/TransformComponent.h"
#include "core/math/Vector.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"

CursorComponent::CursorComponent() : warnedMissingPicture(false), warnedMissingTransform(false) {}

CursorComponent::~CursorComponent() = default;

void CursorComponent::doFrame() {
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    InputSystem* input = getSystemDeref<InputSystem>();

    // The picture is the renderer's graphics component beside it.
    if (IShowable* picture = dynamic_cast<IShowable*>(getSibling("graphics2"_s).lookup().get())) {
        // A missing window system counts as not absolute, so the picture is hidden.
        picture->setVisible(window && window->getCursorMode() == WindowSystem2::CURSOR_ABSOLUTE);
    } else if (!warnedMissingPicture) {
        // The flag is never cleared, so a sibling that turns up later, or goes away again,
        // produces no further warning.
        warnedMissingPicture = true;
        KV_LOG(Logger_::I_WARNING, formatText("CursorComponent %s: no \"graphics2\" picture beside it; nothing "
                                              "to show.",
                                              toString()));
    }

    if (TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get()) {
        // Without an input system, the transform keeps its last position and no warning is given.
        if (input)
            transform->setPosition(Vec4(input->getMouseX(), input->getMouseY(), 0.02f, 1.0f));
    } else if (!warnedMissingTransform) {
        warnedMissingTransform = true;
        KV_LOG(Logger_::I_WARNING, formatText("CursorComponent %s: no \"transform\" beside it; the picture is "
                                              "not moved.",
                                              toString()));
    }
}
