/*
 * Runs the level editor from inside the editor level. It loads the level being edited as the
 * editor coordinator's sub-coordinator, named "Level", and gives it an ".EditorCamera". It holds
 * the list of tools and the index `currentTool` (-1 for none). Each frame and every subscribed
 * mouse and key message goes to the tool at that index, but only while an edited level exists.
 * `onLoadComplete` wires everything in a fixed order: toolbox bar, first level load, console
 * commands, input, then the toolbox entries. The bar reads and writes the tool, the camera mode
 * and the selected map's name, position and size.
 */
#include "tools/editor/EditorControllerComponent.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/debug/ConsoleCommand.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/message/BranchPostOffice.h"
#include "core/message/MessageType.h"
#include "core/object/EngineActivity.h"
#include "core/system/SystemSystem.h"
#include "platform/devbar/DevBar.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/Enum.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/scene/GraphicsManager2.h"
#include "tools/bars/TweakSystem.h"
#include "tools/console/ConsoleComponent.h"
#include "tools/editor/EditorTool.h"

// The bar's "currentTool" entry reads and writes the controller's choice
// through these (the client data is the controller).
void GetToolCallback(void* value, void* clientData) {
    *static_cast<int32_t*>(value) = static_cast<EditorControllerComponent*>(clientData)->getCurrentTool();
}

// Going through `setCurrentTool` means the bar's choice gets the same range check and
// activate/deactivate calls as keys do.
void SetToolCallback(const void* value, void* clientData) {
    static_cast<EditorControllerComponent*>(clientData)->setCurrentTool(*static_cast<const int32_t*>(value));
}

namespace {

// The name the edited level goes by below the editor level.
const char* const editedLevelName = "Level";

// Skips objects that are already dying, so an object is never murdered twice.
void murderIfAlive(Object* obj) {
    if (obj && !obj->isDying())
        obj->murder();
}

}  // namespace

// The toolbox bar is made in `onLoadComplete`; until then `toolbox` stays null.
EditorControllerComponent::EditorControllerComponent()
    : currentCamera(CAM_SKY), currentTool(-1), toolbox(nullptr), toolListType(0) {}

// The tools belong to the editor level; the list only names them.
EditorControllerComponent::~EditorControllerComponent() = default;

// ---- commands without an effect ------------------------------------------------------------

void EditorControllerComponent::newLevelCommand(const String&) {}
void EditorControllerComponent::saveLevelCommand() {}
void EditorControllerComponent::saveLevelAsCommand(const String&) {}
void EditorControllerComponent::newMapCommand(const String&) {}
void EditorControllerComponent::saveMapAsCommand(const String&, const String&) {}
void EditorControllerComponent::closeMapCommand(const String&) {}
void EditorControllerComponent::testLevelCommand() {}

// ---- levels ----------------------------------------------------------------------------------

Handle<Coordinator> EditorControllerComponent::getLevelCoordinator() const {
    // Invalid when the component has no Coordinator ancestor or that ancestor has no
    // sub-coordinator yet.
    if (const Coordinator* own = getAncestorOfType<Coordinator>().lookup().get())
        return own->getSubCoordinator();
    return Handle<Coordinator>();
}

