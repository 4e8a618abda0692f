/*
 * Constructs and destroys a button form with defaults; its frame step does nothing.
 */
#include "game/menus/FormButtonComponent.h"

FormButtonComponent::FormButtonComponent() = default;

FormButtonComponent::~FormButtonComponent() = default;

void FormButtonComponent::doFrame() {}
