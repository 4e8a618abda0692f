#pragma once

#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"

// Base of everything the renderer draws: a component under the key
// "graphics2", owned by the level's GraphicsManager2. Concrete drawing
// classes derive from it; the base itself is never built by name.
class GraphicsComponent2 : public AbstractComponent {
    ENABLE_REFLECTOR(GraphicsComponent2)
public:
    // An invisible component is neither collected nor drawn. True after
    // construction.
    bool getVisible() const { return visible; }
    void setVisible(bool val) { visible = val; }

protected:
    GraphicsComponent2();
    ~GraphicsComponent2() override;

private:
    bool visible;
};
