#pragma once

// Something that can be shown or hidden: the renderer's graphics components
// and the HUD's elements. Code below them (the cursor, the physics targets
// that work lights, the player's body that shows the HUD) finds it with a
// checked cast on the component it looks up, so a component of another kind
// is simply not something to show.
class IShowable {
public:
    virtual bool getVisible() const = 0;
    virtual void setVisible(bool visible) = 0;

protected:
    ~IShowable() = default;
};
