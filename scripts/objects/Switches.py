"""A light switch on a wall and the lamps it works.

The switch is an entity of the map with a small model, a volume the player
uses (Space, E or a click), an "interactCounter" that counts how often it
was switched on, and the engine's switch behaviour behind the volume: each
use turns the switch over and shows or hides the map's lamp named
"lightSwitchLight"; the third time it is switched on, the lamps of the
map's pulsing-light group come on as well, fading down and up. The switch
clicks each time it is used (its "sound" plays "LightSwitch")."""

from engine import Group, Obj, Vec4, VolumeType, addComponent, levelOf, placed, worldModel
from objects import Lights

SWITCHED_LAMP = "lightSwitchLight"  # the name the switch looks for in its map
SWITCH_SOUND = "LightSwitch"
# Each fade of a group lamp, down or up, in seconds.
GROUP_PULSE_TIME = 1.5


def _flip(player, switchEntity):
    switch = Obj(switchEntity)
    volume = switch.getComponent("boundingVolume")
    if volume:
        Obj(volume).lightSwitchInteract()
    sound = switch.getComponent("sound")
    if sound:
        Obj(sound).playSoundEffect(SWITCH_SOUND)


def LightSwitch(parent, name, position, size=(0.08, 0.25, 0.15)):
    """The switch at `position` on a wall. Its volume is a little larger
    than the plate, so that it is easy to aim at."""
    switch = placed(parent, name, position, size)
    worldModel(switch, "unitCube", "betaPillar.dds")
    volume = addComponent(switch, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(0.3, 0.4, 0.4))
    volume.setInteractFunc(_flip)
    addComponent(switch, "interactCounter", "InteractCounterComponent")
    sound = addComponent(switch, "sound", "SoundComponent")
    sound.setSoundList([SWITCH_SOUND])
    sound.onLoadComplete()
    return switch


def switchedLamp(root, position, reach, colour, on=False):
    """The lamp the map's switch works: a sphere light named
    "lightSwitchLight" under the map root."""
    lamp = Lights.light(root, SWITCHED_LAMP, position, reach, colour=colour)
    lamp.setVisible(on)
    return lamp


def groupLamp(root, name, position, reach, colour):
    """A lamp of the pulsing-light group: dark until the switch wakes the
    group, then fading to black and back in `colour`. (The pulse holds
    still while the lamp is dark, so it starts at full strength when woken.)"""
    lamp = Lights.light(root, name, position, reach, colour=colour)
    lamp.setVisible(False)
    group = addComponent(Obj(lamp.getParent()), "objectGroup", "ObjectGroupComponent")
    group.setGroup(Group.PULSING_LIGHT)
    Lights.pulse(levelOf(root), lamp, pulseTime=GROUP_PULSE_TIME)
    return lamp
