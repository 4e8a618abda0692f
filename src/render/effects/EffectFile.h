#pragma once

#include "platform/gl/GfxTypes.h"

#include <functional>
#include <string>

// Reads an effect file of ours: a JSON description of the declared
// parameters (name -> type), the techniques and their passes (shader source
// files, defines, render state), and an optional common shader header.
//
//   { "common": "common.glsl",
//     "params": { "modelToWorld": "mat4", "alpha": "float",
//                 "diffuseMap_texture": { "type": "texture", "filter": "linear", "wrap": "repeat" },
//                 "bones": { "type": "mat4[]", "count": 4 } },
//     "techniques": { "Crappy": [ { "vs": "model.vert", "fs": "gbuffer.frag", "defines": ["INSTANCED"],
//                                   "state": { "cull": "back", "depth": "lessequal", "depthWrite": true,
//                                              "blend": "none" } } ] } }
//
// Types: float, vec4, mat4, float[], vec4[], mat4[], texture. Shader files
// are plain names in the effect's folder, fetched through `readSource`.
class EffectFile {
public:
    typedef std::function<bool(const std::string& name, std::string& text)> SourceReader;

    // False, with the reason in `why`, for text that is not such a
    // description, or names a source file that cannot be read.
    static bool parse(const std::string& text, const SourceReader& readSource, gfx::EffectDesc& out,
                      std::string* why = nullptr);

    // A plain file name: not empty, no separator, no "..", no zero byte.
    static bool isPlainName(const std::string& name);
};
