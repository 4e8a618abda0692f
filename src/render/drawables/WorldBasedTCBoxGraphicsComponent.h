#pragma once

#include "core/base/String.h"
#include "core/level/ObjectGroupComponent.h"
#include "core/level/TransformComponent.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/drawables/TexturedGraphicsComponent.h"

class DynamicMeshAsset;
class MeshBuilder;

// A box for every member of one object group of the level (walls, floor
// tiles, ceilings), all in one mesh made in world space. Each member's
// transform gives its box: the unit box spans x and z from -0.5 to 0.5 and
// y from 0 to 1, so the position is the middle of the bottom face. Texture
// coordinates grow with the box's size, so the texture repeats once every
// textureScale world units on every face. A FLOOR group draws only the top
// faces, a CEILING group only the bottom faces. The mesh is rebuilt from the
// group's members whenever the batch is drawn, so members that move, join or
// leave show in the next frame.
class WorldBasedTCBoxGraphicsComponent : public TexturedGraphicsComponent {
    ENABLE_REFLECTOR_AND_DC(WorldBasedTCBoxGraphicsComponent)
public:
    float getTextureScale() const { return textureScale; }
    void setTextureScale(float val) { textureScale = val; }
    // NONE after construction; takes effect at the next rebuild.
    ObjectGroupComponent::Group getGroup() const { return group; }
    void setGroup(ObjectGroupComponent::Group val) { group = val; }

    // Enters the scene graph, then requests its own mesh and the textures.
    void onLoadComplete() override;
    // Rebuilds the group's mesh; "CrappyWorldSpaceTriangles" of ff.fx.
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}

    // Appends the box of one transform (six vertices per drawn face, no
    // indices). Nothing for a transform that does not resolve.
    void addBox(MeshBuilder& builder, Handle<TransformComponent> transform);

protected:
    WorldBasedTCBoxGraphicsComponent();
    ~WorldBasedTCBoxGraphicsComponent() override;

private:
    ObjectGroupComponent::Group group;
    float textureScale;
    Handle<DynamicMeshAsset> mesh;
};
