#pragma once

#include "game/menus/FormComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A form with no work of its own: it only owns the forms it adopts.
class FormButtonComponent : public FormComponent {
    ENABLE_REFLECTOR_AND_DC(FormButtonComponent)
public:
    // Empty: a button form has no step, but every simple component declares one.
    void doFrame() override;

protected:
    FormButtonComponent();
    ~FormButtonComponent() override;
};
