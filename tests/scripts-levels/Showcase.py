"""A level that shows the frame: traced components at several priorities, a
map with a trigger and a lamp, and a script handler at the level's post
office."""

import engine
from _tracing import traced

heard = []
_built = {}


def build(level):
    _built["level"] = level.handle
    traced(level, "menu", "menu")        # 9900, runs while stopped
    traced(level, "player", "player")    # 200
    traced(level, "cursor", "cursor")    # 120, runs while stopped
    level.loadMap("room")


def onShowcaseMessage(messageType, value):
    heard.append(value)
    lamp = engine.Obj(engine.Obj(_built["level"]).getDescendantByPath("room/Lamp/player"))
    lamp.note("heard %s" % value)


def subscribe(level, messageType):
    """Subscribes onShowcaseMessage to `messageType` at the level's branch post office."""
    office = engine.Obj(engine.Obj(level).getDescendantByPath("BranchPostOffice/postOffice"))
    office.registerMessageHandler(messageType, onShowcaseMessage)


def loadMapCatching(level, mapName):
    """Loads a map as a script would, answering the error text it raised."""
    try:
        engine.Obj(level).loadMap(mapName)
    except Exception as e:
        return "%s: %s" % (type(e).__name__, e)
    return "loaded"
