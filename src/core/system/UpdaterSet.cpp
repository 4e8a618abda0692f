#include "core/system/UpdaterSet.h"

void UpdaterSet::insert(const UpdaterSet& other) {
    if (&other == this) {
        // Inserting into the set being walked would never end.
        UpdaterSet copy(other);
        insert(copy);
        return;
    }
    for (const Updater& u : other)
        std::multiset<Updater>::insert(u);
}
