#pragma once

#include <memory>
#include <string>

namespace snd {

struct DeviceConfig;

// The platform's audio output: the device, its one context (made current
// while open) and, for a loopback device, the rendering on request. Opening
// is done once; the context stays current until close.
class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // True when a device is open (also when it was already). False, with the
    // reason in why, when no device or no context can be had.
    bool open(const DeviceConfig& config, std::string& why);
    // A context is current: sources and buffers can be made.
    bool isOpen() const;
    // Renders `frames` frames of interleaved float samples; zeros unless
    // this is an open loopback device.
    void render(float* out, int frames);
    // Destroys the context and closes the device; every source and buffer
    // must be gone before.
    void close();

private:
    struct Handles;
    std::unique_ptr<Handles> handles;
    bool loopback = false;
    int channels = 2;
};

}  // namespace snd
