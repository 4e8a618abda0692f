#pragma once

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <vector>

class LightComponent;

// A slide show projected by a light: Page Up and Page Down (virtual keys 33
// and 34 of "KeyDownMessage", from the global post office) give the light at
// "light/graphics2" below the component's entity the texture of the previous
// or next slide. Nothing happens at either end of the list, with an empty
// list, or when the entity has no such light.
//
// The key handler is subscribed by the load step and withdrawn when the
// component dies.
class PresentationComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(PresentationComponent)
public:
    // A stored flag; the component itself never reads it.
    bool getLightOn() const { return lightOn; }
    void setLightOn(bool state) { lightOn = state; }

    // Appends the texts of a Python sequence to the slide list, in order.
    // The current slide and the light stay as they are. A sequence item that
    // is not a text is reported; the items before it stay appended.
    void setSlideList(const PythonObject& slides);
    // Appends one slide (code's way of filling the list).
    void addSlide(const String& name) { slideList.push_back(name); }

    // Subscribes the key handler and, with slides already listed, requests
    // every slide's texture through the light and shows slide 0.
    void onLoadComplete() override;
    // Withdraws the key handler.
    void onMurder() override;

    // Page Up: the previous slide; Page Down: the next one.
    void handleKeyDownMessage(const ReflectorPtr& messageType, unsigned key);

    int32_t getCurrentSlide() const { return currentSlide; }
    const std::vector<String>& getSlideList() const { return slideList; }

protected:
    PresentationComponent();
    ~PresentationComponent() override;

private:
    LightComponent* findLight() const;
    void show(int32_t slide);

    bool lightOn;
    int32_t currentSlide;
    std::vector<String> slideList;
    ReflectorPtr keyHandler;  // what was subscribed, to withdraw it
};
