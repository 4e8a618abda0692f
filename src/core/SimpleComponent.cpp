/*
 * Defines SimpleComponent's defaulted constructor and destructor out of line.
 */
#include "core/SimpleComponent.h"

SimpleComponent::SimpleComponent() = default;

SimpleComponent::~SimpleComponent() = default;
