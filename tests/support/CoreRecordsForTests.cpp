// The engine's classes have generated reflection records (the build makes
// them from the headers); tests only need them bound.

#include "support/CoreRecordsForTests.h"

#include "reflection/database/AutoReflector.h"

void registerCoreRecordsForTests() {
    AutoReflector::initAutoReflector();
}
