#pragma once

// The project's source folder, for tests that read files of the source tree
// (scripts/, src/, tests/). Defined in one unit only: every other test unit
// then compiles to the same object in every checkout, so the compiler cache
// serves them across checkouts.
const char* sourceTreeRoot();

// The build's folder laid out like the game's: bin/ beside assets/ (the
// project's files and the content the build generates), scripts and
// python.zip. Defined in the same one unit.
const char* gameTreeRoot();
