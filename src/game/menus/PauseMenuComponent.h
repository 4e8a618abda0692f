#pragma once

#include "game/menus/MenuComponent.h"
#include "reflection/runtime/EnableReflector.h"

// The in-game pause menu: Escape toggles it. Opening it frees the mouse
// pointer, stops the level (only what runs while stopped goes on: menus,
// buttons, sound, the console) and silences the level's sound; closing it
// captures the pointer again, runs the level and gives the sound back its
// volumes. MS_CONFIRMATION counts as open.
//
// Only the menu of the game's current level answers Escape: a level left
// alive in the background (an edited level, a level replaced by
// setCoordinator) keeps its own state and the pointer mode.
class PauseMenuComponent : public MenuComponent {
    ENABLE_REFLECTOR_AND_DC(PauseMenuComponent)
public:
    // Escape: toggle, when this menu's level is the game's current level.
    void handleKeyMessage(const ReflectorPtr& messageType, int key) override;
    // Opens the closed menu or closes the open one, as Escape does (for a
    // "resume" button, which scripts cannot make send a key). Nothing
    // outside a level.
    void toggle();

protected:
    PauseMenuComponent();
    ~PauseMenuComponent() override;
};
