#include "game/menus/CheckBoxComponent.h"

#include "core/message/MessageType.h"
#include "reflection/python/PythonSequences.h"
#include "render/drawables/QuadComponent2.h"

CheckBoxComponent::CheckBoxComponent() : checked(false) {}

CheckBoxComponent::~CheckBoxComponent() = default;

void CheckBoxComponent::onLoadComplete() {
    ButtonComponent::onLoadComplete();
    setChecked(checked);
}

void CheckBoxComponent::handleMouseMessage(const ReflectorPtr& messageType, unsigned, float, float) {
    // An inactive check box is never HOVERED, so `active` needs no test.
    if (messageType.get() != &MouseDownMessage || state != HOVERED)
        return;
    setChecked(!checked);
    runFunction();
}

void CheckBoxComponent::setChecked(bool check) {
    checked = check;
    const size_t index = check ? 1 : 0;
    if (index >= imageList.size())
        return;
    if (QuadComponent2* quad = getSiblingAs<QuadComponent2>("graphics2"_s).lookup().get())
        quad->setTexture(imageList[index]);
}

void CheckBoxComponent::setImageList(const PythonObject& images) {
    // A sequence that cannot be read raises to the calling script; the names
    // before the bad item stay listed.
    forEachStringItem(images, [this](const String& name) { imageList.push_back(name); });
}
