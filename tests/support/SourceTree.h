#pragma once

// The project's source folder, for tests that read files of the source tree
// (scripts/, assets/, python.zip). Defined in one unit only: every other test
// unit then compiles to the same object in every checkout, so the compiler
// cache serves them across checkouts.
const char* sourceTreeRoot();
