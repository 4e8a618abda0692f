"""Configuration of the systems for the program test: the window opens
windowed (a headless run has no desktop to fill)."""

import engine

SYSTEM_SETTINGS = {
    "WindowSystem2": {"fullScreen": False},
}


def configureSystem(system):
    record = system._getType()
    settings = SYSTEM_SETTINGS.get(record.name, {})
    obj = engine.Obj(system)
    for prop, value in settings.items():
        getattr(obj, "set" + prop[:1].upper() + prop[1:])(value)


def saveMap(mapRoot):
    raise NotImplementedError("The program test saves no maps")
