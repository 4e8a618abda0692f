#include "render/components/DustParticleSystemComponent.h"

#include "core/math/Random.h"

DustParticleSystemComponent::DustParticleSystemComponent() = default;

DustParticleSystemComponent::~DustParticleSystemComponent() = default;

DustParticleSystemComponent::Particle DustParticleSystemComponent::particleFromDraws(int r1, int r2, int r3) {
    const float z = static_cast<float>(r1) * (10.0f / 32768.0f) - 5.0f;
    const float y = static_cast<float>(r2) / 16384.0f;
    const float x = static_cast<float>(r3) * (10.0f / 32768.0f) - 5.0f;
    return Particle{{x, y, z}, {1.0f, 1.0f, 1.0f}};
}

void DustParticleSystemComponent::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    particles.reserve(particles.size() + kParticleCount);
    for (int i = 0; i < kParticleCount; ++i) {
        // The draws are sequenced: z, then y, then x.
        const int r1 = rand15();
        const int r2 = rand15();
        const int r3 = rand15();
        particles.push_back(particleFromDraws(r1, r2, r3));
    }
}
