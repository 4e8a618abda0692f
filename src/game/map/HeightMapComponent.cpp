/*
 * Rebuilds the sibling grid's heights every frame as a noisy mound around the entity, stretched
 * toward the point its velocity reaches. The constructor prepares the noise permutations. doFrame
 * adds game time to the noise clock and writes one float for each cell.
 */
#include "game/map/HeightMapComponent.h"

#include "ai/path/SquareGrid.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/time/TimeKeeper.h"
#include "physics/bodies/PhysicsComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// The length uses all four components, so a nonzero w in either operand counts toward the
// distance.
float length4(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

}  // namespace

HeightMapComponent::HeightMapComponent() : totalTime(0.0) {
    PerlinNoise::genPermutations();
}

HeightMapComponent::~HeightMapComponent() = default;

void HeightMapComponent::doFrame() {
    SquareGrid* grid = getSiblingAs<SquareGrid>("grid"_s).lookup().get();
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    PhysicsComponent* physics = getSiblingAs<PhysicsComponent>("physics"_s).lookup().get();
    TimeKeeper* master = levelMasterTimer(*this);
    if (!grid || !transform || !physics || !master)
        return;
    // Time is added before the scale check, so the noise clock still moves on a frame whose x
    // scale is 0.
    totalTime += static_cast<float>(master->getFrameTimeSeconds());

    const Vec4 t = transform->getPosition();
    const float sx = transform->getScale().x;
    const float sy = transform->getScale().y;
    if (sx == 0.0f)
        return;
    const Vec4 q = t + physics->getVelocity();
    // Example: an x scale of 11 gives a radius of 3, and with a y scale of 2 heightScale is (3 /
    // 5.5) * 2, about 1.09.
    const float r = sx * 0.27272728f;
    // c folds the circle's centre (t.x, t.z) and its radius into the constant term of the
    // quadratic.
    const float c = t.x * t.x + t.z * t.z - r * r;
    const float heightScale = (r / (0.5f * sx)) * sy;
    const float time1 = static_cast<float>(0.25 * totalTime);
    const float time2 = static_cast<float>(0.1 * totalTime);

    const int cols = grid->getGridCols();
    const int rows = grid->getGridRows();
    for (int x = 0; x < cols; ++x) {
        for (int z = 0; z < rows; ++z) {
            const Vec4 w = grid->getCellWorldCoords(static_cast<float>(x), static_cast<float>(z));
            // The line through q and w in the XZ plane meets the mound's
            // circle when the quadratic's discriminant is not negative; an
            // infinite or undefined slope never counts as a miss.
            const float m = (w.z - q.z) / (w.x - q.x);
            const float b = w.z - m * w.x;
            const float qa = 1.0f + m * m;
            const float qb = 2.0f * (m * b - t.x - m * t.z);
            const float qc = c - 2.0f * t.z * b + b * b;
            const float discriminant = qb * qb - 4.0f * qa * qc;
            float height = -0.5f;
            if (!(discriminant < 0.0f)) {
                const float d1 = length4(w - t);
                const float d2 = length4(q - w);
                float h = 1.0f;
                if (d2 != 0.0f) {
                    // h0 falls as a cell gets farther from the entity relative to its distance
                    // from the look-ahead point. A cell at distance d1 = r gets h0 = 0 and is
                    // raised only by 0.35 times (noise1 + 1); the min keeps h at 1 or below.
                    const float h0 = (r - d1) / d2;
                    const float noise1 = noiseGenerator.generateNoise(Vec4(1.34f * w.z, 1.72f * w.x, time1, 0.0f));
                    h = std::min(h0 + 0.35f * (noise1 + 1.0f), 1.0f);
                }
                const float noise2 = noiseGenerator.generateNoise(Vec4(w.x, w.z, time2, 0.0f));
                // Example: with noise2 = 0 and h = 1, the cell gets half of heightScale.
                height = (noise2 + 1.0f) * heightScale * h * 0.5f;
            }
            grid->setCellFloatValue(x, z, height);
        }
    }
}
