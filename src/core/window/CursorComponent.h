#pragma once

#include "core/level/SimpleComponent.h"
#include "reflection/runtime/EnableReflector.h"

// The mouse pointer of a level. The system cursor is hidden; a level that
// shows a pointer has an entity with this component (key "cursor") beside a
// screen-space picture ("graphics2") and a "transform". Every frame, also
// while the level is stopped, the picture is shown only while the window's
// cursor mode is absolute, and moved to the mouse position the input system
// keeps (normalized window units, y up from the bottom edge) at depth 0.02.
//
// A sibling that is missing (or not of its kind) is skipped: the other one is
// still updated, and the component warns once.
class CursorComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(CursorComponent)
public:
    void doFrame() override;

protected:
    CursorComponent();
    ~CursorComponent() override;

private:
    bool warnedMissingPicture;
    bool warnedMissingTransform;
};
