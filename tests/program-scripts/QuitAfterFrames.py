"""A level that asks the program to quit, with an exit code of its own, once
the game has run a few frames.

Built at start-up, it asks the game loop to change to itself; the next frame
performs the change (the loading screen runs for two frames, then this level
is built again) and the second build posts the quit request. The main loop
ends before another frame runs."""

import _Kivra

import engine

EXIT_CODE = 7

_getSystem = _Kivra._ReflectionInstance().get("getSystem")
builds = 0


def system(className):
    return engine.Obj(_getSystem([className]))


def build(level):
    global builds
    builds += 1
    print("QuitAfterFrames: build %d" % builds, flush=True)
    if builds == 1:
        system("GameLoopSystem").queueLoadLevel("QuitAfterFrames")
    else:
        system("WindowSystem2").postQuit(EXIT_CODE)
