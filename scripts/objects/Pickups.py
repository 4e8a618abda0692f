"""Things the player picks up by looking at them and pressing Space, E or a
mouse button: the flashlight and its spare batteries. Each is an entity of
the map with a model and an interactive bounding volume whose function the
player's interaction calls with (player, entity)."""

from engine import Obj, Vec4, VolumeType, addComponent, placed, worldModel
from objects import Lights


FLASHLIGHT_SOUNDS = ["FlashlightOn", "FlashlightOff"]
FLASHLIGHT_REACH = 14.0


def _item(parent, name, position, size, meshName, textureName, interact):
    """An entity with a model of `size` and a volume that can be used."""
    thing = placed(parent, name, position, size)
    worldModel(thing, meshName, textureName)
    volume = addComponent(thing, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*size))
    volume.setInteractFunc(interact)
    return thing


def takeFlashlight(player, item):
    """Interaction of a flashlight: the player takes it."""
    thing = Obj(item)
    player = Obj(player)
    player.pickupFlashlight(thing.getComponent("physics"))
    light = thing.getDescendantByPath("flashlight/graphics2")
    if light:
        Obj(light).setVisible(player.isFlashlightOn())


def Flashlight(parent, name="Flashlight", position=(0.0, 1.0, 0.0)):
    """A flashlight lying at `position`, pointing along +z. Its light, the
    child "flashlight", stays dark until the player carries it, then shines
    where the camera looks."""
    thing = _item(parent, name or "Flashlight", position, (0.05, 0.05, 0.2), "flashlight", "flashlight.dds",
                  takeFlashlight)
    # Held in front of the camera, it must not shadow its own light.
    Obj(thing.getComponent("graphics2")).setCastShadows(False)
    body = addComponent(thing, "physics", "PhysicsComponent")
    body.setInverseMass(0.0)  # lies still until taken
    body.onLoadComplete()

    lamp = Lights.light(thing, "flashlight", position, FLASHLIGHT_REACH, colour=(1.0, 0.97, 0.85),
                        direction=(0.0, 0.0, 1.0), outerAngle=0.45, innerAngle=0.25, shadows=True, load=False)
    lamp.setVisible(False)
    light = Obj(lamp.getParent())
    follower = addComponent(light, "parentFollower", "TransformOffsetComponent")
    follower.setPositionOffset(Vec4(0.0, 0.0, 0.2))
    follower.doFrame()
    sound = addComponent(light, "sound", "SoundComponent")
    sound.setSoundList(FLASHLIGHT_SOUNDS)
    sound.onLoadComplete()
    behaviors = addComponent(light, "behaviors", "BTComponent")
    behaviors.addBehavior("Flashlight")
    behaviors.setDefaultBehavior("Flashlight")
    behaviors.onLoadComplete()
    lamp.onLoadComplete()
    return [thing.handle]


def takeBattery(player, item):
    """Interaction of a battery: one more spare; the battery is gone, also
    when the map is loaded again."""
    Obj(player).addBattery()
    battery = Obj(item)
    battery.addToPersistentStateNoArgs("murder")
    battery.murder()


def Battery(parent, name="Battery", position=(0.0, 0.1, 0.0)):
    """A spare battery standing at `position`."""
    thing = _item(parent, name or "Battery", position, (0.1, 0.22, 0.1), "betaPillar", "batteryMeter.dds",
                  takeBattery)
    return [thing.handle]