void EditorControllerComponent::loadLevelCommand(const String& levelName) {
    Coordinator* own = getAncestorOfType<Coordinator>().lookup().get();
    if (!own)
        return;
    // Levels load one at a time: while the editor level itself is being
    // built (its script runs onLoadComplete) the load waits for the
    // editor's first frame.
    if (EngineActivity::isLevelLoadRunning() || EngineActivity::isCremationRunning()) {
        // Only the latest request is kept; `doFrame` retries it every frame until the load can
        // run.
        pendingLevel = levelName;
        return;
    }
    // Cleared before loading so `doFrame` does not start the same load again.
    pendingLevel = String();
    Coordinator* previous = getLevelCoordinator().lookup().get();
    // The new level takes the name; the old one gets it back if the load fails.
    if (previous)
        previous->setName(String());
    auto keepPrevious = [&] {
        if (previous)
            previous->setName(String::fromStaticCString(editedLevelName));
    };

    // loadLevel reports its own failures and answers the invalid handle.
    Handle<Coordinator> loaded = loadLevel(levelName);
    Coordinator* level = loaded.lookup().get();
    if (!level || level->isDying()) {
        KV_WARN(formatText("Could not load the level %s to edit.", levelName));
        keepPrevious();
        return;
    }
    level->setName(String::fromStaticCString(editedLevelName));
    level->setParent(own->getHandle());
    // The edited level is parented under the editor level and held in the stopped loop state.
    level->setLoopState(Coordinator::LOOP_STOP);

    Handle<Entity> camera;
    try {
        // The camera must be named ".EditorCamera" in the new level, because the camera tool looks
        // it up by that name.
        camera = checked_handle_cast<Entity>(
            loadFromPatternToHandle("objects.GameObjects"_s, "SkyCam"_s, level->getHandle(), ".EditorCamera"_s));
    } catch (...) {
        KV_WARN(describeCurrentException());
        // Failure undoes the load: the new level dies and the previous one gets its name back, so
        // the old level stays edited.
        murderIfAlive(level);
        keepPrevious();
        return;
    }
    if (!camera.lookup()) {
        KV_WARN("The pattern objects.GameObjects.SkyCam made no camera entity; the level is not edited.");
        murderIfAlive(level);
        keepPrevious();
        return;
    }

    // Each newly loaded level starts with the overhead camera.
    currentCamera = CAM_SKY;
    if (GraphicsManager2* graphics =
            checked_handle_cast<GraphicsManager2>(level->getManager("graphics2"_s)).lookup().get())
        graphics->pushCamera(camera);
    // The new level becomes the sub-coordinator before the previous one is murdered.
    own->setSubCoordinator(loaded);
    murderIfAlive(previous);
}

// ---- maps -----------------------------------------------------------------------------------

void EditorControllerComponent::loadMapCommand(const String& mapName) {
    Coordinator* level = getLevelCoordinator().lookup().get();
    // With no edited level the command warns and ends.
    KV_CHECK_WARN(level, , "No level loaded.");
    // An existing map of that name loses its name so the load can use it; it gets the name back on
    // failure and is murdered on success.
    Object* old = level->getChild(mapName).lookup().get();
    if (old)
        old->setName(String());
    Handle<MapRootEntity> loaded;
    try {
        loaded = level->loadMap(mapName);
    } catch (...) {
        KV_WARN(describeCurrentException());
        if (old)
            old->setName(mapName);
        return;
    }
    if (!loaded.lookup()) {
        KV_WARN(formatText("The loader gave no map %s.", mapName));
        if (old)
            old->setName(mapName);
        return;
    }
    murderIfAlive(old);
}

void EditorControllerComponent::saveMapCommand(const String& mapName) {
    Coordinator* level = getLevelCoordinator().lookup().get();
    KV_CHECK_WARN(level, , "No level loaded.");
    Handle<Object> map = level->getChild(mapName);
    Object* mapObject = map.lookup().get();
    KV_CHECK_WARN(mapObject, , "%s was not found in %s (%s)", mapName, level->getName(), level->getLevelName());
    // Only children whose type derives from MapRootEntity are saved.
    KV_CHECK_WARN(mapObject->getType()->isSubclassOf(ReflectorPtr(MapRootEntity::staticType)), , "%s is not a map.",
                  mapName);
    try {
        // Saving is done by the Python function serialization.saveMap on the map's handle; its
        // errors are only logged.
        callPythonModuleFunction("serialization"_s, "saveMap"_s, {Variant(map)});
    } catch (...) {
        KV_WARN(describeCurrentException());
    }
}

// ---- camera ---------------------------------------------------------------------------------

void EditorControllerComponent::setCameraCommand(const String& cameraName) {
    currentCamera = stringToEnum<CameraType>(cameraName);
}

