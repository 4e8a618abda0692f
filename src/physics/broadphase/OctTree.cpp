/*
 * Runs a broad phase through an octree whose root node, when built, makes each leaf register its
 * dynamic and wall lists here in the same order, so checkCollisions can pair lists[i] with
 * wallLists[i]; the contacts found stay owned here until they are resolved or destroyed.
 */
#include "physics/broadphase/OctTree.h"

#include "physics/shapes/BoundingVolume.h"

OctTree::OctTree(Vec4 pos, int subdivisions, Vec4 size) {
    buildTree(pos, subdivisions, size);
}

OctTree::~OctTree() {
    Collision::destroyAll(collisions);
}

void OctTree::buildTree(Vec4 pos, int subdivisions, Vec4 size) {
    lists.clear();
    wallLists.clear();
    tree.buildTree(pos, subdivisions, size, *this);
}

void OctTree::addObject(Handle<BoundingVolume> obj) {
    tree.addObject(obj);
}

void OctTree::checkCollisions() {
    for (size_t i = 0; i < lists.size(); ++i)
        collideCellLists(*lists[i], *wallLists[i], collisions);
}

void OctTree::resolveCollisions(double) {
    Collision::resolveAll(collisions);
}

void OctTree::clearLists() {
    for (VolumeList* l : lists)
        l->clear();
}
