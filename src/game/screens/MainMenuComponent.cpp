/*
 * Runs the title screen from two entry points. handleKeyMessage arms the transition. Each frame,
 * doFrame either blinks the sibling text or, while goToLevel is set, changes the menu light and
 * calls changeLevel once elapsedTime passes kTransitionSeconds. Both phases share elapsedTime: a
 * blink and every key press reset it, and the level's frame time is added at the end of each
 * doFrame. done turns true only after a successful change, and from then on keys are ignored. A
 * failed change clears goToLevel, so blinking resumes.
 */
#include "game/screens/MainMenuComponent.h"

#include "audio/sound/SoundComponent.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/math/Random.h"
#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "render/components/LightComponent.h"
#include "render/scene/GraphicsManager2.h"

namespace {

// Master seconds from the last key press to the level change.
constexpr double kTransitionSeconds = 2.0;
// The light's change per second during the transition.
constexpr float kRedPerSecond = 3.0f;
// Blue is raised only while it is below zero, so the last step may carry it slightly past zero.
constexpr float kBluePerSecond = 3.6f;
constexpr float kFalloffPerSecond = 7.0f;

}  // namespace

MainMenuComponent::MainMenuComponent()
    : elapsedTime(0.0),
      delayTime(0.5),
      done(false),
      goToLevel(false),
      ammoSet(false),
      textVisible(true),
      transitionTime(0.0) {}

MainMenuComponent::~MainMenuComponent() = default;

// Walks up from the component to the title entity, then to that entity's parent, and down to its
// child "TitleMusic". Any missing link gives an empty handle.
Handle<Object> MainMenuComponent::titleMusic() const {
    Object* title = getParent().lookup().get();
    Object* parent = title ? title->getParent().lookup().get() : nullptr;
    Entity* music = parent ? checked_handle_cast<Entity>(parent->getChild("TitleMusic"_s)).lookup().get() : nullptr;
    return music ? unchecked_handle_cast<Object>(music->getComponentAs<SoundComponent>("sound"_s)) : Handle<Object>();
}

LightComponent* MainMenuComponent::menuFlash() const {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return nullptr;
    // The first child of the level that is a map and holds a light at "MenuFlash/flashlight" wins.
    // Maps without one are skipped.
    for (const Handle<Object>& child : level->getChildren()) {
        MapRootEntity* map = checked_handle_cast<MapRootEntity>(child).lookup().get();
        Entity* flash =
            map ? checked_handle_cast<Entity>(map->getDescendantByPath("MenuFlash/flashlight"_s)).lookup().get()
                : nullptr;
        if (LightComponent* light =
                flash ? flash->getComponentAs<LightComponent>("graphics2"_s).lookup().get() : nullptr)
            return light;
    }
    return nullptr;
}

void MainMenuComponent::onLoadComplete() {
    SimpleComponent::onLoadComplete();
    done = false;
    subscriptions.subscribe(*this, KeyDownMessage, "handleKeyMessage");
    // Without the title entity, neither the camera nor the music is set up, although the key
    // subscription above is already in place.
    Entity* title = checked_handle_cast<Entity>(getParent()).lookup().get();
    if (!title)
        return;
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    GraphicsManager2* graphics =
        level ? checked_handle_cast<GraphicsManager2>(level->getManager("graphics2"_s)).lookup().get() : nullptr;
    if (graphics)
        graphics->pushCamera(checked_handle_cast<Entity>(title->getChild("camera"_s)));
    if (SoundComponent* music = checked_handle_cast<SoundComponent>(titleMusic()).lookup().get())
        music->playMusic("TitleMusic"_s);
}

void MainMenuComponent::onMurder() {
    subscriptions.withdrawAll();
    SimpleComponent::onMurder();
}

void MainMenuComponent::handleKeyMessage(const ReflectorPtr&, int) {
    // Before a successful change, every press restarts the wait, so pressing repeatedly postpones
    // the level change.
    if (done)
        return;
    if (GraphicsComponent2* text = getSiblingAs<GraphicsComponent2>("graphics2"_s).lookup().get())
        text->setVisible(false);
    if (SoundComponent* music = checked_handle_cast<SoundComponent>(titleMusic()).lookup().get()) {
        music->playSoundEffect("ShadowDie"_s);
        music->stopMusic("TitleMusic"_s);
    }
    elapsedTime = 0.0;
    goToLevel = true;
}

void MainMenuComponent::changeLevel() {
    // The game loop's immediate change: the next level is loaded first, so a
    // level that fails leaves the game on the title screen rather than on
    // nothing; on success the title level is murdered and finishes its frame.
    GameLoopSystem* loop = GameLoop();
    // A missing game loop is handled like a failed load.
    if (!loop || !loop->changeLevelNow(levelName)) {
        KV_LOG(Logger_::I_ERROR, formatText("The title screen could not load the level \"%s\"; it stays.", levelName));
        // With goToLevel cleared, doFrame goes back to blinking from the textVisible it kept, and
        // the next key starts the transition again.
        goToLevel = false;
        return;
    }
    // The new level is current by now, so the dissolve is set on its graphics manager rather than
    // the title's.
    Coordinator* next = loop->getCurrentlyActiveCoordinator().lookup().get();
    if (GraphicsManager2* graphics =
            next ? checked_handle_cast<GraphicsManager2>(next->getManager("graphics2"_s)).lookup().get() : nullptr) {
        graphics->setDissolveAmount(1.0f);
        graphics->setDissolveColor(Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }
    done = true;
}

void MainMenuComponent::doFrame() {
    const double dt = levelFrameSeconds(*this);

    if (goToLevel) {
        if (elapsedTime > kTransitionSeconds && !done)
            changeLevel();
        // goToLevel is tested again because a failed changeLevel clears it in this same frame.
        // After a successful change it stays set, and the light goes on changing.
        if (goToLevel)
            if (LightComponent* light = menuFlash()) {
                const float d = static_cast<float>(dt);
                Vec4 colour = light->getDiffuseColor();
                // Red grows without limit. At 60 frames a second, each frame adds 0.05.
                colour.x += kRedPerSecond * d;
                if (colour.z < 0.0f)
                    colour.z += kBluePerSecond * d;
                light->setDiffuseColor(colour);
                light->setSpotFalloff(light->getSpotFalloff() + kFalloffPerSecond * d);
            }
    } else if (elapsedTime > delayTime) {
        if (GraphicsComponent2* text = getSiblingAs<GraphicsComponent2>("graphics2"_s).lookup().get()) {
            textVisible = !textVisible;
            text->setVisible(textVisible);
            // The next phase lasts rand15() / 32767 seconds. For example, a draw of 16384 gives
            // about 0.5 s visible or 0.25 s hidden.
            delayTime = static_cast<double>(rand15()) / 32767.0;
            // Hidden phases last at most half a second.
            if (!textVisible)
                delayTime *= 0.5;
            // This is reset only when the text exists. Without the text, elapsedTime keeps growing
            // and this check runs again on every frame.
            elapsedTime = 0.0;
        }
    }
    // The time is added after the checks, so each decision uses the time accumulated up to the end
    // of the previous frame.
    elapsedTime += dt;
}
