// The engine's classes have generated reflection records (the build makes
// them from the headers); tests only need them bound.

#include "support/ServiceRecordsForTests.h"

#include "reflection/database/AutoReflector.h"

void registerServiceRecordsForTests() {
    AutoReflector::initAutoReflector();
}
