#pragma once

#include "core/level/SimpleComponent.h"
#include "game/menus/GlobalSubscriptions.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

// A clickable screen-space button (key "button", also while the level is
// stopped): the entity's "graphics2" quad is its picture, "Text/graphics2"
// its optional label, and its "transform" places it in the coordinates of
// the mouse messages (normalized window units, y up).
//
// Driven by the global post office's mouse messages: "MousePos" moves it
// between ENABLED and HOVERED, a press ("MouseDownMessage", any mouse button)
// while HOVERED makes it CLICKED, and the release ("MouseUpMessage") returns
// it to ENABLED and runs its function when the last pointer position is still
// over it. An inactive button ignores the mouse.
//
// The function is called with one argument, the button component's own
// handle; a failed call (or a missing function) is written to the log at
// I_DEBUG and the button goes on.
class ButtonComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ButtonComponent)
public:
    enum ButtonState : int32_t {
        ENABLED = 0,
        DISABLED = 1,
        HOVERED = 2,
        CLICKED = 3,
        NUM_STATES = 4,
    };

    // Nothing: everything comes from the mouse messages.
    void doFrame() override;

    // Press and release ("MouseDownMessage", "MouseUpMessage").
    virtual void handleMouseMessage(const ReflectorPtr& messageType, unsigned button, float x, float y);
    // Hover tracking ("MousePos").
    virtual void handleMousePosition(const ReflectorPtr& messageType, bool down, float x, float y);
    // Shows or hides the picture and the label, and switches the button on
    // (ENABLED) or off (DISABLED).
    virtual void setVisible(bool vis);
    // Runs the function once, as a click would; state and clicked stay.
    virtual void callFunction();

    // Subscribes the two handlers (by name, so a subclass's overrides are
    // the ones reached).
    void onLoadComplete() override;
    // Withdraws the handlers.
    void onMurder() override;

    bool getActive() const { return active; }
    // active = act; ENABLED when true, else DISABLED.
    void setActive(bool act);
    ReflectorPtr getFunction() const { return function; }
    void setFunction(ReflectorPtr func) { function = func; }
    bool getClicked() const { return clicked; }
    void setClicked(bool click) { clicked = click; }
    ButtonState getState() const { return state; }
    float getMouseX() const { return mouseX; }
    float getMouseY() const { return mouseY; }

    // Whether (x, y) lies on the button's rectangle: the size of the quad,
    // centred 0.5 transform units per anchor step from the position (a
    // left-anchored button's centre lies 0.5 right of its position), edges
    // included. False without the quad or the transform.
    bool checkHovered(float x, float y);

protected:
    ButtonComponent();
    ~ButtonComponent() override;

    // Calls the function with this component's handle; a failure is logged.
    void runFunction();

    ButtonState state;
    bool active;
    ReflectorPtr function;
    float mouseX;
    float mouseY;
    bool clicked;

private:
    GlobalSubscriptions subscriptions;
};
