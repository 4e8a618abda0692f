/*
 * Steps a light's projected texture through a slide list in response to key presses. The load step
 * subscribes handleKeyDownMessage with the post office once, and asks the light to request every
 * slide, ending on the first. onMurder withdraws the subscription. currentSlide indexes slideList,
 * and the key handler keeps it in range.
 */
#include "render/components/PresentationComponent.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "reflection/python/PythonSequences.h"
#include "render/components/LightComponent.h"

namespace {

constexpr unsigned kPageUp = 33;
constexpr unsigned kPageDown = 34;

}  // namespace

PresentationComponent::PresentationComponent() : lightOn(false), currentSlide(0) {}

PresentationComponent::~PresentationComponent() = default;

void PresentationComponent::setSlideList(const PythonObject& slides) {
    // A sequence that cannot be read raises to the calling script; the
    // slides before the bad item stay listed.
    forEachStringItem(slides, [this](const String& name) { slideList.push_back(name); });
}

// Returns null when there is no parent, nothing at that path, or the object there is not a
// LightComponent.
LightComponent* PresentationComponent::findLight() const {
    Object* entity = getParent().lookup().get();
    Object* found = entity ? entity->getDescendantByPath("light/graphics2"_s).lookup().get() : nullptr;
    return found ? dynamic_cast<LightComponent*>(found) : nullptr;
}

// Has no bounds check; the key handler only passes indices within the list. The name is copied
// because setTexture takes a non-const reference.
void PresentationComponent::show(int32_t slide) {
    if (LightComponent* light = findLight()) {
        String name = slideList[static_cast<size_t>(slide)];
        light->setTexture(name);
    }
}

void PresentationComponent::onLoadComplete() {
    AbstractComponent::onLoadComplete();
    // This guard keeps a repeated load step from subscribing a second time.
    if (!keyHandler) {
        keyHandler = bind("handleKeyDownMessage"_s);
        PostOffice().registerMessageHandler(ReflectorPtr(&KeyDownMessage), keyHandler);
    }
    if (slideList.empty())
        return;
    LightComponent* light = findLight();
    // Logs and returns when the light is missing, so no slide is requested.
    KV_CHECK_LOG(light, Logger_::I_ERROR, , "%s: no light at \"light/graphics2\" to show the slides with.", toString());
    // Every slide is requested once, so stepping through them later finds
    // them loaded; then the first is shown.
    for (String name : slideList)
        light->setTexture(name);
    // Slide 0 is requested again last, so the light ends up holding the first slide.
    String first = slideList.front();
    light->setTexture(first);
}

void PresentationComponent::onMurder() {
    if (keyHandler) {
        PostOffice().unregisterMessageHandler(ReflectorPtr(&KeyDownMessage), keyHandler);
        // Cleared so that a later load step subscribes again and a second onMurder does nothing.
        keyHandler = ReflectorPtr();
    }
    AbstractComponent::onMurder();
}

void PresentationComponent::handleKeyDownMessage(const ReflectorPtr&, unsigned key) {
    if (slideList.empty() || (key != kPageUp && key != kPageDown) || !findLight())
        return;
    // For example, with 3 slides last is 2, so Page Down on slide 2 does nothing.
    const int32_t last = static_cast<int32_t>(slideList.size()) - 1;
    if (key == kPageUp && currentSlide > 0)
        show(--currentSlide);
    else if (key == kPageDown && currentSlide < last)
        show(++currentSlide);
}
