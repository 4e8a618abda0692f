"""The developer bars of a level in the developer configuration (KIVRA_DEV=1):
the watch bar opened beside the picture with a few values of the level that
are worth reading and tuning while it runs. More can be added from the
console with "watch <object> <property>" and "watchObj <object>".

The bars open at the window's right edge: the left edge belongs to the
level editor's bars (its toolbox at the top left, the placer's and the
selection's bars below it), which the editor shows over the same level."""

import _Kivra

import engine
import serialization

_getSystem = _Kivra._ReflectionInstance().get("getSystem")

WATCH_SIZE = (380, 300)
MARGIN = 12
# The window's width when it cannot be asked (the window system's own
# fallback size).
DEFAULT_WIDTH = 1280


def _watch(tweak, owner, props):
    if owner:
        for prop in props:
            tweak.watchValue(owner, prop)


def _windowWidth():
    window = _getSystem(["WindowSystem2"])
    width = engine.Obj(window).getWidth() if window else 0
    return width if width > 0 else DEFAULT_WIDTH


def barPlace(width):
    """The top-left corner of a bar `width` pixels wide at the window's
    right edge (never left of the middle)."""
    windowWidth = _windowWidth()
    return max(windowWidth // 2, windowWidth - width - MARGIN), MARGIN


def watchDefaults(level, player, camera):
    """Shows the watch bar with the player's sanity, fatigue and battery, its
    camera's place and the scene's ambient light; nothing outside the
    developer configuration."""
    if not serialization.DEVELOPER:
        return
    tweak = engine.Obj(_getSystem(["TweakSystem"]))
    x, y = barPlace(WATCH_SIZE[0])
    tweak.defineBars("watch label='Watch' position='%d %d' size='%d %d' iconified=false"
                     % (x, y, WATCH_SIZE[0], WATCH_SIZE[1]))
    tweak.defineBars("perf label='Perf' position='%d %d'" % (x, y + WATCH_SIZE[1] + MARGIN))
    _watch(tweak, engine.Obj(player).getComponent("player"),
           ["sanity", "audioSanity", "fatigue", "currBatteryTimeLeft", "movementSpeed"])
    _watch(tweak, engine.Obj(camera).getComponent("transform"), ["position"])
    _watch(tweak, level.getManager("graphics2"), ["sceneAmbient"])
