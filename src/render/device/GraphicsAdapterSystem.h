#pragma once

#include "core/system/System.h"
#include "core/window/IDisplayChoice.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <vector>

// Chooses the graphics adapter the device is created on, writes the list of
// adapters to the log, and lists the display modes the game window may use,
// the best match for the desktop first.
//
// Adapters are the displays of the video system (SDL): one per monitor, the
// first one by default. The system keeps video started from its start-up to
// its shutdown, so the mode list can be read at any time in between. No
// dependencies, no updaters; the window system names it as a dependency, so it
// starts before the window is made.
class GraphicsAdapterSystem : public System, public IDisplayChoice {
    ENABLE_REFLECTOR_AND_DC(GraphicsAdapterSystem)
public:
    // One display mode: size in pixels, refresh rate in hertz (0 when the
    // driver does not tell).
    struct DisplayMode {
        int height;
        int width;
        int refreshRate;
        bool operator==(const DisplayMode&) const = default;
    };
    typedef std::vector<DisplayMode> ModeList;

    // The kind of device to make on the adapter: the hardware one, or the
    // reference one that developer adapters (a description containing
    // "PerfHUD") ask for.
    enum DeviceType : int32_t {
        DEVTYPE_HAL = 1,
        DEVTYPE_REF = 2,
    };

    // Starts video, logs "Available graphics adapters:" and one line
    // "%i: desc=%s, drv=%s" per adapter, and chooses adapter 0 with the
    // hardware device, or the last adapter whose description contains
    // "PerfHUD" with the reference device. Video that cannot be started is a
    // critical failure.
    void systemStartup() override;
    // Gives video back.
    void systemShutdown() override;
    // None.
    DependencyList systemDependencies() override;

    uint32_t getAdapterID() const override { return adapterID; }
    DeviceType getDeviceType() const { return devType; }

    // Every display mode of the chosen adapter, ordered by ModeComparator
    // against the desktop's mode: the modes that fit on the desktop first,
    // each group closest aspect ratio first, then largest, then fastest. Read
    // anew on every call. A mode list that cannot be read is a critical
    // failure ("Error while enumerating display modes").
    ModeList enumDisplayModes() const;

    // The number of display modes of the chosen adapter.
    uint32_t getNumDisplayModes();
    // A field of the mode at `modeNum` in the ordered list; 0, with a
    // warning, for an index outside the list.
    int getDisplayModeHeight(int modeNum);
    int getDisplayModeWidth(int modeNum);
    int getDisplayModeRefreshRate(int modeNum);

private:
    GraphicsAdapterSystem();
    ~GraphicsAdapterSystem() override;

    // The mode at `modeNum`, or false (with a warning naming `what`).
    bool modeAt(int modeNum, DisplayMode& out, const char* what) const;

    uint32_t adapterID;
    DeviceType devType;
    bool videoStarted;
};
