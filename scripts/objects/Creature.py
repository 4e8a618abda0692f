"""The creature: a dark blob that oozes along the floor. It wanders, comes
after a player it hears or sees along a path around the walls, and drains
the player's mind while it touches them.

The entity carries a "transform", a box "boundingVolume" with a body under
"physics" (walls and doors stop it; the player does not: its volume is a
trigger that fires while it touches the player), "steering", a "path", a
"sound" with the creature's sounds, a model, and "behaviors", whose
behaviours come from BehaviorLib.Creature."""

from BehaviorLib import Creature as behaviour
from engine import Obj, Vec4, VolumeType, addComponent, placed, worldModel

SIZE = (0.9, 1.4, 0.9)
SOUNDS = ["BlobIdle", "FlockWhisper"]


def Creature(parent, name, position, solids=(), doors=()):
    """The creature standing at `position` (x, z on the floor). `solids` are
    the footprints (x, z, width, depth) that block its sight, `doors` the
    paths (from the creature's parent) of the doors that block it while
    shut."""
    creature = placed(parent, name, (position[0], 0.0, position[1]), SIZE)
    worldModel(creature, "unitsphere", "black.dds")
    volume = addComponent(creature, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*SIZE))
    volume.setTriggerFunc(behaviour.touched)
    body = addComponent(creature, "physics", "PhysicsComponent")
    body.onLoadComplete()
    steering = addComponent(creature, "steering", "SteeringComponent")
    steering.setMaxSpeed(behaviour.WANDER_SPEED)
    steering.setMaxAccel(6.0)
    steering.setTimeToTarget(0.25)
    steering.setArriveTargetRadius(0.3)
    steering.setArriveSlowRadius(0.0)
    # Every half second it heads for a point on a circle ahead of it. The
    # circle's angle is taken about the world's +z, so only a full turn of
    # rate keeps the drift from pulling it north into the wall for good.
    steering.setWanderRate(6.2831853)
    steering.setWanderOffset(1.5)
    steering.setWanderRadius(1.2)
    addComponent(creature, "path", "PathComponent")
    sound = addComponent(creature, "sound", "SoundComponent")
    sound.setSoundList(SOUNDS)
    sound.onLoadComplete()
    behaviour.configure(creature, solids, doors)
    behaviors = addComponent(creature, "behaviors", "BTComponent")
    behaviors.addBehavior(behaviour.PROWL)
    behaviors.addBehavior(behaviour.HUNT)
    behaviors.setDefaultBehavior(behaviour.PROWL)
    behaviors.onLoadComplete()
    return creature
