"""Types that the reflection records do not hold, found by name through the
engine's type registry."""


def ScriptType(*args):
    return len(args)


class ScriptClass:
    pass


# A name bound to None names no type.
NothingHere = None
