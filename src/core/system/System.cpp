/*
 * Base constructor, destructor and the default empty updater set.
 */
#include "core/system/System.h"

System::System() = default;

System::~System() = default;

UpdaterSet System::getUpdaters() {
    return UpdaterSet();
}