// ---- tools ----------------------------------------------------------------------------------

EditorTool* EditorControllerComponent::toolAt(int position) const {
    // Any negative index, -1 ("no tool") included, gives null.
    if (position < 0 || size_t(position) >= tools.size())
        return nullptr;
    return tools[size_t(position)].lookup().get();
}

EditorTool* EditorControllerComponent::activeTool() const {
    // Without an edited level no tool is active, so tools get no updates or input.
    if (!getLevelCoordinator().lookup())
        return nullptr;
    return toolAt(currentTool);
}

void EditorControllerComponent::addTool(const Handle<EditorTool>& tool) {
    tools.push_back(tool);
    // Only the first tool added becomes current; later ones leave the choice alone.
    if (tools.size() == 1)
        setCurrentTool(0);
    // Redefines the bar's tool list so it shows the new tool.
    defineToolList();
}

void EditorControllerComponent::setCurrentTool(int val) {
    // Only non-negative indices past the end are refused: with 3 tools, 3 is refused but -1 or -5
    // is taken and means no tool.
    KV_CHECK_LOG(!(val >= 0 && size_t(val) >= tools.size()), Logger_::I_WARNING, ,
                 "The editor has no tool %d; the current tool stays.", val);
    // Choosing the current tool again deactivates and then reactivates it.
    EditorTool* oldTool = toolAt(currentTool);
    currentTool = val;
    EditorTool* newTool = toolAt(val);
    if (oldTool)
        oldTool->onDeactivate();
    if (newTool)
        newTool->onActivate();
}

std::vector<std::pair<int, String>> EditorControllerComponent::getToolListValues() const {
    std::vector<std::pair<int, String>> values;
    if (tools.empty()) {
        // The placeholder keeps the bar's list from being empty.
        values.emplace_back(-1, "--no tools--"_s);
        return values;
    }
    for (size_t i = 0; i < tools.size(); ++i) {
        const EditorTool* tool = tools[i].lookup().get();
        // A dead tool keeps its slot, so list values stay equal to indices in `tools`.
        values.emplace_back(int(i), tool ? tool->getName() : "--dead--"_s);
    }
    return values;
}

// ---- selection -------------------------------------------------------------------------------

void EditorControllerComponent::setSelectedObject(Handle<Object> val) {
    selectedObject = val;
    const Object* obj = val.lookup().get();
    // The map getters and setters below work on `selectedMap`. With no selection or no map above
    // it, they read "(no map selected)" and zero vectors, and setting does nothing.
    selectedMap = obj ? obj->getAncestorOfType<MapRootEntity>() : Handle<MapRootEntity>();
}

TransformComponent* EditorControllerComponent::selectedMapTransform() const {
    const MapRootEntity* map = selectedMap.lookup().get();
    return map ? map->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
}

String EditorControllerComponent::getCurrentMapName() const {
    if (const MapRootEntity* map = selectedMap.lookup().get())
        return map->getName();
    return "(no map selected)"_s;
}

Vec4 EditorControllerComponent::getCurrentMapPosition() const {
    const TransformComponent* t = selectedMapTransform();
    return t ? t->getPosition() : Vec4(0, 0, 0, 0);
}

Vec4 EditorControllerComponent::getCurrentMapSize() const {
    const TransformComponent* t = selectedMapTransform();
    return t ? t->getScale() : Vec4(0, 0, 0, 0);
}

void EditorControllerComponent::setCurrentMapPosition(const Vec4& val) {
    if (TransformComponent* t = selectedMapTransform()) {
        t->setPosition(val);
        // Moving or resizing the map is followed by a refit of its map data.
        refitSelectedMap();
    }
}

void EditorControllerComponent::setCurrentMapSize(const Vec4& val) {
    if (TransformComponent* t = selectedMapTransform()) {
        t->setScale(val);
        refitSelectedMap();
    }
}

