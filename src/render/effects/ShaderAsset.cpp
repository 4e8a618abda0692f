/*
 * Defaulted, since the effect asset holds nothing to build.
 */
#include "render/effects/ShaderAsset.h"

ShaderAsset::ShaderAsset() = default;

ShaderAsset::~ShaderAsset() = default;
