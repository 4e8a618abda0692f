#pragma once

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "game/menus/GlobalSubscriptions.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <vector>

class QuadComponent2;

// A slide show on the "graphics2" quad of its entity (under whatever key the
// level script registers for it): Page Up and Page Down ("KeyDownMessage" 33
// and 34) step back and forth through the slide list without wrapping, and B
// (66) on the last slide changes to the level nextLevel at once, while the
// key is delivered (the game loop's immediate change, as the console's
// "changeLevel" does it). Keys do nothing with an empty list or without the
// quad.
class AlphaHack : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AlphaHack)
public:
    // Subscribes the key handler, requests every slide's picture once and
    // shows the first.
    void onLoadComplete() override;
    // Withdraws the key handler.
    void onMurder() override;
    void handleKeyDownMessage(const ReflectorPtr& messageType, unsigned key);

    void setNextLevel(String val) { nextLevel = val; }
    // Appends the texts of a Python sequence to the slide list. A sequence
    // that cannot be read, or an item that is not a text, raises to the
    // calling script; the items before it stay appended.
    void setSlideList(const PythonObject& slides);
    // Appends one slide (code's way of filling the list).
    void addSlide(const String& name) { slideList.push_back(name); }

    uint32_t getCurrentSlide() const { return currentSlide; }
    const std::vector<String>& getSlideList() const { return slideList; }
    String getNextLevel() const { return nextLevel; }

protected:
    AlphaHack();
    ~AlphaHack() override;

private:
    QuadComponent2* quad() const;

    uint32_t currentSlide;
    std::vector<String> slideList;
    String nextLevel;
    GlobalSubscriptions subscriptions;
};
