"""The developer bars of a level in the developer configuration (KIVRA_DEV=1):
the watch bar opened beside the picture with a few values of the level that
are worth reading and tuning while it runs. More can be added from the
console with "watch <object> <property>" and "watchObj <object>"."""

import _Kivra

import engine
import serialization

_getSystem = _Kivra._ReflectionInstance().get("getSystem")


def _watch(tweak, owner, props):
    if owner:
        for prop in props:
            tweak.watchValue(owner, prop)


def watchDefaults(level, player, camera):
    """Shows the watch bar with the player's sanity, fatigue and battery, its
    camera's place and the scene's ambient light; nothing outside the
    developer configuration."""
    if not serialization.DEVELOPER:
        return
    tweak = engine.Obj(_getSystem(["TweakSystem"]))
    tweak.defineBars("watch label='Watch' position='12 64' size='380 300' iconified=false")
    tweak.defineBars("perf label='Perf' position='12 376'")
    _watch(tweak, engine.Obj(player).getComponent("player"),
           ["sanity", "audioSanity", "fatigue", "currBatteryTimeLeft", "movementSpeed"])
    _watch(tweak, engine.Obj(camera).getComponent("transform"), ["position"])
    _watch(tweak, level.getManager("graphics2"), ["sceneAmbient"])
