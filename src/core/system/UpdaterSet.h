#pragma once

#include "core/system/Updater.h"

#include <set>

// The updaters of one system or one level, sorted by priority.
//
// A multiset: an updater goes after the ones of equal priority already there,
// so equal priorities run in insertion order. Inserting never moves or
// invalidates the position of another element, so a set may grow while a walk
// is under way; a new element sorting after the walk's position is reached
// by it.
class UpdaterSet : public std::multiset<Updater> {
public:
    using std::multiset<Updater>::multiset;
    using std::multiset<Updater>::insert;

    // Adds every updater of `other`, each after its equals already here.
    void insert(const UpdaterSet& other);
};
