"""What lives in a map besides its walls: an unseen walker whose steps are
heard among the crates, the crate lamp stuttering by a scripted sequence when the
level starts, a spawner that drops a crate when the player walks in, the
volume at the way out that ends the game, and a tutorial prompt that leaves
the screen after a while."""

from engine import (
    Layer, Obj, Vec4, VolumeType, WindowCoordinateSystem, addComponent, entity, placed, worldModel)
from objects.GameObjects import staticBody



def walker(root, name, points, stride=0.7, speed=1.2):
    """An unseen walker under the map: it steers once along `points` (x, z)
    and is heard by its footsteps, then its feet come to rest."""
    thing = entity(root, name)
    x, z = points[0]
    transform = addComponent(thing, "transform", "TransformComponent")
    transform.setPosition(Vec4(x, 0.0, z, 1.0))
    transform.onLoadComplete()
    addComponent(thing, "physics", "PhysicsComponent")
    steering = addComponent(thing, "steering", "SteeringComponent")
    steering.setMaxSpeed(speed)
    steering.setMaxAccel(4.0)
    steering.setTimeToTarget(0.25)
    steering.setArriveTargetRadius(0.4)
    steering.setArriveSlowRadius(0.0)
    volume = addComponent(thing, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_NONE)
    volume.setHitBox(Vec4(0.45, 1.7, 0.3))
    sound = addComponent(thing, "sound", "SoundComponent")
    sound.setSoundList(["Footstep"])
    sound.onLoadComplete()
    dummy = addComponent(thing, "dummy", "DummyObjectComponent")
    dummy.setSavedPoints([Vec4(px, 0.0, pz, 1.0) for px, pz in points[1:]])
    dummy.setFootstepLength(stride)
    dummy.setFootstepFadeTime(1.2)
    dummy.onLoadComplete()
    dummy.updateStationaryFootPositions()
    dummy.setFollowPoints(True)
    return thing


def flicker(level, name, lightPath, pattern=(0.08, 0.15, 0.05, 0.6, 0.1, 0.3)):
    """A scripted sequence on the entity `name` that switches the light at
    `lightPath` (below the level) off and on again, with the pauses of
    `pattern`; it starts at once."""
    holder = entity(level, name)
    sequence = addComponent(holder, "scriptedSequence", "ScriptedSequenceComponent")
    light = Obj(Obj(level).getDescendantByPath(lightPath))
    colour = light.getDiffuseColor()
    dark = Vec4(colour.x * 0.08, colour.y * 0.08, colour.z * 0.08, colour.w)

    def off(_entity):
        light.setDiffuseColor(dark)

    def on(_entity):
        light.setDiffuseColor(colour)

    events = [off if i % 2 == 0 else on for i in range(len(pattern))]
    sequence.setEventList(events)
    sequence.setEventTimeList(list(pattern))
    sequence.beginSequence()
    return sequence


def spawnCrate(parent, name):
    """The spawner's factory: a small crate dropped into the map, as solid as
    the room's own crates."""
    crate = entity(parent, name or "droppedCrate")
    transform = addComponent(crate, "transform", "TransformComponent")
    transform.setScale(Vec4(0.7, 0.7, 0.7))
    transform.onLoadComplete()
    worldModel(crate, "betaCrate", "betaCrate.dds")
    volume = addComponent(crate, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(0.7, 0.7, 0.7))
    staticBody(crate)
    return [crate.handle]


def _fireSpawner(body, triggerEntity):
    """The trigger volume's function: its entity's body uses its spawner."""
    physics = Obj(triggerEntity).getComponent("physics")
    if physics:
        Obj(physics).useObjectSpawner(body)


def spawner(root, name, position, size, spawnAt, module="objects.World", factory="spawnCrate"):
    """A trigger box under the map that, the first time a body enters it,
    has `module`.`factory` build an object at `spawnAt`; it is gone for good
    after that."""
    trigger = placed(root, name, position, size)
    addComponent(trigger, "physics", "PhysicsComponent")
    volume = addComponent(trigger, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*size))
    volume.setTriggerFunc(_fireSpawner)
    component = addComponent(trigger, "trigger", "ObjectSpawner")
    component.setLevel(module)
    component.setObjectType(factory)
    component.setPosition(Vec4(spawnAt[0], spawnAt[1], spawnAt[2], 1.0))
    return component


def _fireCredits(body, triggerEntity):
    """The credits volume's function: its entity's body ends the game for
    the player's body (any other body that wanders in is ignored)."""
    physics = Obj(triggerEntity).getComponent("physics")
    if physics:
        Obj(physics).hitCreditsTrigger(body)


def creditsTrigger(root, name, position, size):
    """A box under the map that ends the game when the player walks into
    it: the picture whitens and the credits roll. It stops nobody: a
    trigger volume takes back its contact with the player."""
    trigger = placed(root, name, position, size)
    staticBody(trigger)
    volume = addComponent(trigger, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_BOX)
    volume.setHitBox(Vec4(*size))
    volume.setTriggerFunc(_fireCredits)
    return trigger


def prompt(level, name, text, lifetime):
    """A line of text near the bottom of the screen that goes away after
    `lifetime` seconds of play."""
    holder = entity(level, name)
    transform = addComponent(holder, "transform", "TransformComponent")
    transform.setScale(Vec4(1.0, 1.0, 1.0))
    transform.onLoadComplete()
    graphics = addComponent(holder, "graphics2", "TextComponent2")
    graphics.setFontName("smartestfont")
    graphics.setLineHeight(0.04)
    graphics.setText(text)
    graphics.setLayer(Layer.SCREEN)
    graphics.onLoadComplete()
    helper = addComponent(holder, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowPosition(Vec4(0.03, 0.08, 0.0))
    addComponent(holder, "tutorial", "TutorialComponent").setLifetime(lifetime)
    return holder


def furnish(level, root):
    """The Beta room's life."""
    walker(root, "wanderer", [(-7.0, 8.5), (-7.0, 3.0), (-2.5, 1.5), (2.5, 1.5), (7.0, 3.0), (7.0, 8.5)])
    flicker(level, "crateLampFlicker", "beta/crateLamp/graphics2")
    spawner(root, "crateDrop", (0.0, 1.0, -6.0), (3.0, 2.0, 1.0), (1.5, 0.35, 1.0))
    prompt(level, "tutorialPrompt", "Listen... something walks among the crates.", 15.0)
