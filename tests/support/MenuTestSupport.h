#pragma once

// A level for menus and widgets: entities with a "transform" and a screen
// quad (not loaded, so nothing is drawn), buttons of any class on them,
// pointer and key messages sent through the global post office, and a
// function double that records its calls.

#include "support/FakeReflectedThing.h"
#include "support/LevelTestSupport.h"
#include "support/RecordingCall.h"

#include "core/level/TransformComponent.h"
#include "core/message/MessageType.h"
#include "render/drawables/QuadComponent2.h"

#include <functional>
#include <vector>

namespace menutest {

using leveltest::get;
using leveltest::str;
using leveltest::up;

// A script function: records the object it is called with.
using RecordingFunction = RecordingCall<Handle<Object>>;

class MenuTest : public leveltest::LevelTest {
protected:
    // An entity with a transform at `position` scaled `size`, and a quad
    // anchored as given.
    Handle<Entity> widget(const char* name, Vec4 position, Vec4 size, Handle<Object> parent = Handle<Object>(),
                          FlatGraphicsComponent::HorizontalAnchor h = FlatGraphicsComponent::H_LEFT,
                          FlatGraphicsComponent::VerticalAnchor v = FlatGraphicsComponent::V_BOTTOM) {
        Handle<Entity> e = make(name, parent);
        TransformComponent* t = get(add<TransformComponent>(e, "transform"));
        t->setPosition(position);
        t->setScale(size);
        QuadComponent2* q = get(add<QuadComponent2>(e, "graphics2"));
        q->setHorizontalAnchorPoint(h);
        q->setVerticalAnchorPoint(v);
        return e;
    }

    // A button of class T on `e`, loaded (subscribed), calling `fn`.
    template <class T>
    T* button(Handle<Entity> e, RecordingFunction* fn = nullptr) {
        T* b = get(add<T>(e, "button"));
        if (fn)
            b->setFunction(fn->ptr());
        b->onLoadComplete();
        return b;
    }

    // A label: the child "Text" with a quad under "graphics2".
    GraphicsComponent2* label(Handle<Entity> e) { return get(add<QuadComponent2>(make("Text", up(e)), "graphics2")); }

    QuadComponent2* quadOf(Handle<Entity> e) { return get(get(e)->getComponentAs<QuadComponent2>(str("graphics2"))); }
    TransformComponent* transformOf(Handle<Entity> e) {
        return get(get(e)->getComponentAs<TransformComponent>(str("transform")));
    }

    static void pointer(float x, float y, bool down = false) {
        MousePos.call(down, static_cast<double>(x), static_cast<double>(y));
    }
    static void press(float x, float y, int64_t mouseButton = 1) {
        MouseDownMessage.call(mouseButton, static_cast<double>(x), static_cast<double>(y));
    }
    static void release(float x, float y, int64_t mouseButton = 1) {
        MouseUpMessage.call(mouseButton, static_cast<double>(x), static_cast<double>(y));
    }
    static void key(int64_t k) { KeyDownMessage.call(k); }
};

}  // namespace menutest
