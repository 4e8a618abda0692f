#pragma once

#include "core/base/Hints.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"

#include <cmath>
#include <cstdint>
#include <vector>

class Entity;
class TransformComponent;

// The boids of a flock sorted by position into a flat grid of cells over the
// flock's bounds, so that a neighbourhood query looks only at the cells that
// can hold a boid within range and inside the cone, rather than at every
// boid of the flock.
//
// What it caches: each placed boid's slot, entity id and position, sorted
// by cell; the boids whose position is not a finite point are "loose" and
// every query looks at them.
//
// When it stops being current: it is built from the flock's frame copy of
// the positions at the start of the flock's frame and holds for that frame
// only. A boid moved during the frame, and a change of the slots (a boid
// leaving the flock), leave it stale.
//
// Who must tell it: the flock. A moved boid is taken out (moveOut: it is
// loose from then on); changed slots make the flock build the grid again.
// Outside the flock's frame the flock does not ask it.
//
// What shows that it pays: BM_Flocking1000 (bench/ai/steering/FlockingBench.cpp).
class BoidGrid {
public:
    // A boid in a cell: its slot, its entity's id and its position (kept with
    // it, so that a query reads a cell's entries in a row). A boid taken out
    // keeps its entry with the slot kNoEntry.
    struct Gridded {
        uint32_t slot;
        uint32_t id;
        Vec4 pos;
    };
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

    // Sorts the slots that have a transform, at positions[i], into cells of
    // a fraction of `range`. Without a usable range (or a cell size that is
    // no finite number) the grid stays invalid and answers no query.
    void build(float range, const std::vector<TransformComponent*>& transforms, const std::vector<Vec4>& positions,
               const std::vector<Handle<Entity>>& boids);
    bool valid() const { return isValid; }
    // The boid in `slot` leaves its cell and is looked at by every query
    // from then on.
    void moveOut(uint32_t slot);
    // Nothing in the grid until the next build.
    void invalidate() { isValid = false; }

    // Each loose slot to loose(slot), then every entry of the cells that may
    // hold a boid within `range` of p inside the cone about the facing f
    // (normalised) to near(entry). Entries of boids taken out come with the
    // slot kNoEntry.
    template <class Loose, class Near>
    KV_ALWAYS_INLINE void forEachCandidate(const Vec4& p, const Vec4& f, float range, Loose loose, Near near) const;

    static bool finitePoint(const Vec4& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
    }

private:
    // Which cells a query can skip, seen from above: those beyond the reach,
    // and, when the facing allows, those outside a cone about it.
    struct CellFilter {
        float reachSq;
        bool cone = false;
        // The cone as three half-planes n.d >= 0: its two sides, and ahead.
        float n1x = 0, n1z = 0, n2x = 0, n2z = 0, ux = 0, uz = 0;

        CellFilter(const Vec4& f, float reach);
        // The largest n.d over the box [x0, x1] x [z0, z1].
        static float most(float nx, float nz, float x0, float x1, float z0, float z1) {
            return nx * (nx > 0.0f ? x1 : x0) + nz * (nz > 0.0f ? z1 : z0);
        }
        // Whether the box of offsets [x0, x1] x [z0, z1] may hold a neighbour.
        bool mayHold(float x0, float x1, float z0, float z1) const {
            const float nx = x0 > 0.0f ? x0 : (x1 < 0.0f ? x1 : 0.0f);
            const float nz = z0 > 0.0f ? z0 : (z1 < 0.0f ? z1 : 0.0f);
            if (nx * nx + nz * nz > reachSq)
                return false;
            if (!cone)
                return true;
            return most(ux, uz, x0, x1, z0, z1) >= 0.0f && most(n1x, n1z, x0, x1, z0, z1) >= 0.0f &&
                   most(n2x, n2z, x0, x1, z0, z1) >= 0.0f;
        }
    };

    // The column (row) holding coordinate x (z), clamped to the grid: the
    // outermost cells hold everything beyond them.
    int32_t column(float x) const {
        const float v = (x - minX) * invCell;
        if (!(v >= 0.0f))
            return 0;
        return v >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int32_t>(v);
    }
    int32_t row(float z) const {
        const float v = (z - minZ) * invCell;
        if (!(v >= 0.0f))
            return 0;
        return v >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int32_t>(v);
    }

    // The entries sorted by cell (row by row), those of cell c at
    // [cellStart[c], cellStart[c + 1]).
    std::vector<Gridded> entries;
    std::vector<uint32_t> cellStart;
    // Each slot's index in entries, or kNoEntry.
    std::vector<uint32_t> entryOf;
    // Slots that every query looks at: those whose position is not a finite
    // point, and those taken out.
    std::vector<uint32_t> looseSlots;
    float minX = 0.0f, minZ = 0.0f, cell = 0.0f, invCell = 0.0f;
    int32_t columns = 0, rows = 0;
    // How far a position may sit outside its cell's bounds through rounding.
    float slack = 0.0f;
    bool isValid = false;
};

template <class Loose, class Near>
KV_ALWAYS_INLINE inline void BoidGrid::forEachCandidate(const Vec4& p, const Vec4& f, float range, Loose loose,
                                                        Near near) const {
    for (uint32_t i : looseSlots)
        loose(i);
    // Anything within range lies in the block of cells that the range about
    // the boid touches (the four-component distance is never shorter than
    // the horizontal one); a little more is taken, so that rounding cannot
    // leave a neighbour's cell out.
    const float reach = range * 1.001f;
    const int32_t c0 = column(p.x - reach), c1 = column(p.x + reach);
    const int32_t r0 = row(p.z - reach), r1 = row(p.z + reach);
    const CellFilter filter(f, reach);
    const float margin = slack + 1e-6f * (std::fabs(p.x) + std::fabs(p.z));
    // The outermost cells hold everything beyond them.
    constexpr float beyond = 1e30f;
    for (int32_t r = r0; r <= r1; ++r) {
        const float z0 = r == 0 ? -beyond : minZ + static_cast<float>(r) * cell - p.z - margin;
        const float z1 = r == rows - 1 ? beyond : minZ + static_cast<float>(r + 1) * cell - p.z + margin;
        const uint32_t rowStart = static_cast<uint32_t>(r) * static_cast<uint32_t>(columns);
        for (int32_t c = c0; c <= c1; ++c) {
            const uint32_t begin = cellStart[rowStart + static_cast<uint32_t>(c)];
            const uint32_t end = cellStart[rowStart + static_cast<uint32_t>(c) + 1];
            if (begin == end)
                continue;
            const float x0 = c == 0 ? -beyond : minX + static_cast<float>(c) * cell - p.x - margin;
            const float x1 = c == columns - 1 ? beyond : minX + static_cast<float>(c + 1) * cell - p.x + margin;
            if (!filter.mayHold(x0, x1, z0, z1))
                continue;
            for (uint32_t e = begin; e < end; ++e)
                near(entries[e]);
        }
    }
}
