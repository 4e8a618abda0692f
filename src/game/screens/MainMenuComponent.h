#pragma once

#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "game/menus/GlobalSubscriptions.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

class LightComponent;

// The title screen, on the title entity (under a SimpleManager key the level
// script chooses). The title entity's "graphics2" text blinks at random
// intervals; the sibling entity "TitleMusic" plays the music "TitleMusic";
// the title entity's child "camera" is the level's camera.
//
// The first key press hides the text for good, plays "ShadowDie", stops the
// music and starts a transition of a little over two seconds of the level's
// "master" time (a later press starts it over), during which the light at
// "MenuFlash/flashlight" below the level's map turns red and widens. Then the
// level levelName is loaded and made current within the same frame, its
// picture fully dissolved into black, and the title level is murdered. A
// level that fails to load leaves the title screen running (the failure is
// in the log) and it waits for the next key.
//
// Every object of that tree is optional: a missing one makes its step do
// nothing.
class MainMenuComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(MainMenuComponent)
public:
    // Blinking, or the transition and the level change (see above).
    void doFrame() override;
    // Subscribes the key handler, pushes the camera and starts the music.
    void onLoadComplete() override;
    // Withdraws the key handler.
    void onMurder() override;
    // Any key: start (or restart) the transition, unless done.
    void handleKeyMessage(const ReflectorPtr& messageType, int key);

    String getLevelName() const { return levelName; }
    void setLevelName(String val) { levelName = val; }
    // Kept for scripts; the title screen itself never reads it.
    void setCoordinatorType(String s) { coordinatorType = s; }
    String getCoordinatorType() const { return coordinatorType; }

    bool getDone() const { return done; }
    bool getGoToLevel() const { return goToLevel; }
    bool getTextVisible() const { return textVisible; }
    double getElapsedTime() const { return elapsedTime; }
    double getDelayTime() const { return delayTime; }

protected:
    MainMenuComponent();
    ~MainMenuComponent() override;

private:
    // The "sound" of the sibling entity "TitleMusic", or null.
    Handle<Object> titleMusic() const;
    // The light at "MenuFlash/flashlight" below a map of the level, or null.
    LightComponent* menuFlash() const;
    void changeLevel();

    String levelName;
    String coordinatorType;
    double elapsedTime;
    double delayTime;
    bool done;
    bool goToLevel;
    bool ammoSet;
    bool textVisible;
    double transitionTime;
    GlobalSubscriptions subscriptions;
};
