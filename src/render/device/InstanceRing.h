#pragma once

#include "core/base/ErrorCode.h"
#include "platform/gl/GfxTypes.h"

namespace gfx {
class Device;
}

// The instance records of the batches of a frame, in one dynamic buffer used
// as a ring: each lock takes the bytes after the last one without waiting
// for the draws that read the earlier ones, and starts again at the front
// (discarding what the buffer held) when the bytes do not fit behind. A
// lock larger than the buffer grows it to that size.
class InstanceRing {
public:
    // `bytes` of room for instance records; the device's error when the
    // buffer cannot be made or locked (reported as a warning).
    ErrorReturn<void*> lock(gfx::Device* device, unsigned bytes);
    // Ends the process when the device refuses.
    void unlock(gfx::Device* device);
    void release(gfx::Device* device);

    gfx::Buffer* buffer() const { return ring; }
    unsigned size() const { return ringSize; }
    // Where the last lock's records start, in bytes.
    unsigned currentStart() const { return start; }

private:
    gfx::Buffer* ring = nullptr;
    unsigned ringSize = 0;
    unsigned start = 0;
    unsigned end = 0;
};
