#pragma once

#include "platform/gl/GfxTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

class Device;

// A compiled effect: declared parameters with their current values, and
// techniques of passes (a linked program and its render state each).
// Parameter values live in the effect and persist across passes, batches and
// frames; beginPass applies the pass's state and hands every value to its
// program. A declared parameter that a program does not use is accepted and
// ignored.
class Effect {
public:
    ~Effect();

    // Index of a technique / parameter, -1 when not declared.
    int technique(std::string_view name) const;
    int param(std::string_view name) const;
    // kOk, or kInvalidCall for an unknown index (the current one stays).
    Code setTechnique(int index);
    int currentTechnique() const;
    // The value's bytes: a whole value of the declared type, or for array
    // types any whole number of elements up to the declared count.
    // kInvalidCall for a size that does not fit.
    Code setValue(int param, const void* bytes, size_t size);
    Code setTexture(int param, Texture* texture);

    // Passes of the current technique (0 when none is set).
    unsigned begin();
    Code beginPass(unsigned pass);
    void endPass();
    void end();
    bool inPass() const;

    void onLost();
    void onReset();

    struct Impl;

private:
    friend class Device;
    Effect();
    static std::unique_ptr<Effect> compile(const EffectDesc& desc, bool clipZeroToOne, std::string* messages,
                                           Code* code);
    std::unique_ptr<Impl> impl;
};

}  // namespace gfx
