#include "physics/broadphase/OctTree.h"

#include "physics/shapes/BoundingVolume.h"

OctTree::OctTree(Vec4 pos, int subdivisions, Vec4 size) {
    buildTree(pos, subdivisions, size);
}

OctTree::~OctTree() {
    for (Collision* c : collisions)
        Collision::destroy(c);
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
    for (size_t i = 0; i < lists.size(); ++i) {
        const VolumeList& leaf = *lists[i];
        const VolumeList& walls = *wallLists[i];
        for (size_t j = 0; j < leaf.size(); ++j) {
            BoundingVolume* v = leaf[j].lookup().get();
            if (!v)
                continue;
            for (size_t k = j + 1; k < leaf.size(); ++k)
                v->colliding(leaf[k], collisions);
            for (const Handle<BoundingVolume>& w : walls)
                v->colliding(w, collisions);
        }
    }
}

void OctTree::resolveCollisions(double) {
    CollisionList frame;
    frame.swap(collisions);
    for (Collision* c : frame) {
        c->resolve();
        Collision::destroy(c);
    }
}

void OctTree::clearLists() {
    for (VolumeList* l : lists)
        l->clear();
}
