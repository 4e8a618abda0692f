/*
 * Returns the source and game folder paths compiled in as the KIVRA_SOURCE_DIR and KIVRA_GAME_DIR
 * macros.
 */
#include "support/SourceTree.h"

const char* sourceTreeRoot() {
    return KIVRA_SOURCE_DIR;
}

const char* gameTreeRoot() {
    return KIVRA_GAME_DIR;
}
