/*
 * Out-of-line default constructor and destructor of the abstract per-frame component base.
 */
#include "core/level/SimpleComponent.h"

SimpleComponent::SimpleComponent() = default;

SimpleComponent::~SimpleComponent() = default;
