/*
 * Defines AssetLoader's defaulted constructor and destructor out of line.
 */
#include "core/AssetLoader.h"

AssetLoader::AssetLoader() = default;

AssetLoader::~AssetLoader() = default;
