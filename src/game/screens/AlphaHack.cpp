/*
 * Runs a slide show on the sibling quad. Loading requests every slide texture and shows the first.
 * Each key-down message then steps currentSlide by one either way, or changes level when it
 * arrives on the last slide.
 */
#include "game/screens/AlphaHack.h"

#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "reflection/python/PythonSequences.h"
#include "render/drawables/QuadComponent2.h"

namespace {

constexpr unsigned kPageUp = 33;
constexpr unsigned kPageDown = 34;
constexpr unsigned kB = 66;

}  // namespace

AlphaHack::AlphaHack() : currentSlide(0) {}

AlphaHack::~AlphaHack() = default;

QuadComponent2* AlphaHack::quad() const {
    // The quad is looked up on each call, so the result is null whenever the "graphics2" sibling
    // is absent.
    return getSiblingAs<QuadComponent2>("graphics2"_s).lookup().get();
}

void AlphaHack::setSlideList(const PythonObject& slides) {
    forEachStringItem(slides, [this](const String& name) { slideList.push_back(name); });
}

void AlphaHack::onLoadComplete() {
    AbstractComponent::onLoadComplete();
    subscriptions.subscribe(*this, KeyDownMessage, "handleKeyDownMessage");
    QuadComponent2* q = quad();
    if (!q || slideList.empty())
        return;
    // Every slide is requested once, so stepping later finds it loaded.
    for (const String& name : slideList)
        q->setTexture(name);
    // The loop leaves the last slide's texture set, so the first slide is set again to show it.
    q->setTexture(slideList.front());
}

void AlphaHack::onMurder() {
    subscriptions.withdrawAll();
    AbstractComponent::onMurder();
}

void AlphaHack::handleKeyDownMessage(const ReflectorPtr&, unsigned key) {
    QuadComponent2* q = quad();
    if (!q || slideList.empty())
        return;
    // The list is non-empty here, so size() - 1 cannot wrap; last is the highest index
    // currentSlide may reach.
    const uint32_t last = static_cast<uint32_t>(slideList.size() - 1);
    if (key == kPageUp && currentSlide != 0) {
        q->setTexture(slideList[--currentSlide]);
    } else if (key == kPageDown && currentSlide < last) {
        q->setTexture(slideList[++currentSlide]);
    } else if (key == kB && currentSlide == last) {
        // Without a game loop, B does nothing.
        if (GameLoopSystem* loop = GameLoop())
            loop->changeLevelNow(nextLevel);
    }
}
