/*
 * Starts the interaction count at zero.
 */
#include "game/events/InteractCounterComponent.h"

InteractCounterComponent::InteractCounterComponent() : count(0) {}

InteractCounterComponent::~InteractCounterComponent() = default;
