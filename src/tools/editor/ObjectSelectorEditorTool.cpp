/*
 * Selects objects in the edited level with the right mouse button and edits the selection from the
 * keyboard. A right press casts the ray under the cursor through the map's partitioning grid,
 * watches the hit bounding volume and then its owning object on the bar
 * "SelectedObjectProperties", and hands the owner to the controller as its selection. Keys act on
 * the controller's selection, not on what the bar shows: two keys turn it by 22.5 degrees about
 * the y axis and one deletes it. The bar is made on the first press, emptied on each later press
 * and on delete, and deleted only when the tool dies.
 */
#include "tools/editor/ObjectSelectorEditorTool.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "core/system/SystemSystem.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "platform/devbar/DevBar.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"
#include "tools/bars/TweakSystem.h"
#include "tools/editor/EditorControllerComponent.h"

#include <numbers>

ObjectSelectorEditorTool::ObjectSelectorEditorTool()
    : propertyPanel(nullptr), prevCursorMode(WindowSystem2::CURSOR_ABSOLUTE) {}

ObjectSelectorEditorTool::~ObjectSelectorEditorTool() = default;

void ObjectSelectorEditorTool::onActivate() {
    freeCursor(prevCursorMode);
}

void ObjectSelectorEditorTool::onDeactivate() {
    restoreCursor(prevCursorMode);
}

void ObjectSelectorEditorTool::onMurder() {
    // The bar would otherwise outlive the editor level (and be found again,
    // with its old content, by the next editor's selector).
    if (propertyPanel) {
        // clearBar runs before the delete so that the watches are dropped through the watch system
        // first.
        clearBar();
        TwDeleteBar(propertyPanel);
        propertyPanel = nullptr;
    }
    EditorTool::onMurder();
}

void ObjectSelectorEditorTool::prepareBar() {
    // Reusing the bar keeps one panel for the tool's whole life, and each press starts from an
    // empty one.
    if (propertyPanel)
        clearBar();
    else
        propertyPanel = TwNewBar("SelectedObjectProperties");
}

void ObjectSelectorEditorTool::clearBar() {
    if (!propertyPanel)
        return;
    // Through the watch bars, so the watches go with their variables.
    if (TweakSystem* tweaks = getSystemDeref<TweakSystem>())
        tweaks->clearBar(propertyPanel);
    else
        TwRemoveAllVars(propertyPanel);
}

void ObjectSelectorEditorTool::watchOnBar(const Handle<Object>& obj) {
    // Without the watch system nothing is shown; prepareBar must already have made the panel.
    if (TweakSystem* tweaks = getSystemDeref<TweakSystem>())
        tweaks->watchObjectOnBar(obj, propertyPanel);
}

void ObjectSelectorEditorTool::onMouseDown(unsigned button, float x, float y) {
    // Only the right button selects; other buttons do nothing, and do not even clear the panel.
    if (button != kRightButton)
        return;
    // The panel is emptied before anything is checked, so a press with no level or on empty space
    // leaves it blank instead of showing the last selection.
    prepareBar();
    Coordinator* level = getLevelCoordinator().lookup().get();
    if (!level)
        return;
    // The map is found at the mid-depth point, while the ray itself runs from the near plane to
    // the far plane.
    const Vec4 mid = screenToWorld(x, y, 0.5f);
    const Vec4 far = screenToWorld(x, y, 1.0f);
    const Vec4 near = screenToWorld(x, y, 0.0f);
    const MapRootEntity* map = level->findMap(mid).lookup().get();
    KV_CHECK_WARN(map, , "No map is loaded; there's nothing to select.");
    PartitioningGrid* grid = partitioningGridOf(*map);
    KV_CHECK_WARN(grid, , "The map %s has no partitioning grid; there's nothing to select.", map->getName());
    const SegmentHit hit = castThroughGrid(*grid, near, far - near);
    const BoundingVolume* volume = hit.second.lookup().get();
    // A miss leaves the panel empty and the controller's selection unchanged.
    if (!volume)
        return;
    KV_LOG(Logger_::I_DEBUG, formatText("Collision! with %s @ (%f, %f, %f, %f)", volume->getName(), hit.first.point.x,
                                        hit.first.point.y, hit.first.point.z, hit.first.point.w));
    // The volume is watched first, and its owner found below is added to the same panel.
    watchOnBar(volume->getHandle());

    // The owner: the last object above the volume before the map root (or
    // the level).
    const ReflectorPtr mapType(MapRootEntity::staticType), levelType(Coordinator::staticType);
    Handle<Object> candidate = volume->getHandle();
    Handle<Object> parentHandle = volume->getParent();
    // The climb also stops at a missing or dying parent, keeping the last candidate. Example:
    // volume, then entity, then map root gives the entity; a volume straight under the map root
    // stays the candidate itself.
    for (const Object* parent = parentHandle.lookup().get(); parent && !parent->isDying();
         parent = parentHandle.lookup().get()) {
        const ReflectorPtr type = parent->getType();
        // isSubclassOf also stops at types derived from MapRootEntity or Coordinator.
        if (type->isSubclassOf(mapType) || type->isSubclassOf(levelType))
            break;
        KV_LOG(Logger_::I_DEBUG, formatText("Parent is %s", parent->getName()));
        candidate = parentHandle;
        parentHandle = parent->getParent();
    }
    KV_LOG(Logger_::I_DEBUG, formatText("Watching object %s", candidate.lookup()->getName()));
    watchOnBar(candidate);
    // Without a controller the object is still shown on the panel but not selected.
    if (EditorControllerComponent* editor = getEditor().lookup().get())
        editor->setSelectedObject(candidate);
}

void ObjectSelectorEditorTool::onKeyDown(int key) {
    const EditorControllerComponent* editor = getEditor().lookup().get();
    // The target is the controller's selection, which may differ from what the panel shows.
    Object* target = editor ? editor->getSelectedObject().lookup().get() : nullptr;
    // A dying target is skipped, so keys pressed after a delete do nothing until something else is
    // selected.
    if (!target || target->isDying())
        return;
    TransformComponent* transform =
        checked_handle_cast<TransformComponent>(target->getChild("transform"_s)).lookup().get();
    if (!transform)
        return;
    // Example: pi / 8 is 22.5 degrees, so sixteen presses of the same key make a full turn.
    const float eighth = float(std::numbers::pi / 8);
    switch (key) {
        case kKeyTurnLeft:
        case kKeyTurnRight: {
            const float angle = key == kKeyTurnLeft ? -eighth : eighth;
            // The y-axis turn is multiplied on the right of the current orientation and written
            // through the reflected property.
            const Quaternion turned =
                transform->getOrientation() * Quaternion::fromAxisAngle(Vec4(0.0f, 1.0f, 0.0f, 0.0f), angle);
            transform->setPropertyValue("orientation"_s, Variant(turned), true);
            break;
        }
        case kKeyDelete:
            // The object is murdered but stays the controller's selection; the isDying check above
            // keeps later keys off it.
            target->murder();
            // Emptied so that the panel no longer watches the deleted object.
            clearBar();
            break;
        default:
            break;
    }
}
