"""A level for the scripted-event, sequence, tutorial and spawner tests:
every script function writes what it was called with into `calls`."""

import _Kivra

import engine
from engine import Obj, addComponent, entity

calls = []


def _name(handle):
    return Obj(handle).getName() if handle else "<none>"


def _recorder(label, fails=False):
    def event(handle):
        calls.append("%s(%s)" % (label, _name(handle)))
        if fails:
            raise RuntimeError("%s went wrong on purpose" % label)
    return event


def callLog():
    """The calls so far, one line each, and forgets them."""
    text = "\n".join(calls)
    del calls[:]
    return text


def spawnCrate(parent, name):
    """The spawner's factory: a crate under `parent`."""
    calls.append("spawnCrate(%s, %r)" % (_name(parent), name))
    crate = entity(parent, "crate")
    transform = addComponent(crate, "transform", "TransformComponent")
    transform.onLoadComplete()
    return [crate.handle]


def spawnNothing(parent, name):
    """A factory whose result is not an entity."""
    calls.append("spawnNothing")
    return [parent]


def spawnBroken(parent, name):
    raise ValueError("no crate today")


def build(level):
    sequencer = entity(level, "Sequencer")
    sequence = addComponent(sequencer, "scriptedSequence", "ScriptedSequenceComponent")
    # B fails: the sequence goes on; the 7 is no function and is left out.
    sequence.setEventList([_recorder("A"), _recorder("B", fails=True), 7, _recorder("C")])
    sequence.setEventTimeList([1.0, 2, 0.5])

    short = addComponent(entity(level, "Short"), "scriptedSequence", "ScriptedSequenceComponent")
    short.setEventList([_recorder("X"), _recorder("Y")])
    short.setEventTimeList([0.0])

    eventer = entity(level, "Eventer")
    event = addComponent(eventer, "scriptedEvent", "ScriptedEventComponent")
    event.setScriptedEvent(_recorder("E", fails=True))

    prompt = entity(level, "Prompt")
    addComponent(prompt, "tutorial", "TutorialComponent")

    level.loadMap("worldEvents")


def buildMap(root):
    """The map "worldEvents": one spawner trigger."""
    Obj(root.getComponent("transform")).setScale(_Kivra.Vec4(20.0, 4.0, 20.0, 0.0))
    trigger = entity(root, "SpawnTrigger")
    spawner = addComponent(trigger, "trigger", "ObjectSpawner")
    spawner.setLevel("WorldEvents")
    spawner.setObjectType("spawnCrate")
    spawner.setPosition(_Kivra.Vec4(3.0, 0.5, -2.0, 1.0))
