#pragma once

#include "reflection/runtime/EnableReflector.h"
#include "render/model/Mesh.h"
#include "render/scene/GraphicsComponent2.h"

class DynamicMeshAsset;

#include <vector>

// A fixed cloud of 10000 dust points filling the box x, z in [-5, 5),
// y in [0, 2), drawn as one point list with the technique "PointParticles"
// of "test.fx". The points are drawn from the engine's random generator when
// the component finishes loading and never move; any animation of their look
// belongs to the effect.
class DustParticleSystemComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR_AND_DC(DustParticleSystemComponent)
public:
    static constexpr int kParticleCount = 10000;

    // One point: its position, and the normal (1, 1, 1) the effect reads.
    struct Particle {
        float position[3];
        float normal[3];
    };

    // Registers with the scene and appends 10000 points (a second load step
    // appends 10000 more).
    void onLoadComplete() override;
    // Uploads the points and draws them as one point list.
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}

    // The point of one set of three draws (z first, then y, then x), each
    // 0..32767.
    static Particle particleFromDraws(int r1, int r2, int r3);

    const std::vector<Particle>& getParticles() const { return particles; }

protected:
    DustParticleSystemComponent();
    ~DustParticleSystemComponent() override;

private:
    std::vector<Particle> particles;
    Handle<DynamicMeshAsset> mesh;
    // The points as mesh vertices, made once per change of the cloud: the
    // cloud never moves, so it is uploaded only when it grew.
    Mesh::VertexBufferType vertices;
};
