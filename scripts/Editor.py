"""The level editor: the level "Beta" is loaded below this level and edited
there (kept stopped, seen from the editor camera), with the tools below.
Reached with "changeLevel Editor" in the console, or by starting the game
with KIVRA_LEVEL=Editor.

F7 and F8 step through the tools (the toolbox bar shows the current one):
  camera    W A S D slide the overhead view, E and Q zoom (the wheel too);
            in the free modes R and F rise and fall, E and Q roll and the
            mouse turns;
  placer    a press puts the object chosen on the ObjectPlacer bar where
            the pointer is;
  selector  the right button selects, A and D turn the selection, Delete
            removes it;
  walls     press and release at one end, press at the other and drag;
  none      the pointer only.
The console commands loadLevel, loadMap and saveMap replace the edited
level, load or reload a map, and save a map (to bin/savedmaps, which the
loader takes before the map's own script).

The picture is the edited level's, seen from its ".EditorCamera"; this level
has no camera of its own (a world drawn here would only be drawn over)."""

import importlib

from engine import addComponent, entity, new

# The object types of the placer, (module, pattern), offered in this order;
# those whose module is not there are left out.
PLACEABLE = [
    ("objects.GameObjects", "Wall"),
    ("DemoLevel", "Door"),
    ("objects.Pickups", "Battery"),
    ("objects.Pickups", "Flashlight"),
]


def _available(module, pattern):
    try:
        return callable(getattr(importlib.import_module(module), pattern, None))
    except ImportError:
        return False


def _console(level):
    try:
        from objects import Console
    except ImportError:
        return
    Console.Console(level, "Console")


def build(level):
    _console(level)
    editor = addComponent(entity(level, "Editor"), "editor", "EditorControllerComponent")
    editor.onLoadComplete()

    placer = new("ObjectPlacerEditorTool", "placer", level)
    for module, pattern in PLACEABLE:
        if _available(module, pattern):
            placer.addObjectType(module, pattern)
    tools = [
        new("CameraControllerEditorTool", "camera", level),
        placer,
        new("ObjectSelectorEditorTool", "selector", level),
        new("WallPlacer", "walls", level),
        new("NoOpEditorTool", "none", level),
    ]
    for tool in tools:
        editor.addTool(tool)
