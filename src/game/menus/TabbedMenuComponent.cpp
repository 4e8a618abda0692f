/*
 * Shows or hides a tabbed menu. It first runs the active tab button's function, then walks the
 * menu entity's children. For each child it uses "Tab/button", else a plain "button", else a
 * "graphics2" picture. Unlike the base menu, children that are graphics components rather than
 * entities are switched in the same walk, so the background is handled there.
 */
#include "game/menus/TabbedMenuComponent.h"

#include "game/menus/ButtonComponent.h"
#include "render/scene/GraphicsComponent2.h"

TabbedMenuComponent::TabbedMenuComponent() : currentlyActiveTab() {}

TabbedMenuComponent::~TabbedMenuComponent() = default;

void TabbedMenuComponent::setVisible(bool vis) {
    // This runs before the walk, on hide as well as on show. An empty or stale tab handle skips
    // it.
    if (Entity* tab = currentlyActiveTab.lookup().get())
        if (ButtonComponent* tabButton =
                checked_handle_cast<ButtonComponent>(tab->getDescendantByPath("Tab/button"_s)).lookup().get())
            tabButton->callFunction();

    Entity* menu = checked_handle_cast<Entity>(getParent()).lookup().get();
    if (!menu)
        return;
    // A copy: what the items do must not move the walk.
    const Object::ChildList children = menu->getChildren();
    for (const Handle<Object>& child : children) {
        Object* obj = child.lookup().get();
        if (!obj)
            continue;
        if (Entity* item = dynamic_cast<Entity*>(obj)) {
            ButtonComponent* button =
                checked_handle_cast<ButtonComponent>(item->getDescendantByPath("Tab/button"_s)).lookup().get();
            // A child entity without a tab button is handled like an item of the base menu.
            if (!button)
                button = checked_handle_cast<ButtonComponent>(item->getChild("button"_s)).lookup().get();
            if (button)
                button->setVisible(vis);
            else if (GraphicsComponent2* picture =
                         checked_handle_cast<GraphicsComponent2>(item->getChild("graphics2"_s)).lookup().get())
                picture->setVisible(vis);
        } else if (GraphicsComponent2* own = dynamic_cast<GraphicsComponent2*>(obj)) {
            // The menu's own graphics components (its background).
            own->setVisible(vis);
        }
    }
}
