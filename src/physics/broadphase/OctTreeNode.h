#pragma once

#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/broadphase/PartitioningGrid.h"

#include <memory>

class OctTree;

// One octant of an OctTree: a leaf lists the volumes (and apart from them the
// walls) whose boxes reach into it; an inner node has eight children, one per
// side of each of its centre planes (child index bit 1 for +x, 2 for +y, 4
// for +z).
class OctTreeNode {
public:
    OctTreeNode();
    OctTreeNode(Vec4 pos, int subdivisions, Vec4 size, OctTree& base);
    ~OctTreeNode();

    OctTreeNode(const OctTreeNode&) = delete;
    OctTreeNode& operator=(const OctTreeNode&) = delete;

    // Centre pos, `subdivisions` levels below, half the size per level; a
    // leaf registers its lists with base.
    void buildTree(Vec4 pos, int subdivisions, Vec4 size, OctTree& base);
    void destroyTree();
    // Lists a volume with a body in every leaf its box reaches.
    void addObject(Handle<BoundingVolume> obj);
    // The same with the volume's world half extents already known.
    void addObject(Handle<BoundingVolume> obj, const Vec4& centre, const Vec4& halfExtents, bool wall);

    bool isLeaf() const { return !subTrees; }
    Vec4 getPosition() const { return position; }

private:
    Vec4 position;
    std::unique_ptr<OctTreeNode[]> subTrees;
    VolumeList list;
    VolumeList wallList;
};
