#pragma once

// Binds the reflection database, like registerCoreRecordsForTests: the
// profiler, asset and file classes' records are generated with all the
// others. Safe to call any number of times.
void registerServiceRecordsForTests();
