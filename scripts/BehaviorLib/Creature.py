"""The creature's behaviours (objects.Creature builds the creature).

"CreatureProwl" (its default) runs, side by side: the library's "BlobTree"
(its idle sound, once), the touch bookkeeping, the library's "Wander" tree
and the creature's ears and eyes, which switch it to "CreatureHunt" once it
hears or sees the player.

"CreatureHunt" runs the touch bookkeeping beside the chase, a sequence that
aims the creature's path at the player, waits for the path with the
engine's path-search action and follows the path for a while, and then
starts over with a fresh path. A player it has neither heard nor seen for
LOSE_AFTER seconds is given up: the creature goes back to prowling.

While the creature touches the player (its volume is a trigger that fires
every frame of contact) the player's `blobColliding` is set, which drains
the sanity that the field of view and the whispering follow; the scripted
`sanity`, which the picture's distortion follows, drains with it and comes
back slowly once the creature lets go.
"""

import math

import _Kivra

import engine
from engine import Obj
from objects import PathGrid

PROWL = "CreatureProwl"
HUNT = "CreatureHunt"

WANDER_SPEED = 1.2
HUNT_SPEED = 2.4     # slower than a walking player: one can get away
HEAR = 6.0           # a walking player is heard this far
HEAR_SPRINT = 12.0   # a sprinting one this far
SIGHT = 12.0         # a player with the flashlight on is seen this far
SIGHT_DARK = 3.5     # one in the dark only this near
SIGHT_COS = 0.3      # the cone of its eyes about where it is going
LOSE_AFTER = 4.0     # seconds without a trace before it gives up
REPLAN_AFTER = 1.0   # seconds a path is followed before a fresh one
WAYPOINT_REACHED = 0.3
ON_THE_PLAYER = 0.3  # near enough: it sits on the player
DRAIN = 4.0          # scripted sanity lost per second of touch
RECOVER = 1.0        # and won back per second without it

# Per creature: what blocks its senses and what it is up to.
_state = {}


def _enumerator(enumName, valueName):
    return engine.classRecord(enumName).getMember(valueName)


def _status(name):
    return _enumerator("ActionStatus", name)


def _frameTime(entity):
    level = Obj(entity).getAncestorOfType(engine.classRecord("Coordinator"))
    if not level:
        return 0.0
    return engine.classRecord("getFrameTimeSeconds")((level, "master"))


def configure(creature, solids, doors):
    """What blocks the creature's ears and eyes: the footprints (x, z,
    width, depth) of `solids`, and those of `doors` ((path from the
    creature's parent, footprint) pairs) while the door is shut."""
    _state[Obj(creature).handle] = {
        "solids": list(solids),
        "doors": list(doors),
        "touching": False,
        "lastSensed": 0.0,
        "clock": 0.0,
        "waypoint": None,
        "following": 0.0,
    }


def _stateOf(entity):
    return _state.get(Obj(entity).handle)


def _player(entity):
    """The level's player component and its entity's transform, or Nones."""
    level = Obj(entity).getAncestorOfType(engine.classRecord("Coordinator"))
    player = Obj(level).getChild("Player") if level else None
    if not player:
        return None, None
    component = Obj(player).getComponent("player")
    transform = Obj(player).getComponent("transform")
    if not component or not transform:
        return None, None
    return Obj(component), Obj(transform)


def _position(entity):
    return Obj(Obj(entity).getComponent("transform")).getPosition()


def _inside(x, z, box):
    bx, bz, w, d = box
    return abs(x - bx) <= w / 2 and abs(z - bz) <= d / 2


def _clearLine(entity, state, a, b):
    """Whether nothing solid (nor a shut door) stands between a and b."""
    blockers = list(state["solids"])
    parent = Obj(entity).getParent()
    from objects import Doors
    for path, box in state["doors"]:
        door = Obj(parent).getDescendantByPath(path)
        if door and Doors.isShut(door):
            blockers.append(box)
    dx, dz = b.x - a.x, b.z - a.z
    length = math.hypot(dx, dz)
    steps = max(1, int(length / 0.25))
    for i in range(1, steps):
        t = i / steps
        x, z = a.x + dx * t, a.z + dz * t
        for box in blockers:
            if _inside(x, z, box):
                return False
    return True


def senses(entity):
    """Whether the creature hears or sees the level's player now."""
    state = _stateOf(entity)
    player, transform = _player(entity)
    if state is None or player is None:
        return False
    me, them = _position(entity), transform.getPosition()
    dx, dz = them.x - me.x, them.z - me.z
    distance = math.hypot(dx, dz)
    if distance > max(HEAR_SPRINT, SIGHT):
        return False
    heard = (player.isSprinting() and distance < HEAR_SPRINT) or (player.isMoving() and distance < HEAR)
    seeing = distance < (SIGHT if player.isFlashlightOn() else SIGHT_DARK)
    if seeing and distance > 0.01:
        velocity = Obj(Obj(entity).getComponent("physics")).getVelocity()
        speed = math.hypot(velocity.x, velocity.z)
        if speed > 0.05:
            seeing = (velocity.x * dx + velocity.z * dz) / (speed * distance) > SIGHT_COS
    if not (heard or seeing):
        return False
    return _clearLine(entity, state, me, them)


def touched(playerBody, creature):
    """The creature's trigger: it touches the player this frame."""
    state = _stateOf(creature)
    if state is not None:
        state["touching"] = True
    player = Obj(Obj(playerBody).getParent()).getComponent("player")
    if player:
        Obj(player).setBlobColliding(True)


