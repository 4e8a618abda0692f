/*
 * Opens a profiler scope and, while a graphics system with a device is running, a device debug
 * marker, both for the object's lifetime.
 */
#include "render/device/D3DPerfScopedEvent.h"

#include "platform/gl/GfxDevice.h"
#include "render/device/GraphicsSystem2.h"

D3DPerfScopedEvent::D3DPerfScopedEvent(const String& szName)
    : profileConnector(szName, "D3DPSE"_s, false), pushed(false) {
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        if (gfx::Device* device = graphics->getDevice()) {
            device->pushMarker(szName.view());
            // The destructor pops only when this is set, so a marker is never popped without a
            // matching push.
            pushed = true;
        }
}

D3DPerfScopedEvent::~D3DPerfScopedEvent() {
    if (pushed)
        if (GraphicsSystem2* graphics = GraphicsSystem2::current())
            if (gfx::Device* device = graphics->getDevice())
                device->popMarker();
}
