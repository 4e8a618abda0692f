#pragma once

#include "core/level/Entity.h"
#include "core/object/Handle.h"
#include "game/menus/MenuComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A menu of tabs: each child entity of the menu is a tab with its tab button
// at "Tab/button". Every show or hide also runs the function of the active
// tab's button, which scripts use to show that tab's page.
class TabbedMenuComponent : public MenuComponent {
    ENABLE_REFLECTOR_AND_DC(TabbedMenuComponent)
public:
    // Runs the active tab's button function (nothing without an active tab
    // with a tab button), then shows or hides the tab buttons, other buttons,
    // pictures and the menu's own graphics components.
    void setVisible(bool vis) override;

    void setCurrentlyActiveTab(Handle<Entity> tab) { currentlyActiveTab = tab; }
    Handle<Entity> getCurrentlyActiveTab() const { return currentlyActiveTab; }

protected:
    TabbedMenuComponent();
    ~TabbedMenuComponent() override;

private:
    Handle<Entity> currentlyActiveTab;
};