void EditorControllerComponent::refitSelectedMap() {
    const MapRootEntity* map = selectedMap.lookup().get();
    Object* mapData = map ? map->getComponent("mapData"_s).lookup().get() : nullptr;
    if (!mapData)
        return;
    // Only a "mapData" component whose type has a member "updateSize" is refit; otherwise nothing
    // happens.
    if (ReflectorPtr updateSize = mapData->getType()->getMember("updateSize"_s))
        updateSize->call(mapData->getHandle());
}

// ---- per frame and input ------------------------------------------------------------------------

void EditorControllerComponent::doFrame() {
    if (!pendingLevel.empty())
        loadLevelCommand(String(pendingLevel));
    EditorTool* tool = activeTool();
    if (!tool)
        return;
    tool->update(levelFrameSeconds(*this));
}

void EditorControllerComponent::dispatchMouseMessage(const ReflectorPtr& messageType, int button, float x, float y) {
    if (EditorTool* tool = activeTool())
        tool->dispatchMouseMessage(messageType, button, x, y);
}

void EditorControllerComponent::dispatchMouseMoveMessage(const ReflectorPtr& messageType, float x, float y) {
    // Moves carry no button; 0 is passed.
    dispatchMouseMessage(messageType, 0, x, y);
}

void EditorControllerComponent::dispatchKeyMessage(const ReflectorPtr& messageType, int key) {
    // With no tools there is nothing to switch to (and nothing to divide by).
    const uint32_t n = uint32_t(tools.size());
    if (n > 0 && messageType.get() == &KeyDownMessage) {
        // The position as an unsigned number, so "no tool" (-1) steps to the
        // first tool forwards and wraps backwards.
        const uint32_t c = uint32_t(currentTool);
        // With 3 tools: from 2, next gives (2+1)%3 = 0; from 0, previous gives (3+0-1)%3 = 2.
        if (key == kKeyNextTool)
            setCurrentTool(int((c + 1u) % n));
        else if (key == kKeyPreviousTool)
            setCurrentTool(int((n + c - 1u) % n));
    }
    // After a switch, the same key message also goes to the newly current tool.
    if (EditorTool* tool = activeTool())
        tool->dispatchKeyMessage(messageType, key);
}

// ---- building and ending -----------------------------------------------------------------------

void EditorControllerComponent::onLoadComplete() {
    SimpleComponent::onLoadComplete();
    // The bar must exist before `buildToolbox` and the map watches use it.
    toolbox = TwNewBar("toolbox");
    TwDefine("toolbox label='Toolbox' color='255 255 255' position='10 10' visible=true iconified=false");
    // Called while the editor level is still loading, so this normally only records "Beta" in
    // `pendingLevel` for the first frame.
    loadLevelCommand("Beta"_s);
    registerConsoleCommands();
    subscribeToInput();
    buildToolbox();
}

void EditorControllerComponent::subscribeToInput() {
    Coordinator* own = getAncestorOfType<Coordinator>().lookup().get();
    BranchPostOffice* office =
        own ? checked_handle_cast<BranchPostOffice>(own->getDescendantByPath("BranchPostOffice/postOffice"_s))
                  .lookup()
                  .get()
            : nullptr;
    KV_CHECK_WARN(office, , "The editor level has no BranchPostOffice/postOffice; the editor gets no input.");
    // The four mouse message types share one handler, and the two key types share another.
    const ReflectorPtr mouse = bind("dispatchMouseMessage"_s);
    const ReflectorPtr mouseMove = bind("dispatchMouseMoveMessage"_s);
    const ReflectorPtr key = bind("dispatchKeyMessage"_s);
    office->registerMessageHandler(ReflectorPtr(&MouseUpMessage), mouse);
    office->registerMessageHandler(ReflectorPtr(&MouseDownMessage), mouse);
    office->registerMessageHandler(ReflectorPtr(&MouseWheelMessage), mouse);
    office->registerMessageHandler(ReflectorPtr(&MousePos), mouse);
    office->registerMessageHandler(ReflectorPtr(&MouseMove), mouseMove);
    office->registerMessageHandler(ReflectorPtr(&KeyDownMessage), key);
    office->registerMessageHandler(ReflectorPtr(&KeyUpMessage), key);
}

