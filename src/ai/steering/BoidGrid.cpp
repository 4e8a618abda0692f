#include "ai/steering/BoidGrid.h"

#include "ai/steering/FlockingComponent.h"

#include <algorithm>

namespace {

// The cells are this fraction of the neighbourhood's size: a query then
// looks at a block of about five by five cells, of which the cone and the
// range leave a third or less.
constexpr float kBoidCellsPerRange = 2.0f;

}  // namespace

// The test a boid passes to be a neighbour (FlockingComponent's sight) needs
// its offset d within range and f.d >= c |d| (c the cosine of the half cone,
// |d| over four components); then the horizontal part dh of d satisfies
// fh.dh >= |dh| sqrt(c^2 - fy^2), the least that c |d| - fy dy can be
// whatever the vertical offset. So, seen from above, every neighbour lies
// within range inside a cone about fh's direction, as long as |fy| < c. The
// cone is widened a little, and cells are tested grown by the grid's slack,
// so rounding never skips a cell that holds a neighbour.
BoidGrid::CellFilter::CellFilter(const Vec4& f, float reach) : reachSq(reach * reach) {
    const float c = COS_HALF_NEIGHBORHOOD_ANGLE;
    if (!finitePoint(f) || !(f.y * f.y < c * c - 0.01f))
        return;
    const float hLenSq = f.x * f.x + f.z * f.z;
    if (!(hLenSq > 1e-4f))
        return;
    const float hLen = std::sqrt(hLenSq);
    // The cosine of the widened half cone; a cone near half a turn wide is
    // not worth testing.
    const float k = std::min(std::sqrt(c * c - f.y * f.y) / hLen, 0.99f) - 0.01f;
    if (!(k > 0.05f))
        return;
    const float sn = std::sqrt(1.0f - k * k);
    ux = f.x / hLen;
    uz = f.z / hLen;
    // v = (-uz, ux) is the axis to the left of u; the sides' inward normals
    // are sn u -+ k v.
    n1x = sn * ux + k * uz;
    n1z = sn * uz - k * ux;
    n2x = sn * ux - k * uz;
    n2z = sn * uz + k * ux;
    cone = true;
}

void BoidGrid::build(float range, const std::vector<TransformComponent*>& transforms,
                     const std::vector<Vec4>& positions, const std::vector<Handle<Entity>>& boids) {
    entries.clear();
    looseSlots.clear();
    entryOf.assign(transforms.size(), kNoEntry);
    isValid = false;
    if (!(range > 0.0f) || !std::isfinite(range))
        return;
    float lowX = 0.0f, highX = 0.0f, lowZ = 0.0f, highZ = 0.0f;
    size_t placed = 0;
    for (size_t i = 0; i < transforms.size(); ++i) {
        if (!transforms[i])
            continue;
        const Vec4& p = positions[i];
        if (!finitePoint(p)) {
            looseSlots.push_back(static_cast<uint32_t>(i));
            continue;
        }
        if (placed++ == 0) {
            lowX = highX = p.x;
            lowZ = highZ = p.z;
        } else {
            lowX = std::min(lowX, p.x);
            highX = std::max(highX, p.x);
            lowZ = std::min(lowZ, p.z);
            highZ = std::max(highZ, p.z);
        }
    }
    // Cells of a fraction of the range, grown while the grid would hold
    // more cells than a few per boid (a stray far from the flock).
    const double spanX = static_cast<double>(highX) - lowX, spanZ = static_cast<double>(highZ) - lowZ;
    const double mostCells = std::max(256.0, 4.0 * static_cast<double>(placed));
    double size = static_cast<double>(range) / kBoidCellsPerRange;
    double across = std::floor(spanX / size) + 1.0, down = std::floor(spanZ / size) + 1.0;
    while (across * down > mostCells) {
        size *= 2.0;
        across = std::floor(spanX / size) + 1.0;
        down = std::floor(spanZ / size) + 1.0;
    }
    cell = static_cast<float>(size);
    invCell = static_cast<float>(1.0 / size);
    if (!(cell > 0.0f) || !std::isfinite(cell) || !(invCell > 0.0f) || !std::isfinite(invCell))
        return;
    minX = lowX;
    minZ = lowZ;
    columns = static_cast<int32_t>(across);
    rows = static_cast<int32_t>(down);
    const float extent =
        std::max(std::max(std::fabs(lowX), std::fabs(highX)), std::max(std::fabs(lowZ), std::fabs(highZ)));
    slack = 0.02f * cell + 1e-6f * (extent + cell * static_cast<float>(columns + rows));

    // A counting sort of the boids into their cells, in slot order within a
    // cell. entryOf holds each boid's cell until its entry is placed.
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    cellStart.assign(cells + 1, 0);
    for (size_t i = 0; i < transforms.size(); ++i) {
        if (!transforms[i] || !finitePoint(positions[i]))
            continue;
        const Vec4& p = positions[i];
        const uint32_t c =
            static_cast<uint32_t>(row(p.z)) * static_cast<uint32_t>(columns) + static_cast<uint32_t>(column(p.x));
        entryOf[i] = c;
        ++cellStart[c + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart[c + 1] += cellStart[c];
    entries.resize(placed);
    for (size_t i = 0; i < entryOf.size(); ++i) {
        if (entryOf[i] == kNoEntry)
            continue;
        // cellStart[c] serves as the cell's fill position, and is moved back
        // below.
        const uint32_t e = cellStart[entryOf[i]]++;
        entries[e] = Gridded{static_cast<uint32_t>(i), boids[i].getId(), positions[i]};
        entryOf[i] = e;
    }
    for (size_t c = cells; c > 0; --c)
        cellStart[c] = cellStart[c - 1];
    cellStart[0] = 0;
    isValid = true;
}

void BoidGrid::moveOut(uint32_t slot) {
    if (!isValid || slot >= entryOf.size())
        return;
    const uint32_t e = entryOf[slot];
    if (e == kNoEntry)
        return;  // loose already
    entries[e].slot = kNoEntry;
    entryOf[slot] = kNoEntry;
    looseSlots.push_back(slot);
}
