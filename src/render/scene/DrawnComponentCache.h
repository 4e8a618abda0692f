#pragma once

#include "core/base/Hints.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/scene/GraphicsComponent2.h"

#include <cstdint>

// Which component draws a volume, and where culling finds what it asks of
// that component: the question the scene graph's walk over the grid's cells
// asks of every entry of every cell in view.
//
// What it caches, in three places that answer that one question:
// - each grid entry keeps the component and the index of its culling record
//   (GridEntry::kept and keptIndex), so that the walk reads the cell's entry
//   and a record, not the volume or the component;
// - each volume keeps the component with the owner entity it was found on
//   (BoundingVolume::setFound), so that the volume's other entries, one per
//   cell it covers, skip searching the entity;
// - each component keeps its visibility, layer and request mark in a dense
//   table of culling records (GraphicsComponent2::cullingRecords), beside
//   the records of the other components rather than in a cache line of
//   each component.
//
// When it stops being current: never silently, by one rule. Ids are never
// given out again and an entity's component under a key never changes once
// registered, so a kept handle or record that still carries the kept id
// answers for the same component; a record whose id differs was freed
// (and perhaps reused) and the answer is looked up again. Only a move in the
// object tree changes the owner, and then the answer must be dropped.
//
// Who must tell it:
// - the volume, when it or an ancestor moves in the object tree: the grid
//   drops what its entries keep (PartitioningGrid::forgetKept), and the
//   volume's own answer is checked against its owner's id on every use;
// - the component, when its visibility or layer changes (setVisible,
//   setLayer write through to the record) and when it dies (its record is
//   freed).
//
// What shows that it pays: BM_CullingByVisibleFraction and
// BM_FrameSubmission (bench/render/scene/FrameBench.cpp).
class DrawnComponentCache {
public:
    // The culling record of the component that draws the entry's volume.
    // Null when there is none: then `unrecorded` is the component when it
    // has no record (none could be made) and must answer itself, and stays
    // as it was when nothing draws the volume. Inlined into the walk: the
    // first test answers for nearly every entry of every frame.
    KV_ALWAYS_INLINE static GraphicsComponent2::CullingRecord* recordOf(GridEntry& entry,
                                                                        GraphicsComponent2*& unrecorded) {
        // The volume is still asked to resolve, as the slow path does.
        GraphicsComponent2::CullingRecords& table = GraphicsComponent2::cullingRecords();
        const uint32_t kept = entry.kept.getId();
        if (entry.keptIndex < table.size && table.records[entry.keptIndex].component == kept && kept != 0 &&
            entry.lookupNoCheck())
            return &table.records[entry.keptIndex];
        GraphicsComponent2* c = keep(entry);
        if (!c)
            return nullptr;
        if (entry.keptIndex == GridEntry::kNothingKept) {
            unrecorded = c;
            return nullptr;
        }
        // Read again: taking a record may have moved the table.
        return &table.records[entry.keptIndex];
    }

private:
    // The graphics component that a volume stands for: the "graphics2" of
    // its entity, or of the entity that owns the entity of a partitioning
    // dummy. Null when there is none, or it is gone. Kept on the volume.
    KV_NOINLINE static GraphicsComponent2* drawnComponentOf(BoundingVolume& volume);
    // The slow path of an entry: the component found for its volume, kept
    // beside the entry with its culling record; null when there is none.
    KV_NOINLINE static GraphicsComponent2* keep(GridEntry& entry);
};
