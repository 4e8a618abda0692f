// The engine's classes have generated reflection records (the build makes
// them from the headers); tests only need them bound.

#include "CoreRecordsForTests.h"

#include "reflection/AutoReflector.h"

void registerCoreRecordsForTests() {
    AutoReflector::initAutoReflector();
}
