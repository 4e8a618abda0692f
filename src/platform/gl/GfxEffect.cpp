/*
 * Turns an effect description into one linked GL program per pass, grouped into named techniques,
 * and feeds those programs the parameter values it keeps on the CPU side. compile() makes each
 * texture parameter's texture unit and samplers, compiles every pass from a generated prologue
 * plus the common and stage sources, links it, and records each parameter's uniform location per
 * pass. At draw time the order is setTechnique, begin, then beginPass/endPass for each pass, then
 * end. beginPass applies the pass's fixed-function state and uploads every parameter. setValue and
 * setTexture upload at once while a pass is active, and otherwise only store the value for the
 * next beginPass.
 */
#include "platform/gl/GfxEffect.h"

#include "platform/gl/GfxResources.h"

#include <epoxy/gl.h>

#include <cstring>

namespace gfx {

namespace {

// Bytes in one element of a parameter: 4 for a float, 16 for four floats, 64 for sixteen floats.
// Any other type, such as a texture, gives 0, which setValue rejects.
size_t elementBytes(ParamType t) {
    switch (t) {
        case ParamType::Float:
        case ParamType::FloatArray:
            return 4;
        case ParamType::Vec4:
        case ParamType::Vec4Array:
            return 16;
        case ParamType::Mat4:
        case ParamType::Mat4Array:
            return 64;
        default:
            return 0;
    }
}

// Array parameters may be given fewer elements than their count. Their uniform may also only be
// found under "name[0]".
bool isArray(ParamType t) {
    return t == ParamType::FloatArray || t == ParamType::Vec4Array || t == ParamType::Mat4Array;
}

// Put in front of every shader: the version, the attribute locations and the
// clip-space convention (y flipped so that row 0 of a target is its top row;
// depth 0..1 as the engine's projections give it).
std::string prologue(bool vertex, bool clipZeroToOne, const std::vector<std::string>& defines) {
    // The version line has to come first, so the defines follow it. Each define becomes a flag set
    // to 1; for example "SHADOW" gives "#define SHADOW 1".
    std::string s = "#version 330 core\n";
    s += vertex ? "#define KV_VERTEX 1\n" : "#define KV_FRAGMENT 1\n";
    for (const std::string& d : defines)
        s += "#define " + d + " 1\n";
    s += "#define KV_LOC_POSITION 0\n#define KV_LOC_NORMAL 1\n#define KV_LOC_TANGENT 2\n#define KV_LOC_BITANGENT 3\n"
         "#define KV_LOC_TEXCOORD0 4\n";
    if (vertex) {
        // Negating y makes row 0 the top row. When the projection's depth runs 0..w, z is also
        // remapped to GL's -w..w: z' = 2z - w, so z = 0 gives -w and z = w gives w.
        s += "vec4 kvClip(vec4 p) {\n    p.y = -p.y;\n";
        if (!clipZeroToOne)
            s += "    p.z = 2.0 * p.z - p.w;\n";
        s += "    return p;\n}\n";
    }
    return s;
}

// The common header is source string 1 and the stage's own file source
// string 2, each counted from line 1, so that the compiler's messages point
// into the files as written.
constexpr int kCommonSourceNumber = 1;
constexpr int kStageSourceNumber = 2;

std::string stageText(const std::string& prologueText, const std::string& common, const std::string& source) {
    std::string s = prologueText;
    if (!common.empty())
        s += "#line 1 " + std::to_string(kCommonSourceNumber) + "\n" + common + "\n";
    s += "#line 1 " + std::to_string(kStageSourceNumber) + "\n" + source;
    return s;
}

// The compiler's log with each "<source number>:" at the start of a line
// replaced by the name of that file.
std::string nameSources(const std::string& log, const std::string& commonFile, const std::string& stageFile) {
    // Goes line by line. Only a prefix of one to three digits directly followed by ':' is
    // rewritten; for example "2:14(5): error" with stageFile "sky.frag" becomes "sky.frag:14(5):
    // error". Other lines pass through unchanged, and every output line, the last included, ends
    // in a newline.
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        // The limit of three digits also keeps stoi well within int range.
        if (digits > 0 && digits < 4 && digits < line.size() && line[digits] == ':') {
            const int number = std::stoi(line.substr(0, digits));
            const std::string& file = number == kStageSourceNumber    ? stageFile
                                      : number == kCommonSourceNumber ? commonFile
                                                                      : std::string();
            if (!file.empty())
                line = file + line.substr(digits);
        }
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// Returns the shader even when compilation fails, so the caller can attach and delete both stages
// the same way. ok is only ever cleared, so one flag can cover several stages.
GLuint compileStage(GLenum stage, const std::string& text, const std::string& commonFile, const std::string& file,
                    std::string& log, bool& ok) {
    GLuint shader = glCreateShader(stage);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint status = 0, length = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating NUL, so a length of 1 means an empty log. c_str()
    // then trims the string at that NUL.
    if (length > 1) {
        std::string l(size_t(length), '\0');
        glGetShaderInfoLog(shader, length, nullptr, l.data());
        const std::string name = file.empty() ? std::string() : " " + file;
        log += (stage == GL_VERTEX_SHADER ? "vertex shader" : "fragment shader") + name + ":\n" +
               nameSources(l.c_str(), commonFile, file);
    }
    if (!status)
        ok = false;
    return shader;
}

}  // namespace

// params and every Pass::locations share one index per parameter. current stays -1 until
// setTechnique, and pass is -1 outside beginPass/endPass.
struct Effect::Impl {
    struct Param {
        std::string name;
        ParamDesc desc;
        std::vector<uint8_t> value;
        Texture* texture = nullptr;
        // The texture unit, given in declaration order among texture parameters only; -1 for other
        // types.
        int unit = -1;
        GLuint sampler = 0;
        // Nearest texel of the top level: for flat textures, which read the
        // same under every filter.
        GLuint flatSampler = 0;
    };
    struct Pass {
        GLuint program = 0;
        PassState state;
        std::vector<GLint> locations;  // per parameter, -1 when unused
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };
    std::vector<Param> params;
    std::vector<Technique> techniques;
    int current = -1;
    bool begun = false;
    int pass = -1;