def touchStep(entity):
    """Keeps `blobColliding` to the frames of touch, and the scripted
    sanity with it."""
    state = _stateOf(entity)
    player, _ = _player(entity)
    if state is None or player is None:
        return _status("AS_InvalidHandle")
    dt = _frameTime(entity)
    state["clock"] += dt
    if state["touching"]:
        state["touching"] = False
        player.setBlobColliding(True)
        player.setSanity(max(0.0, player.getSanity() - DRAIN * dt))
    else:
        if player.getBlobColliding():
            player.setBlobColliding(False)
        sanity = player.getSanity()
        if sanity < 100.0:
            player.setSanity(min(100.0, sanity + RECOVER * dt))
    return _status("AS_InProgress")


def _switchTo(entity, behaviourName, speed):
    Obj(Obj(entity).getComponent("steering")).setMaxSpeed(speed)
    Obj(Obj(entity).getComponent("behaviors")).setBehavior(behaviourName)


def listenStep(entity):
    """Prowling: on a sound or a sight of the player, the hunt begins."""
    state = _stateOf(entity)
    if state is None:
        return _status("AS_InvalidHandle")
    if senses(entity):
        state["lastSensed"] = state["clock"]
        sound = Obj(entity).getComponent("sound")
        if sound:
            Obj(sound).playSoundEffect("FlockWhisper")
        _switchTo(entity, HUNT, HUNT_SPEED)
    return _status("AS_InProgress")


def aimStep(entity):
    """Aims the creature's path at the player, or gives the hunt up."""
    state = _stateOf(entity)
    player, transform = _player(entity)
    if state is None or player is None:
        return _status("AS_InvalidHandle")
    if senses(entity):
        state["lastSensed"] = state["clock"]
    elif state["clock"] - state["lastSensed"] > LOSE_AFTER:
        _switchTo(entity, PROWL, WANDER_SPEED)
        return _status("AS_InProgress")
    path = Obj(Obj(entity).getComponent("path"))
    # A player pressed against a wall stands on a cell the path cannot
    # reach: aim at the nearest one it can.
    them = transform.getPosition()
    x, z = PathGrid.walkablePoint(them.x, them.z, state["solids"])
    if not path.setPathTargetPosition(_Kivra.Vec4(x, 0.0, z, 1.0)):
        return _status("AS_Failed")
    state["waypoint"] = None
    state["following"] = 0.0
    # It holds still, sniffing, while the search runs.
    _move(entity, (them.x, them.z), 0.0)
    return _status("AS_Complete")


def _move(entity, towards, speed):
    """Sets the creature going straight at `towards` (x, z) at `speed`, or
    stops it there. Its body keeps the velocity between frames; the walls
    and doors still stop it."""
    body = Obj(Obj(entity).getComponent("physics"))
    me = _position(entity)
    dx, dz = towards[0] - me.x, towards[1] - me.z
    distance = math.hypot(dx, dz)
    body.setAcceleration(_Kivra.Vec4(0.0, 0.0, 0.0, 0.0))
    if distance < 0.05 or speed <= 0.0:
        body.setVelocity(_Kivra.Vec4(0.0, 0.0, 0.0, 0.0))
    else:
        body.setVelocity(_Kivra.Vec4(dx / distance * speed, 0.0, dz / distance * speed, 0.0))


def followStep(entity):
    """Walks the delivered path cell by cell for REPLAN_AFTER seconds, then
    lets the chase aim again; at the path's end it goes straight at the
    player and stays on them."""
    state = _stateOf(entity)
    player, transform = _player(entity)
    if state is None or player is None:
        return _status("AS_InvalidHandle")
    path = Obj(Obj(entity).getComponent("path"))
    state["following"] += _frameTime(entity)
    me = _position(entity)
    waypoint = state["waypoint"]
    while waypoint is None or math.hypot(waypoint[0] - me.x, waypoint[1] - me.z) < WAYPOINT_REACHED:
        step = path.getNextPathStepPosition()
        if step.w == 0.0:
            waypoint = None
            break
        waypoint = (step.x, step.z)
    state["waypoint"] = waypoint
    if waypoint is None:
        them = transform.getPosition()
        close = math.hypot(them.x - me.x, them.z - me.z) < ON_THE_PLAYER
        _move(entity, (them.x, them.z), 0.0 if close else HUNT_SPEED)
    else:
        _move(entity, waypoint, HUNT_SPEED)
    if state["following"] >= REPLAN_AFTER:
        return _status("AS_Complete")
    return _status("AS_InProgress")


def build(library):
    """Registers the creature's two behaviours with the tree library."""
    lib = Obj(library)
    prowl = lib.BTCreateParallelSequence()
    lib.BTAddChild(prowl, lib.BTCreateSubtreeLookup("BlobTree"))
    lib.BTAddChild(prowl, lib.BTCreateActionR(touchStep))
    lib.BTAddChild(prowl, lib.BTCreateSubtreeLookup("Wander"))
    lib.BTAddChild(prowl, lib.BTCreateActionR(listenStep))
    lib.addBehaviorTree(PROWL, prowl)

    hunt = lib.BTCreateParallelSequence()
    lib.BTAddChild(hunt, lib.BTCreateActionR(touchStep))
    chase = lib.BTCreateSequence()
    lib.BTAddChild(chase, lib.BTCreateActionR(aimStep))
    lib.BTAddChild(chase, lib.BTCreateAction(engine.new("ActAStar")))
    lib.BTAddChild(chase, lib.BTCreateActionR(followStep))
    # Last: each finished chase restarts the whole hunt with a fresh path.
    lib.BTAddChild(hunt, chase)
    lib.addBehaviorTree(HUNT, hunt)
