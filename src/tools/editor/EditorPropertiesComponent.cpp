/*
 * Defaults: offset -1 rests objects on the surface by their box, and alignment is off.
 */
#include "tools/editor/EditorPropertiesComponent.h"

EditorPropertiesComponent::EditorPropertiesComponent()
    : placementOffsetFromSurface(-1.0f), autoAlignToSurface(false), postAlignRotation(1.0f, 0.0f, 0.0f, 0.0f) {}

EditorPropertiesComponent::~EditorPropertiesComponent() = default;
