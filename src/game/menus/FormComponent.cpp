/*
 * Keeps adopted form handles in a list, matches them by object id only, and murders the still-live
 * ones when the list is emptied, including from the destructor.
 */
#include "game/menus/FormComponent.h"

FormComponent::FormComponent() = default;

FormComponent::~FormComponent() {
    killChildren();
}

void FormComponent::adoptChild(Handle<FormComponent> child_) {
    playpen.push_back(child_);
}

bool FormComponent::ownChild(Handle<FormComponent> child_) {
    for (const Handle<FormComponent>& h : playpen)
        if (h.getId() == child_.getId())
            return true;
    return false;
}

void FormComponent::killChildren() {
    while (!playpen.empty()) {
        // The entry is popped before its form is murdered, so every pass shrinks the list. Dead or
        // already dying forms are dropped without a murder.
        Handle<Object> first = unchecked_handle_cast<Object>(playpen.front());
        playpen.pop_front();
        if (Object* form = first.lookup().get())
            if (!form->isDying())
                form->murder();
    }
}