void EditorControllerComponent::registerConsoleCommands() {
    Coordinator* own = getAncestorOfType<Coordinator>().lookup().get();
    ConsoleComponent* console =
        own ? checked_handle_cast<ConsoleComponent>(own->getDescendantByPath("Console/console"_s)).lookup().get()
            : nullptr;
    KV_CHECK_WARN(console, , "The editor level has no Console/console; the editor's commands are not there.");
    // Console names paired with member names; testLevelCommand and setCameraCommand are not
    // registered here.
    static const char* const commands[][2] = {
        {"newLevel", "newLevelCommand"},       {"loadLevel", "loadLevelCommand"}, {"saveLevel", "saveLevelCommand"},
        {"saveLevelAs", "saveLevelAsCommand"}, {"newMap", "newMapCommand"},       {"loadMap", "loadMapCommand"},
        {"saveMap", "saveMapCommand"},         {"saveMapAs", "saveMapAsCommand"}, {"closeMap", "closeMapCommand"},
    };
    for (const auto& [command, member] : commands)
        console->addCommand(ConsoleCommand(String::fromStaticCString(command), String(), String(),
                                           bind(String::fromStaticCString(member))));
}

void EditorControllerComponent::watchMapOnToolbox() {
    TweakSystem* tweaks = getSystemDeref<TweakSystem>();
    if (!tweaks)
        return;
    // These names are this component's reflected values, shown read-only on the toolbox.
    for (const char* name : {"currentMapName", "currentMapPosition", "currentMapSize"})
        tweaks->watchValueOnBar(getHandle(), String::fromStaticCString(name), toolbox);
}

void EditorControllerComponent::buildToolbox() {
    // Set directly, so no tool's `onDeactivate` or `onActivate` is called here.
    currentTool = -1;
    defineToolList();
    // The entry uses the type from `defineToolList`, with this controller as the callbacks' client
    // data.
    TwAddVarCB(toolbox, "currentTool", TwType(toolListType), &SetToolCallback, &GetToolCallback, this, nullptr);
    static const TwEnumVal cameras[] = {{CAM_SKY, "Overhead"}, {CAM_PLAYER, "4 DOF"}, {CAM_FREE, "6 DOF"}};
    // The count 3 must match the number of entries in `cameras`.
    const TwType cameraType = TwDefineEnum("CameraType", cameras, 3);
    // The bar writes `currentCamera` directly, without going through `setCameraCommand`.
    TwAddVarRW(toolbox, "cameraType", cameraType, &currentCamera, nullptr);
    const float everyDraw = 0.0f;
    // A refresh interval of 0 seconds makes the bar reread its values whenever it is drawn.
    TwSetParam(toolbox, nullptr, "refresh", TW_PARAM_FLOAT, 1, &everyDraw);
    TwAddSeparator(toolbox, "MapTools", nullptr);
    watchMapOnToolbox();
}

void EditorControllerComponent::defineToolList() {
    const std::vector<std::pair<int, String>> values = getToolListValues();
    std::vector<TwEnumVal> list;
    list.reserve(values.size());
    for (const auto& [value, label] : values)
        list.push_back(TwEnumVal{value, label.toCString()});
    toolListType = TwDefineEnum("ToolList", list.data(), unsigned(list.size()));
}

void EditorControllerComponent::onMurder() {
    // The current tool gets `onDeactivate` before the bar and the component go away.
    setCurrentTool(-1);
    if (toolbox) {
        // The watches of the bar go with it.
        if (TweakSystem* tweaks = getSystemDeref<TweakSystem>())
            tweaks->clearBar(toolbox);
        TwDeleteBar(toolbox);
        toolbox = nullptr;
    }
    SimpleComponent::onMurder();
}
