#pragma once

#include "core/level/AbstractComponent.h"
#include "core/math/Quaternion.h"
#include "reflection/runtime/EnableReflector.h"

// How the editor's object placer sets an object down on the surface it was
// dropped on (component key "editorProperties", no per-frame work). Object
// definitions attach it; the placer reads it once, right after it has made
// the object. An object without it is placed as with the defaults: resting
// on the surface, not turned to it.
class EditorPropertiesComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(EditorPropertiesComponent)
public:
    // The distance from the surface along its normal; a negative value
    // (the default, -1) means resting on the surface at the depth the
    // object's bounding box gives.
    float getPlacementOffsetFromSurface() const { return placementOffsetFromSurface; }
    void setPlacementOffsetFromSurface(float val) { placementOffsetFromSurface = val; }
    // Turn the object's local z axis against the surface normal.
    bool getAutoAlignToSurface() const { return autoAlignToSurface; }
    void setAutoAlignToSurface(bool val) { autoAlignToSurface = val; }
    // A turn applied after the alignment (on its right).
    Quaternion getPostAlignRotation() const { return postAlignRotation; }
    void setPostAlignRotation(Quaternion val) { postAlignRotation = val; }

protected:
    EditorPropertiesComponent();
    ~EditorPropertiesComponent() override;

private:
    float placementOffsetFromSurface;
    bool autoAlignToSurface;
    Quaternion postAlignRotation;
};
