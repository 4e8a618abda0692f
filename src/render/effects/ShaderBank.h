#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"

#include <cstddef>
#include <map>
#include <memory>

namespace gfx {
class Device;
class Effect;
struct Texture;
}  // namespace gfx

// Every effect of the renderer, held under its file name ("ff.fx"), and the
// one place where effects are created, selected, begun, ended and given
// parameter values. An effect "x.fx" is loaded from our effect description
// "../assets/shaders/x.fxo" and the shader sources beside it.
//
// A technique is addressed by name; unknown effect, technique or parameter
// names never reach a null effect: techniques and parameters answer
// UNKNOWN_KEY, pass counts 0.
class ShaderBank {
public:
    typedef std::map<String, std::unique_ptr<gfx::Effect>> vectorFX;

    ShaderBank();
    explicit ShaderBank(gfx::Device* mainDevice_);
    ~ShaderBank();
    ShaderBank(const ShaderBank&) = delete;
    ShaderBank& operator=(const ShaderBank&) = delete;

    void setDirectDevice(gfx::Device* mainDevice_) { mainDevice = mainDevice_; }

    // Loads and compiles the effect, logging the time it took. A file that
    // cannot be read, a broken description and a shader that does not
    // compile are critical ("Errors occurred while processing effect %s:\n\n%s"):
    // logged, then the process ends. Compiler warnings are logged as errors
    // and the effect is used. A name already held keeps the effect it has.
    void CreateShader(const String& fxName);
    // The path an effect name is loaded from.
    static String effectPath(const String& fxName);

    void onLostDevice();
    void onResetDevice();
    // Releases every effect.
    void shutdown();

    gfx::Effect* getShader(const String& fxName) const;
    // Technique index, -1 when the effect or the technique is not there.
    int getShaderTechnique(const String& fxName, const String& functionName) const;
    int getShaderTechnique(gfx::Effect* mFX, const String& functionName) const;
    ErrorCode setShaderTechnique(gfx::Effect* mFX, int mhTech);
    ErrorCode setShaderTechnique(const String& fxName, int mhTech);
    // UNKNOWN_KEY, without a report, for a technique (or effect) not there;
    // the current technique then stays.
    ErrorCode setShaderTechnique(gfx::Effect* mFX, const String& functionName);
    ErrorCode setShaderTechnique(const String& fxName, const String& functionName);
    // Passes of the current technique; 0 for an effect not held.
    unsigned BeginShader(const String& fxName);
    void BeginPass(const String& fxName, unsigned pass);
    void EndPass(const String& fxName);
    void EndShader(const String& fxName);

    // Unknown effect: "Attempt to set parameter %s in unknown effect %s"
    // (non-critical) and UNKNOWN_KEY. Undeclared parameter: UNKNOWN_KEY,
    // without a report. A value that does not fit the declared type:
    // "Error setting shader parameter <name>: <text>" (warning) and DX_ERROR.
    template <typename T>
    ErrorCode setVariable(const String& fxName, const String& varName, const T& var) {
        return setRawVariable(fxName, varName, &var, sizeof(T));
    }
    template <typename T>
    ErrorCode setVariable(gfx::Effect* mFX, const String& varName, const T& var) {
        return setRawVariable(mFX, varName, &var, sizeof(T));
    }
    ErrorCode setRawVariable(const String& fxName, const String& varName, const void* val, size_t size);
    ErrorCode setRawVariable(gfx::Effect* mFX, const String& varName, const void* val, size_t size);
    // A texture parameter (null: none bound).
    ErrorCode setTexture(gfx::Effect* mFX, const String& varName, gfx::Texture* texture);

    const vectorFX& effects() const { return vFX; }

private:
    gfx::Device* mainDevice;
    vectorFX vFX;
};
