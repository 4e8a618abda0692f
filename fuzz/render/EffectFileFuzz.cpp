// Effect descriptions: any text is read or refused with a reason.
#include "render/effects/EffectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    gfx::EffectDesc desc;
    std::string why;
    auto reader = [](const std::string& name, std::string& out) {
        if (name == "missing.glsl")
            return false;
        out = "void main() {}\n";
        return true;
    };
    if (!EffectFile::parse(text, reader, desc, &why) && why.empty())
        __builtin_trap();
    return 0;
}
