#pragma once

#include "core/base/String.h"
#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <utility>
#include <vector>

class EditorTool;
class TransformComponent;
struct TwBar;

// The in-game level editor (component key "editor" on the entity "Editor" of
// an editor level, which also holds "Console/console" and its branch post
// office). It loads the level being edited as its own level's
// sub-coordinator, kept stopped so that only drawing and the other
// stopped-level updaters run in it, with an editor camera ".EditorCamera".
// It keeps the editor tools that the level's scripts hand to addTool, runs
// the current one every frame and gives it every mouse and key message of
// the editor level (F7 and F8 also switch tools), registers the editor's
// console commands, shows the bar "toolbox" and remembers the selected
// object and its map.
class EditorControllerComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(EditorControllerComponent)
public:
    // What the camera tool does with the editor camera: CAM_SKY is the
    // overhead view, every other value the free camera.
    enum CameraType : int32_t {
        CAM_PLAYER = 0,
        CAM_SKY = 1,
        CAM_FREE = 2,
        NUM_CAMERAS = 3,
    };

    // The virtual-key codes that switch tools.
    static constexpr int kKeyPreviousTool = 118;  // F7
    static constexpr int kKeyNextTool = 119;      // F8

    // ---- console commands (the ones without an effect are kept for the
    // command set: they take their arguments and return)
    void newLevelCommand(const String& name);
    // Replaces the edited level by a new load of the level `levelName`;
    // asked while a level is being loaded (the editor level's own build), at
    // the editor's next frame.
    void loadLevelCommand(const String& levelName);
    // The edited level: the sub-coordinator of the level that owns this
    // component.
    Handle<Coordinator> getLevelCoordinator() const;
    void saveLevelCommand();
    void saveLevelAsCommand(const String& newName);
    void newMapCommand(const String& mapName);
    // Loads the map `mapName` into the edited level; a map of that name
    // already there is replaced (and kept when the load fails).
    void loadMapCommand(const String& mapName);
    // Saves the edited level's map `mapName` through the scripts
    // (serialization.saveMap).
    void saveMapCommand(const String& mapName);
    void saveMapAsCommand(const String& mapName, const String& newName);
    void closeMapCommand(const String& mapName);
    void testLevelCommand();
    // The camera mode by enumerator name ("CAM_SKY" or the qualified
    // name); an unknown name stores -1, a free camera.
    void setCameraCommand(const String& cameraName);
    CameraType getCamera() const { return currentCamera; }
    void setCamera(CameraType val) { currentCamera = val; }

    // ---- tools
    // Appends a tool; the first one becomes current.
    void addTool(const Handle<EditorTool>& tool);
    // Makes the tool at position `val` current: the old one is deactivated,
    // then the new one activated (also when it is the same); a negative
    // value leaves no tool current. A position past the list is refused.
    void setCurrentTool(int val);
    int getCurrentTool() const { return currentTool; }
    const std::vector<Handle<EditorTool>>& getTools() const { return tools; }
    // The tool choice as the bar offers it: (position, the tool's name, or
    // "--dead--" for a tool that is gone), or {-1, "--no tools--"} before
    // the first tool.
    std::vector<std::pair<int, String>> getToolListValues() const;

    // ---- selection
    Handle<Object> getSelectedObject() const { return selectedObject; }
    // Selects an object and the nearest map above it (or the object itself
    // when it is a map root).
    void setSelectedObject(Handle<Object> val);
    Handle<MapRootEntity> getSelectedMap() const { return selectedMap; }
    // The selected map's object name, or "(no map selected)".
    String getCurrentMapName() const;
    // The selected map's "transform" position / scale, (0, 0, 0, 0) without
    // a selected map. Setting one moves / resizes the map and refits its
    // map data; without a selected map nothing happens.
    Vec4 getCurrentMapPosition() const;
    void setCurrentMapPosition(const Vec4& val);
    Vec4 getCurrentMapSize() const;
    void setCurrentMapSize(const Vec4& val);

    // ---- per frame and input
    // Runs the current tool with the editor level's "master" frame time,
    // while a level is edited.
    void doFrame() override;
    // The key message handler: F8 selects the next tool, F7 the previous
    // (on key down), then the message goes to the current tool.
    void dispatchKeyMessage(const ReflectorPtr& messageType, int key);
    // The mouse message handler: to the current tool while a level is
    // edited.
    void dispatchMouseMessage(const ReflectorPtr& messageType, int button, float x, float y);
    void dispatchMouseMoveMessage(const ReflectorPtr& messageType, float x, float y);

    // Builds the editor: the bar, the edited level "Beta", the console
    // commands, the message subscriptions and the bar's entries.
    void onLoadComplete() override;
    // No tool current, and the bar goes.
    void onMurder() override;

protected:
    EditorControllerComponent();
    ~EditorControllerComponent() override;

private:
    // The current tool while a level is edited; null otherwise.
    EditorTool* activeTool() const;
    // The tool at a position, or null.
    EditorTool* toolAt(int position) const;
    // The bar's entries: the tool choice, the camera mode and the selected
    // map.
    void buildToolbox();
    void watchMapOnToolbox();
    // Offers the current tool list on the bar's "currentTool" entry.
    void defineToolList();
    void registerConsoleCommands();
    void subscribeToInput();
    // The map's transform, or null.
    TransformComponent* selectedMapTransform() const;
    void refitSelectedMap();

    CameraType currentCamera;
    Handle<Object> selectedObject;
    Handle<MapRootEntity> selectedMap;
    int32_t currentTool;
    std::vector<Handle<EditorTool>> tools;
    TwBar* toolbox;
    int toolListType;
    // A level to load at the next frame (asked for while a level was loading).
    String pendingLevel;
};
