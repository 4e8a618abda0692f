/*
 * Only a constructor and destructor; the observer holds no state of its own.
 */
#include "ai/messages/AIObserverComponent.h"

AIObserverComponent::AIObserverComponent() = default;

AIObserverComponent::~AIObserverComponent() = default;
