#pragma once

#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/broadphase/OctTreeNode.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/contacts/Collision.h"

#include <vector>

// A second broad phase over a box of the world: eight octants per level down
// to a fixed depth, every volume listed in the leaves its box reaches. It
// offers the grid's two steps, collecting the contacts among the volumes of
// each leaf and resolving them. Nothing in the game uses it; it stands as an
// alternative to the partitioning grid.
class OctTree {
public:
    // The leaves' lists, in the order the leaves were built.
    typedef std::vector<VolumeList*> ObjectLists;

    OctTree(Vec4 pos, int subdivisions, Vec4 size);
    ~OctTree();

    OctTree(const OctTree&) = delete;
    OctTree& operator=(const OctTree&) = delete;

    void buildTree(Vec4 pos, int subdivisions, Vec4 size);
    void addObject(Handle<BoundingVolume> obj);
    // In every leaf, each volume against the later ones and the walls.
    void checkCollisions();
    // Resolves the contacts in order and frees them; the time is not used.
    void resolveCollisions(double frameTime);
    // Empties every leaf's volume list; the walls stay.
    void clearLists();
    void addList(VolumeList& list) { lists.push_back(&list); }
    void addWallList(VolumeList& list) { wallLists.push_back(&list); }

    size_t getLeafCount() const { return lists.size(); }
    const CollisionList& getCollisions() const { return collisions; }

private:
    OctTreeNode tree;
    ObjectLists lists;
    ObjectLists wallLists;
    CollisionList collisions;
};