    // Skips parameters that this pass's program does not use. Values that were never set are also
    // skipped, so the uniform keeps what the program already holds. The element count comes from
    // the byte size; for example a 48-byte Vec4Array is sent as 3 vectors.
    void upload(const Pass& p, size_t index) const {
        const Param& param = params[index];
        const GLint loc = p.locations[index];
        if (loc < 0)
            return;
        if (param.desc.type == ParamType::Texture) {
            glActiveTexture(GL_TEXTURE0 + GLenum(param.unit));
            glBindTexture(GL_TEXTURE_2D, param.texture ? param.texture->name : 0);
            // A flat texture is read through the nearest-texel sampler; an empty slot binds
            // texture 0.
            glBindSampler(GLuint(param.unit), param.texture && param.texture->flat ? param.flatSampler : param.sampler);
            return;
        }
        if (param.value.empty())
            return;
        const auto* f = reinterpret_cast<const GLfloat*>(param.value.data());
        const GLsizei n = GLsizei(param.value.size() / elementBytes(param.desc.type));
        switch (param.desc.type) {
            case ParamType::Float:
            case ParamType::FloatArray:
                glUniform1fv(loc, n, f);
                break;
            case ParamType::Vec4:
            case ParamType::Vec4Array:
                glUniform4fv(loc, n, f);
                break;
            default:
                // The sixteen floats as handed over, unchanged.
                glUniformMatrix4fv(loc, n, GL_FALSE, f);
                break;
        }
    }
};

Effect::Effect() : impl(std::make_unique<Impl>()) {}

// Only texture parameters have samplers; zero names are skipped.
Effect::~Effect() {
    for (Impl::Technique& t : impl->techniques)
        for (Impl::Pass& p : t.passes)
            glDeleteProgram(p.program);
    for (Impl::Param& p : impl->params)
        for (GLuint sampler : {p.sampler, p.flatSampler})
            if (sampler)
                glDeleteSamplers(1, &sampler);
}

// Every pass is still compiled after a failure so that all messages are gathered. Any failure,
// though, returns null, and the partly built effect is destroyed together with its programs and
// samplers.
std::unique_ptr<Effect> Effect::compile(const EffectDesc& desc, bool clipZeroToOne, std::string* messages, Code* code) {
    std::unique_ptr<Effect> effect(new Effect());
    Impl& e = *effect->impl;
    int units = 0;
    for (const auto& [name, pd] : desc.params) {
        Impl::Param p;
        p.name = name;
        p.desc = pd;
        if (pd.type == ParamType::Texture) {
            // With no texture parameters set yet, the first one gets unit 0, the second unit 1,
            // and so on.
            p.unit = units++;
            glGenSamplers(1, &p.sampler);
            // Linear filtering also blends between mip levels; nearest filtering samples the top
            // level only.
            glSamplerParameteri(p.sampler, GL_TEXTURE_MIN_FILTER,
                                pd.linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
            glSamplerParameteri(p.sampler, GL_TEXTURE_MAG_FILTER, pd.linearFilter ? GL_LINEAR : GL_NEAREST);
            const GLint wrap = pd.wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_T, wrap);
            glGenSamplers(1, &p.flatSampler);
            glSamplerParameteri(p.flatSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glSamplerParameteri(p.flatSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glSamplerParameteri(p.flatSampler, GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(p.flatSampler, GL_TEXTURE_WRAP_T, wrap);
        }
        e.params.push_back(std::move(p));
    }
    std::string log;
    bool ok = true;
    for (const auto& [name, td] : desc.techniques) {
        Impl::Technique tech;
        tech.name = name;
        for (const PassDesc& pd : td.passes) {
            bool passOk = true;
            std::string passLog;
            // The fragment stage is compiled even when the vertex stage fails, so that the log
            // holds the errors of both.
            GLuint vs = compileStage(GL_VERTEX_SHADER,
                                     stageText(prologue(true, clipZeroToOne, pd.defines), desc.common, pd.vertexSource),
                                     desc.commonFile, pd.vertexFile, passLog, passOk);
            GLuint fs =
                compileStage(GL_FRAGMENT_SHADER,
                             stageText(prologue(false, clipZeroToOne, pd.defines), desc.common, pd.fragmentSource),
                             desc.commonFile, pd.fragmentFile, passLog, passOk);
            Impl::Pass pass;
            pass.state = pd.state;
            pass.program = glCreateProgram();
            glAttachShader(pass.program, vs);
            glAttachShader(pass.program, fs);
            // Linking is tried only when both stages compiled.
            if (passOk) {
                glLinkProgram(pass.program);
                GLint status = 0, length = 0;
                glGetProgramiv(pass.program, GL_LINK_STATUS, &status);
                glGetProgramiv(pass.program, GL_INFO_LOG_LENGTH, &length);
                if (length > 1) {
                    std::string l(size_t(length), '\0');
                    glGetProgramInfoLog(pass.program, length, nullptr, l.data());
                    passLog += "link: " + std::string(l.c_str()) + "\n";
                }
                passOk = status != 0;
            }
            // The shaders can be deleted here because GL keeps them alive while they are attached
            // to the program.
            glDeleteShader(vs);
            glDeleteShader(fs);
            if (!passLog.empty())
                log += "technique " + name + ", pass " + std::to_string(tech.passes.size()) + ":\n" + passLog;
            // A failed pass is dropped from the technique, and its program is freed at once.
            if (!passOk) {
                ok = false;
                glDeleteProgram(pass.program);
                continue;
            }
            // glUniform1i acts on the current program, so the program is made current here to fix
            // each sampler uniform to its unit once.
            glUseProgram(pass.program);
            for (const Impl::Param& p : e.params) {
                GLint loc = glGetUniformLocation(pass.program, p.name.c_str());
                if (loc < 0 && isArray(p.desc.type))
                    loc = glGetUniformLocation(pass.program, (p.name + "[0]").c_str());
                if (loc >= 0 && p.desc.type == ParamType::Texture)
                    glUniform1i(loc, p.unit);
                pass.locations.push_back(loc);
            }
            tech.passes.push_back(std::move(pass));
        }
        e.techniques.push_back(std::move(tech));
    }
    // Unbinds the program; beginPass binds the one it needs.
    glUseProgram(0);
    if (messages)
        *messages = log;
    // The messages were already handed out above, so they are also delivered on failure.
    if (!ok) {
        if (code)
            *code = kInvalidData;
        return nullptr;
    }
    if (code)
        *code = kOk;
    return effect;
}

// Linear search; the first match wins, and -1 is returned when the name is absent.
int Effect::technique(std::string_view name) const {
    for (size_t i = 0; i < impl->techniques.size(); ++i)
        if (impl->techniques[i].name == name)
            return int(i);
    return -1;
}

int Effect::param(std::string_view name) const {
    for (size_t i = 0; i < impl->params.size(); ++i)
        if (impl->params[i].name == name)
            return int(i);
    return -1;
}

// Changes only the technique index; begin has to be called again to get its pass count.
Code Effect::setTechnique(int index) {
    if (index < 0 || size_t(index) >= impl->techniques.size())
        return kInvalidCall;
    impl->current = index;
    return kOk;
}

int Effect::currentTechnique() const {
    return impl->current;
}

// A scalar, vector or matrix needs exactly one element. An array needs a whole number of elements,
// at most count; for example a Vec4Array of count 4 takes 32 bytes (2 vectors) but rejects 80 (5
// vectors) and 20 (not whole). Zero bytes empties an array's value, and upload then skips it.
Code Effect::setValue(int index, const void* bytes, size_t size) {
    if (index < 0 || size_t(index) >= impl->params.size())
        return kInvalidCall;
    Impl::Param& p = impl->params[size_t(index)];
    const size_t element = elementBytes(p.desc.type);
    if (element == 0)
        return kInvalidCall;
    const bool fits =
        isArray(p.desc.type) ? size % element == 0 && size / element <= size_t(p.desc.count) : size == element;
    if (!fits || (size && !bytes))
        return kInvalidCall;
    p.value.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    // beginPass already uploaded the old value, so a change made inside a pass has to be sent now.
    // Outside a pass it waits for the next beginPass.
    if (impl->pass >= 0)
        impl->upload(impl->techniques[size_t(impl->current)].passes[size_t(impl->pass)], size_t(index));
    return kOk;
}

// Stores the pointer only; the texture must stay alive while the effect uses it.
Code Effect::setTexture(int index, Texture* texture) {
    if (index < 0 || size_t(index) >= impl->params.size() ||
        impl->params[size_t(index)].desc.type != ParamType::Texture)
        return kInvalidCall;
    impl->params[size_t(index)].texture = texture;
    if (impl->pass >= 0)
        impl->upload(impl->techniques[size_t(impl->current)].passes[size_t(impl->pass)], size_t(index));
    return kOk;
}

// Returns the number of passes to loop over. With no technique chosen it returns 0 and does not
// enter the begun state.
unsigned Effect::begin() {
    if (impl->current < 0)
        return 0;
    impl->begun = true;
    return unsigned(impl->techniques[size_t(impl->current)].passes.size());
}

// Every piece of state is set on each call because nothing is restored between passes. The program
// is made current before the uploads because glUniform acts on the current program.
Code Effect::beginPass(unsigned index) {
    Impl& e = *impl;
    if (!e.begun || e.current < 0 || index >= e.techniques[size_t(e.current)].passes.size())
        return kInvalidCall;
    const Impl::Pass& p = e.techniques[size_t(e.current)].passes[index];
    e.pass = int(index);
    glUseProgram(p.program);
    const PassState& st = p.state;
    if (st.cull == PassState::Cull::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(st.cull == PassState::Cull::Back ? GL_BACK : GL_FRONT);
    }
    // Indexed by the integer value of the compare enum, so this order must match that enum's
    // order; the stencil ops table below follows the same rule.
    static const GLenum funcs[] = {GL_ALWAYS,  GL_LESS,   GL_LEQUAL, GL_EQUAL,
                                   GL_GREATER, GL_GEQUAL, GL_NEVER,  GL_NOTEQUAL};
    if (st.depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(funcs[int(st.depth)]);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(st.depthWrite ? GL_TRUE : GL_FALSE);
    if (st.depthClamp)
        glEnable(GL_DEPTH_CLAMP);
    else
        glDisable(GL_DEPTH_CLAMP);
    if (st.blend == PassState::Blend::None) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // Add sums source and destination. AlphaOverColor blends colour by source alpha but keeps
        // the destination's alpha (factors zero and one). Every other mode is ordinary alpha
        // blending.
        if (st.blend == PassState::Blend::Add)
            glBlendFunc(GL_ONE, GL_ONE);
        else if (st.blend == PassState::Blend::AlphaOverColor)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (st.stencil) {
        static const GLenum ops[] = {GL_KEEP, GL_ZERO,      GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INCR_WRAP, GL_DECR_WRAP, GL_INVERT};
        glEnable(GL_STENCIL_TEST);
        // All eight stencil bits are written and compared.
        glStencilMask(0xFF);
        glStencilFunc(funcs[int(st.stencilFunc)], st.stencilRef, 0xFF);
        glStencilOpSeparate(GL_FRONT, ops[int(st.stencilFront.fail)], ops[int(st.stencilFront.depthFail)],
                            ops[int(st.stencilFront.pass)]);
        glStencilOpSeparate(GL_BACK, ops[int(st.stencilBack.fail)], ops[int(st.stencilBack.depthFail)],
                            ops[int(st.stencilBack.pass)]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    const GLboolean c = st.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(c, c, c, c);
    if (st.programPointSize)
        glEnable(GL_PROGRAM_POINT_SIZE);
    else
        glDisable(GL_PROGRAM_POINT_SIZE);
    // Uploads every parameter, because the program keeps no values from other effects' use of this
    // unit layout.
    for (size_t i = 0; i < e.params.size(); ++i)
        e.upload(p, i);
    return kOk;
}

void Effect::endPass() {
    // Depth clamping is for the pass that asked for it only: drawing outside
    // the effects (the dev bars, the device's own clears and copies) expects
    // ordinary clipping.
    Impl& e = *impl;
    // Checks that the technique and pass index are valid before reading the pass's state.
    if (e.begun && e.current >= 0 && e.pass >= 0 && size_t(e.pass) < e.techniques[size_t(e.current)].passes.size() &&
        e.techniques[size_t(e.current)].passes[size_t(e.pass)].state.depthClamp)
        glDisable(GL_DEPTH_CLAMP);
    e.pass = -1;
}

// Leaves the rest of the GL state as the last pass set it.
void Effect::end() {
    impl->pass = -1;
    impl->begun = false;
}

bool Effect::inPass() const {
    return impl->pass >= 0;
}

// Loss only ends any effect in progress. onReset has nothing to rebuild, because GL programs and
// samplers survive a device reset.
void Effect::onLost() {
    end();
}

void Effect::onReset() {}

}  // namespace gfx
