/*
 * Keeps the compiled effects by name and is the renderer's way to reach them. CreateShader reads a
 * name's ".fxo" description, parses it with EffectFile, reads the sources from the same folder and
 * compiles on the main device. Any failure on that path reports and ends the process. The other
 * methods look an effect up by name or pointer and forward to gfx::Effect. They return UNKNOWN_KEY
 * for a missing effect, technique or parameter. Device loss and reset are passed to every held
 * effect.
 */
#include "render/effects/ShaderBank.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ReportSite.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "platform/gl/GfxDevice.h"
#include "platform/gl/GfxEffect.h"
#include "render/effects/EffectFile.h"

#include <fstream>
#include <sstream>

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kEffectFailed{"ShaderBank", 46};
constexpr ReportSite kUnknownEffect{"ShaderBank", 72};
constexpr ReportSite kParameterNotSet{"ShaderBank", 179};

// Binary mode keeps the bytes as they are. It returns false when the file cannot be opened or a
// read error occurs. An empty file gives true with empty text.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in.good())
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

// Never returns. The critical report is followed by ending the process.
[[noreturn]] void effectFailed(const String& fxName, const std::string& text) {
    const String message = formatText("Errors occurred while processing effect %s:\n\n%s", fxName, text);
    KV_REPORT_AT(AM_CRITICAL_ASSERT, kEffectFailed, message.toCString());
    Assertions::endProcess();
}

}  // namespace

// Without a device, CreateShader reads and parses the file and then stops at the device check.
ShaderBank::ShaderBank() : mainDevice(nullptr) {}

ShaderBank::ShaderBank(gfx::Device* mainDevice_) : mainDevice(mainDevice_) {}

ShaderBank::~ShaderBank() {
    shutdown();
}

// For example, "ff.fx" maps to "../assets/shaders/ff.fxo", relative to the working directory.
String ShaderBank::effectPath(const String& fxName) {
    // The description beside the named source: "ff.fx" is read from ff.fxo.
    return "../assets/shaders/"_s + fxName + "o"_s;
}

void ShaderBank::CreateShader(const String& fxName) {
    FunctionTimeProfiler profile("ShaderBank::CreateShader"_s, fxName, true);
    // Returns before any file is read, so a second call for a name already held does not reload
    // it.
    if (vFX.count(fxName))
        return;  // the effect held first stays; nothing new is made
    const std::string path = effectPath(fxName).toCString();
    // A name with a separator, a zero byte or ".." is refused before any file is opened.
    if (!EffectFile::isPlainName(fxName.toCString()))
        effectFailed(fxName, "\"" + std::string(fxName.toCString()) + "\" is not a plain effect file name");
    std::string text;
    if (!readText(path, text))
        effectFailed(fxName, "cannot read " + path);
    // This includes the last '/', so for example sources are read from "../assets/shaders/".
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    gfx::EffectDesc desc;
    std::string why;
    // The reader captures the folder by reference. It is only called during this parse.
    if (!EffectFile::parse(
            text, [&](const std::string& name, std::string& out) { return readText(folder + name, out); }, desc, &why))
        effectFailed(fxName, path + ": " + why);
    if (!mainDevice)
        effectFailed(fxName, "no graphics device");
    std::string messages;
    gfx::Code code = gfx::kOk;
    // The compiler's messages may be filled even when an effect is made.
    std::unique_ptr<gfx::Effect> effect = mainDevice->createEffect(desc, &messages, &code);
    // The compiler's messages name the shader files; the effect file they
    // were listed in goes in front.
    if (!effect)
        effectFailed(fxName,
                     path + ":\n" + (messages.empty() ? std::string("the effect could not be made") : messages));
    // Messages from a successful compile are logged at error level but do not stop the load.
    if (!messages.empty())
        KV_LOG(Logger_::I_ERROR,
               formatText("Output from shader compiler in effect %s:\n%s:\n%s", fxName, path, messages));
    vFX.emplace(fxName, std::move(effect));
}

void ShaderBank::onLostDevice() {
    for (auto& [name, fx] : vFX)
        fx->onLost();
}

void ShaderBank::onResetDevice() {
    for (auto& [name, fx] : vFX)
        fx->onReset();
}

