#pragma once

#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <list>

// A form (key "form", also while the level is stopped) owns the lifetime of
// the forms it adopts: adopting does not move a form in the object tree, but
// killChildren, and the adopter's own destruction, murder every adopted form.
class FormComponent : public SimpleComponent {
    ENABLE_REFLECTOR(FormComponent)
public:
    // The adopted forms in adoption order; the same form may be listed twice.
    typedef std::list<Handle<FormComponent>> Playpen;

    // Appends `child_` (no test for duplicates or validity).
    void adoptChild(Handle<FormComponent> child_);
    // True when a handle with the same object id was adopted (the handles
    // are not resolved).
    bool ownChild(Handle<FormComponent> child_);
    // Murders each adopted form that still lives and is not dying yet, and
    // empties the list.
    void killChildren();

    const Playpen& getPlaypen() const { return playpen; }

protected:
    FormComponent();
    // Kills the adopted forms.
    ~FormComponent() override;

private:
    Playpen playpen;
};
