/*
 * Builds and fills the octree's nodes. Building recurses to a fixed depth, halving the box at each
 * level and registering each leaf's two lists with the OctTree. Adding a volume works out its
 * world-aligned half extents once, then descends into every child whose half the box reaches.
 */
#include "physics/broadphase/OctTreeNode.h"

#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/broadphase/OctTree.h"
#include "physics/shapes/BoundingVolume.h"

#include <cmath>

OctTreeNode::OctTreeNode() = default;

OctTreeNode::OctTreeNode(Vec4 pos, int subdivisions, Vec4 size, OctTree& base) {
    buildTree(pos, subdivisions, size, base);
}

OctTreeNode::~OctTreeNode() = default;

void OctTreeNode::buildTree(Vec4 pos, int subdivisions, Vec4 size, OctTree& base) {
    position = pos;
    // Old children go first, so a rebuild with fewer subdivisions keeps no leaves beneath; the
    // lists are emptied because a leaf registers them again.
    destroyTree();
    list.clear();
    wallList.clear();
    if (subdivisions <= 0) {
        base.addList(list);
        base.addWallList(wallList);
        return;
    }
    subTrees = std::make_unique<OctTreeNode[]>(8);
    // Each child's centre lies a quarter of the parent's size from it: with size (8,8,8) at the
    // origin, child 5 (bits 1 and 4) sits at (2,-2,2) with size (4,4,4).
    const Vec4 quarter = size * 0.25f;
    for (int i = 0; i < 8; ++i) {
        const Vec4 centre(pos.x + (i & 1 ? quarter.x : -quarter.x), pos.y + (i & 2 ? quarter.y : -quarter.y),
                          pos.z + (i & 4 ? quarter.z : -quarter.z), pos.w);
        subTrees[i].buildTree(centre, subdivisions - 1, size * 0.5f, base);
    }
}

void OctTreeNode::destroyTree() {
    subTrees.reset();
}

void OctTreeNode::addObject(Handle<BoundingVolume> obj) {
    BoundingVolume* v = obj.lookup().get();
    if (!v || !v->getSiblingAs<PhysicsComponent>("physics"_s).lookup())
        return;
    const TransformComponent* t = v->getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    if (!t) {
        // Without a transform the box has no place; a leaf still lists it.
        if (isLeaf())
            (v->getVolumeType() == BV_WALL ? wallList : list).push_back(obj);
        return;
    }
    const Matrix4 R = t->getOrientation().generateRotation();
    const Vec4 h = v->getHitBox() * 0.5f;
    Vec4 extent;
    for (int r = 0; r < 3; ++r)
        extent.v[r] = std::fabs(R[r][0] * h.x) + std::fabs(R[r][1] * h.y) + std::fabs(R[r][2] * h.z);
    addObject(obj, t->getPosition(), extent, v->getVolumeType() == BV_WALL);
}

void OctTreeNode::addObject(Handle<BoundingVolume> obj, const Vec4& centre, const Vec4& halfExtents, bool wall) {
    if (isLeaf()) {
        (wall ? wallList : list).push_back(obj);
        return;
    }
    // Per axis: which sides of the centre plane the box reaches.
    bool low[3], high[3];
    for (int a = 0; a < 3; ++a) {
        // Both comparisons are inclusive, so a box touching a centre plane is listed on both sides
        // of it.
        low[a] = centre.v[a] - halfExtents.v[a] <= position.v[a];
        high[a] = centre.v[a] + halfExtents.v[a] >= position.v[a];
    }
    for (int i = 0; i < 8; ++i) {
        bool reaches = true;
        for (int a = 0; a < 3 && reaches; ++a)
            reaches = (i >> a) & 1 ? high[a] : low[a];
        if (reaches)
            subTrees[i].addObject(obj, centre, halfExtents, wall);
    }
}