// Destroys every held effect, and the destructor runs this too.
void ShaderBank::shutdown() {
    vFX.clear();
}

// Null for a name never created.
gfx::Effect* ShaderBank::getShader(const String& fxName) const {
    auto it = vFX.find(fxName);
    return it == vFX.end() ? nullptr : it->second.get();
}

int ShaderBank::getShaderTechnique(const String& fxName, const String& functionName) const {
    return getShaderTechnique(getShader(fxName), functionName);
}

int ShaderBank::getShaderTechnique(gfx::Effect* mFX, const String& functionName) const {
    // Returns -1 when there is no effect; otherwise it is whatever the effect answers for the
    // name.
    return mFX ? mFX->technique(functionName.view()) : -1;
}

ErrorCode ShaderBank::setShaderTechnique(gfx::Effect* mFX, int mhTech) {
    if (!mFX)
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    const gfx::Code hr = mFX->setTechnique(mhTech);
    // A failing device code becomes DX_ERROR. Either way the raw code is kept.
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS, hr);
}

ErrorCode ShaderBank::setShaderTechnique(const String& fxName, int mhTech) {
    return setShaderTechnique(getShader(fxName), mhTech);
}

ErrorCode ShaderBank::setShaderTechnique(gfx::Effect* mFX, const String& functionName) {
    const int tech = getShaderTechnique(mFX, functionName);
    // An unknown technique returns before setTechnique is called.
    if (tech < 0)
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    return setShaderTechnique(mFX, tech);
}

ErrorCode ShaderBank::setShaderTechnique(const String& fxName, const String& functionName) {
    return setShaderTechnique(getShader(fxName), functionName);
}

unsigned ShaderBank::BeginShader(const String& fxName) {
    gfx::Effect* fx = getShader(fxName);
    // Returns 0 when the effect is unknown.
    return fx ? fx->begin() : 0;
}

void ShaderBank::BeginPass(const String& fxName, unsigned pass) {
    // BeginPass, EndPass and EndShader ignore an unknown effect without a report.
    if (gfx::Effect* fx = getShader(fxName))
        fx->beginPass(pass);
}

void ShaderBank::EndPass(const String& fxName) {
    if (gfx::Effect* fx = getShader(fxName))
        fx->endPass();
}

void ShaderBank::EndShader(const String& fxName) {
    if (gfx::Effect* fx = getShader(fxName))
        fx->end();
}

ErrorCode ShaderBank::setRawVariable(const String& fxName, const String& varName, const void* val, size_t size) {
    gfx::Effect* fx = getShader(fxName);
    // Only this by-name overload reports an unknown effect. The pointer overload returns
    // UNKNOWN_KEY for a null effect silently.
    if (!fx) {
        const String message = formatText("Attempt to set parameter %s in unknown effect %s", varName, fxName);
        KV_REPORT_AT(AM_ASSERT, kUnknownEffect, message.toCString());
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    }
    return setRawVariable(fx, varName, val, size);
}

ErrorCode ShaderBank::setRawVariable(gfx::Effect* mFX, const String& varName, const void* val, size_t size) {
    const int param = mFX ? mFX->param(varName.view()) : -1;
    // A parameter the effect does not declare returns UNKNOWN_KEY without a report.
    if (param < 0)
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    const gfx::Code hr = mFX->setValue(param, val, size);
    // Only a failing set is reported.
    if (gfx::failed(hr)) {
        const ErrorCode ec(ErrorCode::DX_ERROR, hr);
        const String message = "Error setting shader parameter "_s + varName + ": "_s + ec.getLongErrorString();
        KV_REPORT_AT(AM_VERIFY, kParameterNotSet, message.toCString());
        return ec;
    }
    return ErrorCode(ErrorCode::SUCCESS, hr);
}

ErrorCode ShaderBank::setTexture(gfx::Effect* mFX, const String& varName, gfx::Texture* texture) {
    // Same lookup as setRawVariable, but failures are returned without any report.
    const int param = mFX ? mFX->param(varName.view()) : -1;
    if (param < 0)
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    const gfx::Code hr = mFX->setTexture(param, texture);
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS, hr);
}
