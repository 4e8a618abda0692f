/*
 * Empty constructor and destructor of the abstract loader base; each subclass supplies startLoad.
 */
#include "core/io/AssetLoader.h"

AssetLoader::AssetLoader() = default;

AssetLoader::~AssetLoader() = default;
