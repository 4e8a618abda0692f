/*
 * Hands out byte ranges of one dynamic device buffer for instance records, wrapping to the front
 * when a range does not fit behind the last. Each successful lock must be followed by unlock on
 * the same device; release drops the buffer so the next lock builds it again.
 */
#include "render/device/InstanceRing.h"

#include "core/base/Assertions.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/DeviceFailureSite.h"

ErrorReturn<void*> InstanceRing::lock(gfx::Device* device, unsigned bytes) {
    gfx::Code hr = gfx::kOk;
    // Growing makes the buffer exactly `bytes` long with end at 0, so the next lock of any size no
    // longer fits behind and wraps.
    if (!ring || ringSize < bytes) {
        release(device);
        ring = device->createBuffer(bytes, true, false, &hr);
        if (!ring) {
            const ErrorCode ec(ErrorCode::DX_ERROR, hr);
            KV_WARN(ec.getLongErrorString().toCString());
            return ErrorReturn<void*>(ec);
        }
        ringSize = bytes;
        end = 0;
    }
    unsigned first = end;
    gfx::Device::Lock mode = gfx::Device::Lock::NoOverwrite;
    // Example: size 1000, end 700, 400 bytes: 1100 > 1000, so the range starts at 0, Discard drops
    // the old contents and end becomes 400.
    if (first + bytes > ringSize) {
        first = 0;
        mode = gfx::Device::Lock::Discard;
        end = 0;
    }
    void* p = device->lock(ring, first, bytes, mode, &hr);
    if (!p) {
        const ErrorCode ec(ErrorCode::DX_ERROR, hr);
        KV_WARN(ec.getLongErrorString().toCString());
        return ErrorReturn<void*>(ec);
    }
    end += bytes;
    start = first;
    return ErrorReturn<void*>(p);
}

void InstanceRing::unlock(gfx::Device* device) {
    // A null device counts as a failed unlock and ends the process.
    const gfx::Code hr = device ? device->unlock(ring) : gfx::kInvalidCall;
    if (gfx::failed(hr)) {
        KV_REPORT_AT(
            AM_CRITICAL_ASSERT, kDeviceFailureSite,
            ("failed to unlock instance buffer\n\n"_s + ErrorCode(ErrorCode::DX_ERROR, hr).getLongErrorString())
                .toCString());
        Assertions::endProcess();
    }
}

void InstanceRing::release(gfx::Device* device) {
    if (device && ring)
        device->release(ring);
    ring = nullptr;
    ringSize = 0;
    end = 0;
}
