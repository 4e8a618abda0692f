#pragma once

#include <functional>

#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "game/menus/GlobalSubscriptions.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

class Coordinator;

// A menu (key "menu", also while the level is stopped): the menu entity's
// child entities are its items. An item with a "button" child (a button,
// check box or slider) is shown, hidden and switched on or off through that
// button; any other item with a "graphics2" child (a picture or a text) is
// shown or hidden; the menu entity's own "graphics2" is its background. The
// menu keeps no list of items: every operation walks the entity's children
// afresh, in order, and skips what it does not find.
//
// Only MS_VISIBLE shows the menu. Escape ("KeyDownMessage" 27, from the
// global post office) closes a visible menu; scripts open it with setState.
class MenuComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(MenuComponent)
public:
    enum MenuState : int32_t {
        MS_HIDDEN = 0,
        MS_VISIBLE = 1,
        MS_CONFIRMATION = 2,
        NUM_MSTATES = 3,
    };

    // Nothing: every change comes from a key, a script or another component.
    void doFrame() override;
    // Shows or hides the items and the background; buttons are switched on
    // or off with their visibility. The state is not touched.
    virtual void setVisible(bool vis);
    // The key handler: Escape closes a visible menu.
    virtual void handleKeyMessage(const ReflectorPtr& messageType, int key);

    // Subscribes handleKeyMessage (by name, so a subclass's override is the
    // one reached).
    void onLoadComplete() override;
    // Withdraws it.
    void onMurder() override;

    // Switches every button item on or off.
    void setActive(bool act);
    MenuState getState() const { return state; }
    // MS_VISIBLE: activates and shows the items; any other value deactivates
    // and hides them.
    void setState(MenuState state_);

    // Asks the program to end (exit code 0) after the current pass of the
    // main loop.
    void quitGame();
    // Makes `c` the game's current level at once; the level that was current
    // is left as it is. A level that does not exist (or is dying) is refused
    // with a warning and the current level stays.
    void setCoordinator(Handle<Coordinator> c);

protected:
    MenuComponent();
    ~MenuComponent() override;

    MenuState state;

private:
    // Each item entity of the menu (its entity's children, walked over a
    // copy so that what the items do cannot move the walk).
    void forEachItem(const std::function<void(Entity&)>& fn);

    GlobalSubscriptions subscriptions;
};
