#pragma once

// Binds the reflection database (the generated records of every engine
// class: the system registry, time keeping, global configuration and the
// rest) and registers its records. Safe to call any number of times; tests
// that use engine classes through reflection before a bootstrap call it.
void registerCoreRecordsForTests();
