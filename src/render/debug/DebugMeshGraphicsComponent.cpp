/*
 * Only default construction and destruction; the class adds no behaviour.
 */
#include "render/debug/DebugMeshGraphicsComponent.h"

DebugMeshGraphicsComponent::DebugMeshGraphicsComponent() = default;

DebugMeshGraphicsComponent::~DebugMeshGraphicsComponent() = default;
