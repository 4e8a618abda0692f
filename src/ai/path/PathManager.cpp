#include "ai/path/PathManager.h"

PathManager::PathManager() = default;

PathManager::~PathManager() = default;

void PathManager::doFrame() {}
