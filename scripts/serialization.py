"""Configuration of the engine's systems, and saving maps.

configureSystem runs for every system as it is created, before it starts:
the values below are set through the system's reflected setters. Add a
system's class name and the properties to give it.
"""

import engine

# Class name -> {property: value}; "consoleEnabled" calls setConsoleEnabled.
SYSTEM_SETTINGS = {
    "GlobalConfigSystem": {
        "consoleEnabled": True,
    },
    # Windowed while the game is being made; set True for a release.
    "WindowSystem2": {
        "fullScreen": False,
    },
}


def configureSystem(system):
    record = system._getType()
    settings = SYSTEM_SETTINGS.get(record.name, {})
    obj = engine.Obj(system)
    for prop, value in settings.items():
        setter = "set" + prop[:1].upper() + prop[1:]
        getattr(obj, setter)(value)


def saveMap(mapRoot):
    """Saving maps belongs to the level editor, which brings its own map
    writer; until then a save is refused rather than pretended."""
    raise NotImplementedError("Maps cannot be saved yet (map %s)" % (engine.Obj(mapRoot).getMapName(),))
