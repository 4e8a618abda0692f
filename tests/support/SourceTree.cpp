#include "support/SourceTree.h"

const char* sourceTreeRoot() {
    return KIVRA_SOURCE_DIR;
}
