#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The plain types of our drawing layer (GfxDevice, GfxEffect). No GL type
// appears above the layer; resources are opaque handles owned by the device.
//
// Conventions, decided once here and kept by every shader: projections are
// left-handed with clip depth 0..1 (as the engine's maths gives them);
// matrices reach shaders as the sixteen floats the engine hands over, unchanged;
// every pass renders with y flipped so that row 0 of any target is its top
// row, texture coordinate v = 0 is the top of an image, and read-backs come
// top row first. Front faces are the clockwise ones on screen.

namespace gfx {

// Result word of a layer call, as HRESULT values (negative: failure).
typedef int32_t Code;
constexpr Code kOk = 0;
constexpr Code kFail = static_cast<Code>(0x80004005u);
constexpr Code kInvalidCall = static_cast<Code>(0x8876086Cu);
constexpr Code kOutOfVideoMemory = static_cast<Code>(0x8876017Cu);
constexpr Code kDeviceLost = static_cast<Code>(0x88760868u);
constexpr Code kDeviceNotReset = static_cast<Code>(0x88760869u);
constexpr Code kNotFound = static_cast<Code>(0x88760866u);
constexpr Code kInvalidData = static_cast<Code>(0x88760B59u);
inline bool failed(Code c) {
    return c < 0;
}

// Formats of render targets and textures.
enum class Format : int32_t {
    Unknown,
    RGBA8,  // bytes R, G, B, A
    BGRA8,  // bytes B, G, R, A (A8R8G8B8 of image files)
    BGRX8,  // as BGRA8, alpha ignored (X8R8G8B8)
    BGR8,   // three bytes B, G, R
    L8,     // one byte of luminance
    DXT1,
    DXT3,
    DXT5,
    RGBA16F,  // render targets
    R32F,     // render targets
    D24S8,    // depth-stencil
};

// Bytes of one block (4x4 texels) of a compressed format, 0 for others.
size_t blockBytes(Format f);
// Bytes of one texel of an uncompressed format, 0 for compressed ones.
size_t texelBytes(Format f);
// Bytes of one image level of w x h texels.
size_t levelBytes(Format f, uint32_t w, uint32_t h);

enum class Prim : int32_t { Triangles, Lines, Points };
enum class Semantic : int32_t { Position, Normal, Tangent, Bitangent, TexCoord };

// One vertex attribute: stream 0 (mesh) or 1 (instances), byte offset,
// float count (1..4), semantic and its index (texture coordinates count on).
struct Attrib {
    int stream;
    size_t offset;
    int components;
    Semantic semantic;
    int index;
};
// Attribute location of a semantic: position 0, normal 1, tangent 2,
// bitangent 3, texture coordinate n at 4 + n.
int attribLocation(Semantic s, int index);

// Clear flags.
enum ClearFlags : unsigned { ClearColor = 1, ClearDepth = 2, ClearStencil = 4 };

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshHz = 0;
};

// What the device is made on: a platform window (the game), or nothing, in
// which case it draws offscreen (tests) into its own back buffer.
struct PresentDesc {
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    int refreshHz = 0;
    void* window = nullptr;  // NativeWindow of the platform window, or null
};

// Opaque resources owned by the device.
struct Texture;
struct Surface;
struct Buffer;
struct Layout;

struct SurfaceDesc {
    int width = 0;
    int height = 0;
    Format format = Format::Unknown;
};

// One image level of a texture handed to the device: texels top row first.
struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The description of an effect: declared parameters, techniques and their
// passes with render state and shader sources.
enum class ParamType : int32_t { Float, Vec4, Mat4, FloatArray, Vec4Array, Mat4Array, Texture };

struct ParamDesc {
    ParamType type = ParamType::Float;
    int count = 1;  // array length for the array types
    bool linearFilter = true;
    bool wrap = true;
};

struct PassState {
    enum class Cull { None, Back, Front } cull = Cull::Back;
    enum class Depth {
        Always,
        Less,
        LessEqual,
        Equal,
        Greater,
        GreaterEqual,
        Never,
        NotEqual
    } depth = Depth::LessEqual;
    bool depthTest = true;
    bool depthWrite = true;
    // Depth clamping: fragments beyond the far plane (or before the near one)
    // are drawn at that plane's depth instead of being clipped away. Volumes
    // that stand for a region of space (a light's reach) need all of their
    // faces whatever the view's depth range; so do a decal's box faces.
    bool depthClamp = false;
    // AlphaOverColor blends the colour by the source alpha and keeps the
    // target's alpha (a decal over the albedo keeps its emissive weight).
    enum class Blend { None, Add, Alpha, AlphaOverColor } blend = Blend::None;
    bool colorWrite = true;
    bool programPointSize = false;
    // The stencil test and what each face does to the stencil buffer. Off:
    // the test passes everywhere and nothing is written.
    enum class StencilOp { Keep, Zero, Replace, Incr, Decr, IncrWrap, DecrWrap, Invert };
    struct StencilFace {
        StencilOp fail = StencilOp::Keep;       // the stencil test failed
        StencilOp depthFail = StencilOp::Keep;  // stencil passed, depth failed
        StencilOp pass = StencilOp::Keep;       // both passed
    };
    bool stencil = false;
    Depth stencilFunc = Depth::Always;  // compares ref with the stored value
    int stencilRef = 0;
    StencilFace stencilFront;
    StencilFace stencilBack;
};

struct PassDesc {
    std::string vertexSource;    // GLSL, without the common header
    std::string fragmentSource;  // GLSL, without the common header
    std::string vertexFile;      // the files they came from, for messages
    std::string fragmentFile;
    std::vector<std::string> defines;
    PassState state;
};

struct TechniqueDesc {
    std::vector<PassDesc> passes;
};

struct EffectDesc {
    std::map<std::string, ParamDesc> params;
    std::map<std::string, TechniqueDesc> techniques;
    std::string common;      // GLSL put in front of every shader of the effect
    std::string commonFile;  // the file it came from, for messages
};

}  // namespace gfx
